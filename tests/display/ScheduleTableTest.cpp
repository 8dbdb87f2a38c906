// The schedule's table as a picture: its layout, what it draws, and its pages.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "display/DisplayFixture.h"
#include "display/SchedulePages.h"
#include "display/ViewPicture.h"

namespace tarnel::test {
namespace {

using T = TaskTimes;

// Every text measures 100 x 180 twips (the recording surface's default), so every text column
// is 100 + 2 x 60 wide, the bar column 4320, and a row 180 + 90 high.
constexpr float kColumn = 220;
constexpr float kRow = 270;
constexpr float kBarLeft = 8 * kColumn + 60;
constexpr float kBarWidth = 4320 - 120;

class ScheduleTableTest : public DisplayTest {
 protected:
  std::vector<ScheduleRow> rows = {
      {"A", 3, "3", T{0, 3, 0, 3, 0, 0}, true},
      {"B", 2, "2", T{0, 2, 1, 3, 1, 0}, false},
      {"U", 1, "1", std::nullopt, false},
  };

  // The texts drawn at this y, left to right.
  std::vector<std::string> TextsAt(const std::vector<SurfaceCall>& calls, float y) const {
    std::vector<std::string> out;
    for (const SurfaceCall& c : calls) {
      if (c.Op == "PrintText" && c.Args[1] == y) out.push_back(c.Text);
    }
    return out;
  }
  std::vector<SurfaceCall> Fills(const std::vector<SurfaceCall>& calls) const {
    std::vector<SurfaceCall> out;
    for (const SurfaceCall& c : calls) {
      if (c.Op == "FillPixelRect") out.push_back(c);
    }
    return out;
  }
};

TEST_F(ScheduleTableTest, TheTableHoldsTheHeaderAndARowPerTaskWithItsBar) {
  const TableLayout t = PlanScheduleTable(surface, rows, kLargestCanvasTwips);
  std::vector<double> edges;
  for (int c = 0; c <= 8; ++c) edges.push_back(c * kColumn);
  edges.push_back(8 * kColumn + 4320);
  EXPECT_EQ(t.Edges, edges);
  EXPECT_EQ(t.RowHeight, kRow);
  EXPECT_EQ(t.Rows, 3);
  EXPECT_EQ(t.Span, (TimeSpan{0, 3}));
  EXPECT_EQ(t.Height(), 4 * kRow);

  surface.Log.clear();
  DrawScheduleTable(surface, rows, t);
  const std::vector<SurfaceCall> calls = surface.SinceClear();
  // Texts centred in their rows: the keys at the left of their column, the numbers at the right.
  EXPECT_EQ(TextsAt(calls, 45),
            (std::vector<std::string>{"Key", "Length", "Early Start", "Early Finish", "Late Start",
                                      "Late Finish", "Total Float", "Free Float"}));
  EXPECT_EQ(TextsAt(calls, kRow + 45),
            (std::vector<std::string>{"A", "3", "0", "3", "0", "3", "0", "0"}));
  EXPECT_EQ(TextsAt(calls, 3 * kRow + 45),
            (std::vector<std::string>{"U", "1", "–", "–", "–", "–", "–", "–"}));
  for (const SurfaceCall& c : calls) {
    if (c.Op != "PrintText") continue;
    EXPECT_EQ(c.ForeColor, kBlack) << c.Text;
    const float x = c.Args[0];
    if (c.Text == "Key" || c.Text == "A") {
      EXPECT_EQ(x, 60) << c.Text;
    }
    if (c.Text == "Length") {
      EXPECT_EQ(x, 2 * kColumn - 60 - 100);
    }
  }

  // The white body, then A's red bar over the whole scale, B's blue one over two thirds of it
  // and its pale float up to its late finish; nothing for U.
  const std::vector<SurfaceCall> fills = Fills(calls);
  ASSERT_EQ(fills.size(), 4u);
  EXPECT_EQ(fills[0].FillColor, kWhite);
  EXPECT_EQ(fills[0].Args, (std::vector<float>{0, 18, 405, 54}));
  const SurfaceCall& a = fills[1];
  const SurfaceCall& b = fills[2];
  const SurfaceCall& slack = fills[3];
  EXPECT_EQ(a.FillColor, kRed);
  EXPECT_EQ(b.FillColor, kBlue);
  EXPECT_EQ(slack.FillColor, kFloatColour);
  EXPECT_EQ(a.Args[0], std::lround(kBarLeft / 15));
  EXPECT_EQ(a.Args[2], std::lround((kBarLeft + kBarWidth) / 15) - std::lround(kBarLeft / 15));
  EXPECT_EQ(b.Args[0], a.Args[0]);
  EXPECT_EQ(b.Args[0] + b.Args[2], slack.Args[0]);
  EXPECT_EQ(slack.Args[0] + slack.Args[2], a.Args[0] + a.Args[2]);
  EXPECT_NEAR(b.Args[2], a.Args[2] * 2 / 3, 1);
  EXPECT_EQ(b.Args[1], a.Args[1] + kRow / 15);  // a row lower

  // Lines above, between and below the rows, and at every column's edge.
  int across = 0, down = 0;
  for (const SurfaceCall& c : calls) {
    if (c.Op != "DrawLine") continue;
    EXPECT_EQ(c.ForeColor, kAppWorkspace);
    (c.Args[1] == c.Args[3] ? across : down) += 1;
  }
  EXPECT_EQ(across, 5);
  EXPECT_EQ(down, 10);
}

TEST_F(ScheduleTableTest, ATableTallerThanTheLargestCanvasHoldsTheFirstRowsThatFit) {
  EXPECT_EQ(PlanScheduleTable(surface, rows, 3 * kRow + 10).Rows, 2);
  EXPECT_EQ(PlanScheduleTable(surface, rows, kRow).Rows, 1) << "at least one";
  EXPECT_EQ(PlanScheduleTable(surface, {}, kLargestCanvasTwips).Rows, 0);

  const ViewPicture picture(web, rows, WindowSize{8265, 7410, 8025, 6510});
  const Canvas c = picture.Plan(surface);
  EXPECT_EQ(c.Chart, (ChartExtent{3, 3, 3, 3}));
  EXPECT_EQ(c.Width, 6080);
  EXPECT_EQ(c.Height, 4 * kRow);
}

TEST_F(ScheduleTableTest, PagesHoldEveryRowOnceWithTheHeaderOnEach) {
  std::vector<ScheduleRow> many;
  for (int16_t i = 0; i < 10; ++i) {
    many.push_back({std::to_string(i), 1, "1", T{i, static_cast<int16_t>(i + 1)}, false});
  }
  const ViewPicture picture(web, many, WindowSize{8265, 7410, 8025, 6510});
  ASSERT_TRUE(picture.Paged());
  const Canvas whole = picture.Plan(surface);

  const std::vector<Canvas> pages = picture.Pages(whole, 4 * kRow + 100);
  ASSERT_EQ(pages.size(), 4u);
  std::vector<std::string> keys;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const Canvas& page = pages[p];
    EXPECT_EQ(page.Table.FirstRow, static_cast<int32_t>(3 * p));
    EXPECT_EQ(page.Height, (page.Table.Rows + 1) * kRow);
    EXPECT_EQ(page.Width, whole.Width);
    surface.Log.clear();
    ASSERT_TRUE(picture.Draw(surface, page));
    EXPECT_EQ(TextsAt(surface.SinceClear(), 45).front(), "Key") << "the header on every page";
    for (int r = 1; r <= page.Table.Rows; ++r) {
      keys.push_back(TextsAt(surface.SinceClear(), r * kRow + 45).front());
    }
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}));
  EXPECT_EQ(pages.back().Table.Rows, 1);

  // A page lower than a header and a row takes one row anyway; an empty table is one page.
  EXPECT_EQ(picture.Pages(whole, kRow).size(), 10u);
  const ViewPicture empty(web, std::vector<ScheduleRow>{}, WindowSize{8265, 7410, 8025, 6510});
  const std::vector<Canvas> one = empty.Pages(empty.Plan(surface), 4 * kRow);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0].Height, kRow);

  // The other views are not paged: their canvas is their one page.
  const ViewPicture edit(web, PictureView::Edit, WindowSize{8265, 7410, 8025, 6510});
  EXPECT_FALSE(edit.Paged());
  const Canvas c = edit.Plan(surface);
  ASSERT_EQ(edit.Pages(c, 100).size(), 1u);
  EXPECT_EQ(edit.Pages(c, 100)[0].Height, c.Height);
}

TEST(ScheduleBarTest, BarsAndFloatsArePartsOfTheScaleThatHoldsEveryTime) {
  const std::vector<ScheduleRow> rows = {
      {"neg", -1, "-1", T{0, -1, 10, 9, 10, 10}, false},
      {"A", 4, "4", T{1, 5, 5, 9, 4, 4}, false},
      {"U", 1, "1", std::nullopt, false},
  };
  const TimeSpan span = SpanOf(rows);
  EXPECT_EQ(span, (TimeSpan{-1, 10}));
  const std::optional<BarExtent> a = BarOf(rows[1], span);
  ASSERT_TRUE(a);
  EXPECT_DOUBLE_EQ(a->BarFrom, 2.0 / 11);
  EXPECT_DOUBLE_EQ(a->BarTo, 6.0 / 11);
  EXPECT_DOUBLE_EQ(a->FloatTo, 10.0 / 11);
  // A negative length runs its bar backwards from its start; its float starts at the bar's end.
  const std::optional<BarExtent> neg = BarOf(rows[0], span);
  ASSERT_TRUE(neg);
  EXPECT_DOUBLE_EQ(neg->BarFrom, 0);
  EXPECT_DOUBLE_EQ(neg->BarTo, 1.0 / 11);
  EXPECT_DOUBLE_EQ(neg->FloatTo, 10.0 / 11);
  EXPECT_FALSE(BarOf(rows[2], span));
  EXPECT_FALSE(BarOf(rows[1], TimeSpan{0, 0})) << "a scale of no time units";
}

}  // namespace
}  // namespace tarnel::test
