#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include "app/ScheduleRows.h"
#include "display/SchedulePages.h"

namespace tarnel {

// The Schedule view's rows as a table model: the columns of ScheduleColumn, with the texts of
// CellText; the bar column has no text (ScheduleBarDelegate draws it). The order of the rows is
// the session's (ScheduleOrder): the model shows the order it is told. A click on a header asks
// for another order through the sort request; without one the model takes it at once.
class ScheduleModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // Asked for by a click on a column's header: the column (none for NodeTable's order) and
  // whether descending.
  using SortRequest = std::function<void(const ScheduleOrder&)>;

  explicit ScheduleModel(QObject* parent = nullptr);

  void SetSortRequest(SortRequest request) { request_ = std::move(request); }

  // Shows these rows (in NodeTable's order) in this order. Rows equal to those shown change
  // nothing, so that the selection and the place scrolled to stay (every refresh tells the rows
  // again), and a new order of them moves the selection and the current row with their rows;
  // false then.
  bool SetRows(std::vector<ScheduleRow> rows, const ScheduleOrder& order);
  const ScheduleOrder& Order() const { return order_; }
  // The row shown at this place.
  const ScheduleRow& RowAt(int row) const;
  const TimeSpan& Span() const { return span_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void sort(int column, Qt::SortOrder order) override;

 private:
  // Shows the rows in this order, the selection and the current row going with their rows.
  void Reorder(const ScheduleOrder& order);

  std::vector<ScheduleRow> rows_;  // NodeTable's order
  std::vector<int32_t> places_;    // the rows' places in rows_, in the order shown
  TimeSpan span_;
  ScheduleOrder order_;
  SortRequest request_;
};

// Draws the bar column: the task's bar from its early start to its early finish, red on the
// critical path and blue elsewhere, its float after it in pale blue, on the model's time scale,
// on the plain background of the row also when the row is selected.
class ScheduleBarDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

// The Schedule view: the table of the rows, whole rows selected, sorted by a click on a column's
// header (again: the other way; a third time: NodeTable's order), the platform's copy key
// copying the selected rows.
class ScheduleTable : public QTableView {
  Q_OBJECT

 public:
  explicit ScheduleTable(QWidget* parent = nullptr);

  // Shows the rows in this order, with the header's sort indicator; when they differ from those
  // shown, the text columns take the widths of their contents.
  void SetRows(std::vector<ScheduleRow> rows, const ScheduleOrder& order = {});
  ScheduleModel& Model() { return *model_; }

  // The selected rows in the order shown as ScheduleTabText, with the header; empty when no row
  // is selected.
  QString SelectedText() const;
  // Puts SelectedText on the clipboard; nothing when no row is selected.
  void CopySelection();

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  ScheduleModel* model_;  // both owned by the table
  ScheduleBarDelegate* bars_;
};

}  // namespace tarnel
