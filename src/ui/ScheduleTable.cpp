#include "ui/ScheduleTable.h"

#include <algorithm>
#include <numeric>
#include <optional>
#include <utility>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>

#include "app/ScheduleRows.h"
#include "ui/QtColours.h"
#include "ui/QtText.h"

namespace tarnel {

namespace {

constexpr int kBarPadding = 4;         // pixels between a bar and its cell's sides
constexpr int kRowPadding = 6;         // pixels a row is higher than its text
constexpr int kWidestKeyColumn = 320;  // pixels a key column takes at most by itself
constexpr int kBarColumnWidth = 240;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The run of digits at the start of s, without its leading zeros.
std::string_view DigitsAt(std::string_view s, std::size_t& length) {
  length = 0;
  while (length < s.size() && IsDigit(s[length])) ++length;
  std::string_view run = s.substr(0, length);
  while (run.size() > 1 && run.front() == '0') run.remove_prefix(1);
  return run;
}

// How two rows compare in a column: below 0 when a comes first in ascending order.
int Compare(const ScheduleRow& a, const ScheduleRow& b, ScheduleColumn column) {
  switch (column) {
    case ScheduleColumn::Key:
      return NaturalLess(a.Key, b.Key) ? -1 : NaturalLess(b.Key, a.Key) ? 1 : 0;
    case ScheduleColumn::Length:
      return a.Length < b.Length ? -1 : b.Length < a.Length ? 1 : 0;
    case ScheduleColumn::Bar:
      if (const int c = Compare(a, b, ScheduleColumn::EarlyStart); c != 0) return c;
      return Compare(a, b, ScheduleColumn::EarlyFinish);
    default: {
      const std::optional<int16_t> x = TimeOf(a, column);
      const std::optional<int16_t> y = TimeOf(b, column);
      return x && y ? (*x < *y ? -1 : *y < *x ? 1 : 0) : 0;
    }
  }
}

// Whether the row has the value that the column sorts by; rows without it come last.
bool HasValue(const ScheduleRow& r, ScheduleColumn column) {
  switch (column) {
    case ScheduleColumn::Key:
    case ScheduleColumn::Length:
      return true;
    default:
      return r.Times.has_value();
  }
}

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      std::size_t na = 0;
      std::size_t nb = 0;
      const std::string_view x = DigitsAt(a.substr(i), na);
      const std::string_view y = DigitsAt(b.substr(j), nb);
      if (x.size() != y.size()) return x.size() < y.size();
      if (x != y) return x < y;
      i += na;
      j += nb;
      continue;
    }
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[j]);
    if (x != y) return x < y;
    ++i;
    ++j;
  }
  if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
  return a < b;
}

// ---- the model ----

ScheduleModel::ScheduleModel(QObject* parent) : QAbstractTableModel(parent) {}

bool ScheduleModel::SetRows(std::vector<ScheduleRow> rows) {
  if (rows == rows_) return false;
  beginResetModel();
  rows_ = std::move(rows);
  span_ = SpanOf(rows_);
  Order();
  endResetModel();
  return true;
}

const ScheduleRow& ScheduleModel::RowAt(int row) const {
  return rows_[static_cast<std::size_t>(order_[static_cast<std::size_t>(row)])];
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

void ScheduleModel::Order() {
  order_.resize(rows_.size());
  std::iota(order_.begin(), order_.end(), 0);
  if (sortColumn_ < 0 || sortColumn_ >= kScheduleColumns) return;
  const auto column = static_cast<ScheduleColumn>(sortColumn_);
  const bool ascending = sortOrder_ == Qt::AscendingOrder;
  std::stable_sort(order_.begin(), order_.end(), [&](int32_t i, int32_t j) {
    const ScheduleRow& a = rows_[static_cast<std::size_t>(i)];
    const ScheduleRow& b = rows_[static_cast<std::size_t>(j)];
    const bool x = HasValue(a, column);
    const bool y = HasValue(b, column);
    if (x != y) return x;
    const int c = Compare(a, b, column);
    return ascending ? c < 0 : c > 0;
  });
}

void ScheduleModel::sort(int column, Qt::SortOrder order) {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // The selection and the current row go with their rows.
  const QModelIndexList before = persistentIndexList();
  std::vector<int32_t> rowsBefore;
  rowsBefore.reserve(static_cast<std::size_t>(before.size()));
  for (const QModelIndex& i : before)
    rowsBefore.push_back(order_[static_cast<std::size_t>(i.row())]);
  sortColumn_ = column;
  sortOrder_ = order;
  Order();
  std::vector<int> placeOf(rows_.size());
  for (std::size_t place = 0; place < order_.size(); ++place) {
    placeOf[static_cast<std::size_t>(order_[place])] = static_cast<int>(place);
  }
  QModelIndexList after;
  after.reserve(before.size());
  for (qsizetype k = 0; k < before.size(); ++k) {
    after.push_back(
        index(placeOf[static_cast<std::size_t>(rowsBefore[static_cast<std::size_t>(k)])],
              before[k].column()));
  }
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
  header->setSortIndicator(-1, Qt::AscendingOrder);  // NodeTable's order at first
  header->setDefaultSectionSize(kBarColumnWidth);
  setSortingEnabled(true);
}

void ScheduleTable::SetRows(std::vector<ScheduleRow> rows) {
  if (!model_->SetRows(std::move(rows))) return;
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
  if (!text.isEmpty()) QApplication::clipboard()->setText(text);
}

bool ScheduleTable::event(QEvent* event) {
  // The copy key is the table's own, before any shortcut of the window.
  if (event->type() == QEvent::ShortcutOverride &&
      static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
    event->accept();
    return true;
  }
  return QTableView::event(event);
}

void ScheduleTable::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    CopySelection();
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

}  // namespace tarnel
