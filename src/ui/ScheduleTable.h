#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include "display/SchedulePages.h"

namespace tarnel {

// Keys in the order people read them: runs of digits by their value ("2" before "10"), every
// other byte as it is; keys that tie so ("01" and "1") by their bytes.
bool NaturalLess(std::string_view a, std::string_view b);

// The Schedule view's rows as a table model: the columns of ScheduleColumn, with the texts of
// CellText; the bar column has no text (ScheduleBarDelegate draws it). Sorting is the model's:
// stable, so rows that tie keep NodeTable's order; a time that the analysis did not give comes
// last in either order; the bar sorts by early start, then early finish; column -1 is
// NodeTable's order.
class ScheduleModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit ScheduleModel(QObject* parent = nullptr);

  // Shows these rows, in the order of the last sort. Rows equal to those shown change nothing,
  // so that the selection and the place scrolled to stay (every refresh tells the rows again);
  // false then.
  bool SetRows(std::vector<ScheduleRow> rows);
  // The row shown at this place.
  const ScheduleRow& RowAt(int row) const;
  const TimeSpan& Span() const { return span_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  void sort(int column, Qt::SortOrder order) override;

 private:
  void Order();

  std::vector<ScheduleRow> rows_;  // NodeTable's order
  std::vector<int32_t> order_;     // the rows' places in rows_, in the order shown
  TimeSpan span_;
  int sortColumn_ = -1;
  Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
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

  // Shows the rows; when they differ from those shown, the text columns take the widths of
  // their contents.
  void SetRows(std::vector<ScheduleRow> rows);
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
