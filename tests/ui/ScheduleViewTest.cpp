// The Schedule view's real table in the window, the critical path view's tool-tips, and the
// table printed on pages.
#include <string>
#include <utility>
#include <vector>

#include <QAbstractItemModel>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QPrinter>
#include <QTextDocument>
#include <QToolTip>

#include "WindowFixture.h"
#include "app/ScheduleRows.h"
#include "support/PlainNumberLocale.h"
#include "support/WebWorld.h"
#include "ui/QtPictureOutput.h"
#include "ui/ScheduleTable.h"

namespace tarnel::test {
namespace {

using M = MenuItem;

// 1 -> 10 -> 9 with 2 beside them, and N (length -1) -> U, which the analysis does not reach:
//
//   task  length  ES  EF  LS  LF  TF  FF
//   1     3       0   3   0   3   0   0    critical
//   2     2       0   2   6   8   6   6
//   10    4       3   7   3   7   0   0    critical
//   9     1       7   8   7   8   0   0    critical
//   N     -1      0   -1  9   8   9   9
//   U     1       -   -   -   -   -   -
class ScheduleViewTest : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    Editor& ed = doc().editor();
    const std::vector<std::pair<std::string, float>> tasks = {{"1", 3}, {"2", 2},  {"10", 4},
                                                              {"9", 1}, {"N", -1}, {"U", 1}};
    float x = 1000;
    for (const auto& [key, length] : tasks) {
      ASSERT_EQ(ed.InsertNode(x, 2000, key, length), std::nullopt);
      x += 1000;
    }
    for (const auto& [from, to] :
         std::vector<std::pair<std::string, std::string>>{{"1", "10"}, {"10", "9"}, {"N", "U"}}) {
      const NodePtr a = web().NodeTable.Item(from);
      ASSERT_EQ(ed.AddLink(a, web().NodeTable.Item(to), LinkLengthOf(a->Length)),
                LinkResult::Added);
    }
    web().DirtyWeb = true;
    app().RefreshDisplay();
    Choose(M::mnuModeAnalyse);
  }

  ScheduleTable& table() { return client().schedule(); }

  // The texts of a column, top to bottom.
  QStringList Column(ScheduleColumn column) {
    QStringList out;
    const QAbstractItemModel* m = table().model();
    for (int r = 0; r < m->rowCount(); ++r) {
      out << m->data(m->index(r, static_cast<int>(column))).toString();
    }
    return out;
  }

  void ClickHeader(ScheduleColumn column) {
    QHeaderView* header = table().horizontalHeader();
    const int c = static_cast<int>(column);
    const QPoint at(header->sectionViewportPosition(c) + header->sectionSize(c) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
  }
};

TEST_F(ScheduleViewTest, TheTableShowsEveryTasksTimesWhereThePictureWas) {
  EXPECT_FALSE(table().isVisible()) << "the critical path view";
  Choose(M::mnuAnalyseSchedule);
  ASSERT_TRUE(table().isVisible());
  EXPECT_EQ(table().geometry(), client().rect());
  EXPECT_TRUE(window->Action(M::mnuAnalyseSchedule)->isChecked());

  QStringList titles;
  for (int c = 0; c < table().model()->columnCount(); ++c) {
    titles << table().model()->headerData(c, Qt::Horizontal).toString();
  }
  EXPECT_EQ(titles, QStringList({"Key", "Length", "Early Start", "Early Finish", "Late Start",
                                 "Late Finish", "Total Float", "Free Float", ""}));
  EXPECT_EQ(Column(ScheduleColumn::Key), QStringList({"1", "2", "10", "9", "N", "U"}));
  EXPECT_EQ(Column(ScheduleColumn::LateStart), QStringList({"0", "6", "3", "7", "9", "–"}));
  EXPECT_EQ(Column(ScheduleColumn::FreeFloat), QStringList({"0", "6", "0", "0", "9", "–"}));

  // The window keeps its size and so does the client area; a resize takes the table along.
  const QSize client = window->client().size();
  window->resize(window->size() + QSize(60, 40));
  EXPECT_EQ(window->client().size(), client + QSize(60, 40));
  EXPECT_EQ(table().geometry(), window->client().rect());

  Choose(M::mnuAnalyseCriticalTree);
  EXPECT_FALSE(table().isVisible());
  Choose(M::mnuAnalyseSchedule);
  Choose(M::mnuModeEdit);
  EXPECT_FALSE(table().isVisible());
}

TEST_F(ScheduleViewTest, AClickOnAHeaderSortsAndTheCopyKeyCopiesTheSelectedRows) {
  Choose(M::mnuAnalyseSchedule);
  ClickHeader(ScheduleColumn::Key);
  EXPECT_EQ(Column(ScheduleColumn::Key), QStringList({"1", "2", "9", "10", "N", "U"}))
      << "numbers by their value";
  ClickHeader(ScheduleColumn::TotalFloat);
  EXPECT_EQ(Column(ScheduleColumn::Key), QStringList({"1", "10", "9", "2", "N", "U"}))
      << "ties in NodeTable's order, no value last";
  ClickHeader(ScheduleColumn::TotalFloat);
  EXPECT_EQ(Column(ScheduleColumn::Key), QStringList({"N", "2", "1", "10", "9", "U"}))
      << "the other way, no value still last";
  // The order is the session's: Export Schedule writes the rows in it.
  prompts.ScheduleFiles.push_back(PathOf("sorted.csv"));
  Choose(M::mnuFileExportSchedule);
  QFile csv(QString::fromStdString(PathOf("sorted.csv")));
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  QStringList written;
  for (const QByteArray& line : csv.readAll().split('\n').mid(1)) {
    if (!line.isEmpty()) written << QString::fromUtf8(line.left(line.indexOf(',')));
  }
  EXPECT_EQ(written, QStringList({"N", "2", "1", "10", "9", "U"}));

  // Rows 2 and 1 picked out of order; they are copied in the order shown, with the header.
  table().setFocus();
  table().selectRow(2);
  table().selectionModel()->select(table().model()->index(1, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
  QApplication::clipboard()->clear();
  QTest::keySequence(&table(), QKeySequence::Copy);
  EXPECT_EQ(QApplication::clipboard()->text(),
            "Key\tLength\tEarly Start\tEarly Finish\tLate Start\tLate Finish\tTotal Float\t"
            "Free Float\n"
            "2\t2\t0\t2\t6\t8\t6\t6\n"
            "1\t3\t0\t3\t0\t3\t0\t0\n");

  // The selection goes with its rows when they are sorted again, and stays through a refresh.
  ClickHeader(ScheduleColumn::TotalFloat);  // a third click: NodeTable's order
  EXPECT_EQ(Column(ScheduleColumn::Key), QStringList({"1", "2", "10", "9", "N", "U"}));
  window->resize(window->size() + QSize(30, 0));
  QModelIndexList selected = table().selectionModel()->selectedRows();
  ASSERT_EQ(selected.size(), 2);
  std::sort(selected.begin(), selected.end());
  EXPECT_EQ(selected[0].row(), 0);
  EXPECT_EQ(selected[1].row(), 1);
}

TEST_F(ScheduleViewTest, ANodeOfTheCriticalPathViewShowsItsTimesInATooltip) {
  const QPoint at = At(3000, 2000);  // the task 10
  QHelpEvent help(QEvent::ToolTip, at, client().mapToGlobal(at));
  QApplication::sendEvent(&client(), &help);
  ASSERT_TRUE(QToolTip::isVisible());
  EXPECT_EQ(QToolTip::text(),
            Qt::convertFromPlainText("10\nEarly Start: 3\nEarly Finish: 7\nLate Start: 3\n"
                                     "Late Finish: 7\nTotal Float: 0\nFree Float: 0\n"
                                     "On the critical path"));

  const QPoint away = At(3500, 4000);
  QHelpEvent none(QEvent::ToolTip, away, client().mapToGlobal(away));
  QApplication::sendEvent(&client(), &none);
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); })) << "away from the nodes";
}

// A table of 200 rows printed to a PDF file: many pages, every row on one of them.
TEST(SchedulePrintTest, ALongTablePrintsOnAsManyPagesAsItTakes) {
  WebWorld world;
  std::vector<ScheduleRow> rows;
  for (int16_t i = 0; i < 200; ++i) {
    rows.push_back({"task " + std::to_string(i), 1, "1",
                    TaskTimes{i, static_cast<int16_t>(i + 1), i, static_cast<int16_t>(i + 1)},
                    true});
  }
  const ViewPicture picture(world.web, rows, WindowSize{8265, 7410, 8025, 6510});
  QTemporaryDir folder;
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(folder.filePath("schedule.pdf"));
  const PrintResult printed = PrintOnPrinter(printer, picture, ScreenDensity{});
  ASSERT_EQ(printed.Status, PrintStatus::ToFile);
  EXPECT_EQ(printed.Chart, (ChartExtent{200, 200, 200, 200}));
  const QByteArray pdf(printed.Bytes.data(), static_cast<qsizetype>(printed.Bytes.size()));
  // About 55 rows of 18 pixels fit on a page of A4 or Letter.
  const qsizetype pages = pdf.count("/Type /Page\n");
  EXPECT_GE(pages, 3);
  EXPECT_LE(pages, 5);

  // A short table is one page.
  rows.resize(3);
  printer.setOutputFileName(folder.filePath("short.pdf"));
  const PrintResult one = PrintOnPrinter(
      printer, ViewPicture(world.web, rows, WindowSize{8265, 7410, 8025, 6510}), ScreenDensity{});
  ASSERT_EQ(one.Status, PrintStatus::ToFile);
  EXPECT_EQ(
      QByteArray(one.Bytes.data(), static_cast<qsizetype>(one.Bytes.size())).count("/Type /Page\n"),
      1);
}

}  // namespace
}  // namespace tarnel::test
