/*
 * Shows schedule rows in a table that can be sorted and copied, with a bar painted in one column.
 * The model keeps the rows in the order they were handed over, and sorting changes only a list of
 * places that maps each shown row to its stored one. New rows enter through the table's SetRows,
 * which sets the header's sort indicator, passes the rows on and fits the column widths if they
 * changed. A click on a header goes to the request callback when one is set, and the new order
 * then arrives with a later SetRows; otherwise the model reorders itself. The bar delegate and the
 * copied text both read rows through RowAt, so they follow the order on screen.
 */
#include "ui/ScheduleTable.h"

#include <algorithm>
#include <optional>
#include <utility>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QSignalBlocker>

#include "app/ScheduleRows.h"
#include "ui/QtColours.h"
#include "ui/QtText.h"

namespace tarnel {

namespace {

constexpr int kBarPadding = 4;         // pixels between a bar and its cell's sides
constexpr int kRowPadding = 6;         // pixels a row is higher than its text
constexpr int kWidestKeyColumn = 320;  // pixels a key column takes at most by itself
constexpr int kBarColumnWidth = 240;

}  // namespace

// ---- the model ----

ScheduleModel::ScheduleModel(QObject* parent) : QAbstractTableModel(parent) {}

// Returns true only when the rows differ. Equal rows cause no model reset, which would drop the
// selection and the current row; at most their order changes.
bool ScheduleModel::SetRows(std::vector<ScheduleRow> rows, const ScheduleOrder& order) {
  if (rows == rows_) {
    if (order != order_) Reorder(order);
    return false;
  }
  beginResetModel();
  rows_ = std::move(rows);
  span_ = SpanOf(rows_);
  order_ = order;
  places_ = ScheduleRowOrder(rows_, order_);
  endResetModel();
  return true;
}

// Takes a shown row, not a stored one: with places_ {2, 0, 1}, row 0 gives rows_[2]. The range is
// not checked, so row must lie from 0 to rowCount() - 1.
const ScheduleRow& ScheduleModel::RowAt(int row) const {
  return rows_[static_cast<std::size_t>(places_[static_cast<std::size_t>(row)])];
}

int ScheduleModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ScheduleModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kScheduleColumns;
}

QVariant ScheduleModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const auto column = static_cast<ScheduleColumn>(index.column());
  switch (role) {
    case Qt::DisplayRole:
      // No text here, so the base delegate paints just the cell's background and the bar goes on
      // top.
      if (column == ScheduleColumn::Bar) return {};
      return ToQString(CellText(RowAt(index.row()), column));
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::AlignVCenter |
                                 (column == ScheduleColumn::Key ? Qt::AlignLeft : Qt::AlignRight));
    default:
      return {};
  }
}

QVariant ScheduleModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kScheduleColumns) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  if (role == Qt::DisplayRole) return QString::fromLatin1(kScheduleTitles[section]);
  return {};
}

// A cleared sort indicator arrives as column -1 and leaves wanted without a column, which stands
// for the unsorted order.
void ScheduleModel::sort(int column, Qt::SortOrder order) {
  ScheduleOrder wanted;
  if (column >= 0 && column < kScheduleColumns) {
    wanted.Column = static_cast<ScheduleColumn>(column);
    wanted.Descending = order == Qt::DescendingOrder;
  }
  if (request_) {
    request_(wanted);  // the session tells the rows again in the order it keeps
  } else {
    Reorder(wanted);
  }
}

// With places_ going from {0, 1, 2} to {2, 0, 1}, placeOf becomes {1, 2, 0}, so a selected row 0
// moves to row 1 and still means rows_[0].
void ScheduleModel::Reorder(const ScheduleOrder& order) {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // The selection and the current row go with their rows.
  const QModelIndexList before = persistentIndexList();
  std::vector<int32_t> rowsBefore;
  rowsBefore.reserve(static_cast<std::size_t>(before.size()));
  // Must be read before places_ is replaced: the old shown rows mean nothing in the new order.
  for (const QModelIndex& i : before)
    rowsBefore.push_back(places_[static_cast<std::size_t>(i.row())]);
  order_ = order;
  places_ = ScheduleRowOrder(rows_, order_);
  std::vector<int> placeOf(rows_.size());
  for (std::size_t place = 0; place < places_.size(); ++place) {
    placeOf[static_cast<std::size_t>(places_[place])] = static_cast<int>(place);
  }
  QModelIndexList after;
  after.reserve(before.size());
  for (qsizetype k = 0; k < before.size(); ++k) {
    after.push_back(
        index(placeOf[static_cast<std::size_t>(rowsBefore[static_cast<std::size_t>(k)])],
              before[k].column()));
  }
  // The two lists pair up by position, and the views must find the indexes moved when
  // layoutChanged reaches them.
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// ---- the bars ----

void ScheduleBarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  // The bars keep a plain background: on the selection's colour a blue bar would not show.
  QStyleOptionViewItem plain(option);
  plain.state &= ~QStyle::State_Selected;
  QStyledItemDelegate::paint(painter, plain, index);
  const auto* model = qobject_cast<const ScheduleModel*>(index.model());
  if (model == nullptr) return;
  const ScheduleRow& row = model->RowAt(index.row());
  const std::optional<BarExtent> bar = BarOf(row, model->Span());
  if (!bar) return;
  const QRectF cell = QRectF(option.rect).adjusted(kBarPadding, 0, -kBarPadding, 0);
  const double top = cell.top() + cell.height() / 4;
  const double height = cell.height() / 2;
  const auto x = [&cell](double part) { return cell.left() + cell.width() * part; };
  const QPalette& palette = option.palette;
  // BarFrom and BarTo are parts of the padded width: in a cell 240 pixels wide starting at 0, 0.25
  // to 0.75 runs from pixel 62 to 178. The bar takes the middle half of the height.
  painter->fillRect(QRectF(x(bar->BarFrom), top, x(bar->BarTo) - x(bar->BarFrom), height),
                    ColourOf(palette, BarColour(row)));
  if (bar->FloatTo > bar->BarTo) {
    painter->fillRect(QRectF(x(bar->BarTo), top, x(bar->FloatTo) - x(bar->BarTo), height),
                      ColourOf(palette, kFloatColour));
  }
}

// ---- the table ----

ScheduleTable::ScheduleTable(QWidget* parent)
    : QTableView(parent), model_(new ScheduleModel(this)), bars_(new ScheduleBarDelegate(this)) {
  setObjectName("Schedule");
  setModel(model_);
  setItemDelegateForColumn(static_cast<int>(ScheduleColumn::Bar), bars_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setWordWrap(false);
  // Every row is as high as one line of text: the rows need not be measured.
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + kRowPadding);
  QHeaderView* header = horizontalHeader();
  header->setStretchLastSection(true);
  header->setSortIndicatorClearable(true);
  // Set before sorting is enabled, because enabling it sorts at once by the indicator's current
  // column.
  header->setSortIndicator(-1, Qt::AscendingOrder);  // NodeTable's order at first
  header->setDefaultSectionSize(kBarColumnWidth);
  setSortingEnabled(true);
}

void ScheduleTable::SetRows(std::vector<ScheduleRow> rows, const ScheduleOrder& order) {
  {
    // The indicator mirrors the order; setting it asks for no sort.
    QHeaderView* header = horizontalHeader();
    // Unblocked, the header's signal would reach the model's sort and request the order that has
    // just been delivered.
    const QSignalBlocker block(header);
    header->setSortIndicator(order.Column ? static_cast<int>(*order.Column) : -1,
                             order.Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
  }
  // A mere change of order keeps the column widths, including those the user has dragged.
  if (!model_->SetRows(std::move(rows), order)) return;
  for (int c = 0; c < kScheduleTextColumns; ++c) {
    resizeColumnToContents(c);
    if (c == static_cast<int>(ScheduleColumn::Key) && columnWidth(c) > kWidestKeyColumn) {
      setColumnWidth(c, kWidestKeyColumn);
    }
  }
}

QString ScheduleTable::SelectedText() const {
  if (selectionModel() == nullptr) return {};
  std::vector<int> places;
  // The selection lists its rows in no promised order, so the places are sorted to copy them from
  // top to bottom as shown.
  for (const QModelIndex& i : selectionModel()->selectedRows()) places.push_back(i.row());
  if (places.empty()) return {};
  std::sort(places.begin(), places.end());
  std::vector<ScheduleRow> rows;
  rows.reserve(places.size());
  for (const int place : places) rows.push_back(model_->RowAt(place));
  return ToQString(ScheduleTabText(rows));
}

void ScheduleTable::CopySelection() {
  const QString text = SelectedText();
  // With nothing selected, the clipboard keeps what it held.
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

bool ScheduleTable::event(QEvent* event) {
  // The copy key is the table's own, before any shortcut of the window.
  if (event->type() == QEvent::ShortcutOverride &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
    // Accepting the override makes Qt send the key on as an ordinary key press, which
    // keyPressEvent then handles.
    event->accept();
    return true;
  }
  return QTableView::event(event);
}

void ScheduleTable::keyPressEvent(QKeyEvent* event) {
  // Caught before the base class, which would copy just the current cell's text.
  if (event->matches(QKeySequence::Copy)) {
    CopySelection();
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

}  // namespace tarnel
