#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QThreadPool>

#include <gtest/gtest.h>

#include "analysis/Analysis.h"
#include "display/Views.h"
#include "model/Editor.h"
#include "model/Grid.h"
#include "support/FakeFrame.h"
#include "support/FakePrompts.h"
#include "support/WebWorld.h"
#include "ui/QtSurface.h"

namespace tarnel::test {
namespace {

// At 96 dpi one pixel is 15 twips.
constexpr float kTwipsPerPixel = 15;

class QtSurfaceTest : public ::testing::Test {
 protected:
  QtSurface surface;

  void SetUp() override {
    surface.SetSize(QSize(400, 200), 1, 96, 96);
    surface.BackColor = kWhite;
    surface.Clear();
  }
  QColor At(int x, int y) const { return surface.Image().pixelColor(x, y); }
  // How many pixels of column x, from y0 to y1, are of this colour.
  int CountInColumn(int x, int y0, int y1, QColor colour) const {
    int n = 0;
    for (int y = y0; y <= y1; ++y) n += At(x, y) == colour ? 1 : 0;
    return n;
  }
};

TEST_F(QtSurfaceTest, PictureIsInDevicePixelsWithTheRatioSet) {
  surface.SetSize(QSize(300, 100), 2, 96, 96);
  const QImage& image = surface.Image();
  EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
  EXPECT_EQ(image.size(), QSize(600, 200));
  EXPECT_EQ(image.devicePixelRatio(), 2);
  surface.FillColor = kGreen;
  surface.DrawCircle(1500, 750, 160);  // (100, 50) logical
  EXPECT_EQ(At(200, 100), QColor(Qt::green));
  EXPECT_DOUBLE_EQ(surface.TwipsToPixelsX(1440), 96);
}

TEST_F(QtSurfaceTest, NodeIsFilledAtItsCentreAndOutlinedAtItsRadius) {
  surface.FillColor = kRed;
  surface.ForeColor = kBlack;
  surface.DrawCircle(100 * kTwipsPerPixel, 100 * kTwipsPerPixel, 160);  // radius 10.67 px
  EXPECT_EQ(At(100, 100), QColor(Qt::red));
  EXPECT_EQ(At(105, 100), QColor(Qt::red));
  EXPECT_EQ(At(100, 115), QColor(Qt::white));
  EXPECT_EQ(CountInColumn(100, 86, 114, QColor(Qt::black)), 2);  // top and bottom outline

  surface.DrawStyle = kInvisible;
  surface.FillColor = kBlue;
  surface.DrawCircle(200 * kTwipsPerPixel, 100 * kTwipsPerPixel, 160);
  EXPECT_EQ(CountInColumn(200, 86, 114, QColor(Qt::black)), 0);
  EXPECT_EQ(At(200, 100), QColor(Qt::blue));
}

TEST_F(QtSurfaceTest, CriticalLinkIsRedAndTwoPixelsWide) {
  // A one-task web whose links St-A and A-Fn lie on the row y = 100 px.
  Web web;
  Selection state;
  FakePrompts prompts;
  FakeFrame frame(6000, 3500);  // St at (500, 1500), Fn at (5500, 1500)
  Editor ed(web);
  const auto Rebuild = [&] {
    ed.AddDummyNodes(ComputeHomePositions(frame.Width(), frame.Height()));
  };
  ASSERT_EQ(ed.InsertNode(3000, 1500, "A", 1), std::nullopt);
  Rebuild();
  ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);
  DrawCriticalTree(surface, web);

  const QColor red(Qt::red);
  EXPECT_EQ(CountInColumn(120, 80, 120, red), 2);  // on St-A
  EXPECT_EQ(CountInColumn(300, 80, 120, red), 2);  // on A-Fn
  EXPECT_EQ(At(120, 95), QColor(Qt::white));
  EXPECT_EQ(At(200, 108), QColor(Qt::white));  // inside A's disc, below its key
  EXPECT_EQ(At(33, 108), red);                 // inside St's disc
}

TEST_F(QtSurfaceTest, DirectionDotHidesUnderTheToNodeOneStepApartAndShowsTwoStepsApart) {
  WebWorld w;
  w.frame.W = 6000;
  w.frame.H = 3500;
  w.Join(w.Task("A", 1, 1000, 1000), w.Task("B", 1, 1500, 1000));  // the dot at x = 1375
  w.Join(w.Task("C", 1, 1000, 2000), w.Task("D", 1, 2000, 2000));  // the dot at x = 1750
  w.Rebuild();
  DrawEditWeb(surface, w.frame.W, w.frame.H, w.web, nullptr, nullptr);

  // Green pixels in the box of the dot's disc (32 twips, about two pixels) around (x, y).
  const auto greenAround = [&](float x, float y) {
    const int cx = static_cast<int>(x / kTwipsPerPixel);
    const int cy = static_cast<int>(y / kTwipsPerPixel);
    int n = 0;
    for (int px = cx - 4; px <= cx + 4; ++px) n += CountInColumn(px, cy - 4, cy + 4, Qt::green);
    return n;
  };
  EXPECT_EQ(greenAround(1375, 1000), 0);
  EXPECT_EQ(At(91, 66), QColor(Qt::white));  // B's fill where the dot was
  EXPECT_GT(greenAround(1750, 2000), 4);
  EXPECT_EQ(At(116, 133), QColor(Qt::green));
}

TEST_F(QtSurfaceTest, KeyWiderThanItsNodeRunsPastTheCircleOnBothSides) {
  // A's key is centred on A and crosses its circle's edge; Z's circle lies wholly beyond the
  // picture's left edge, but its key reaches into the picture and shows there. A and Z stand
  // in series, so every line is red and only the keys and A's outline are dark.
  WebWorld w;
  w.frame.W = 6000;
  w.frame.H = 3500;
  const std::string wide = "WWWWWWWWWW";
  const std::string wideZ = "ZWWWWWWWWW";
  w.Join(w.Task(wide, 1, 3000, 1000), w.Task(wideZ, 1, -250, 2500));
  w.Rebuild();
  ASSERT_EQ(AnalyseWeb(w.web), AnalysisResult::Done);
  const TextSize size = surface.MeasureText(wide);
  const TextSize sizeZ = surface.MeasureText(wideZ);
  ASSERT_GT(sizeZ.Width, 2 * (250 + 160) + 4 * kTwipsPerPixel);
  DrawCriticalTree(surface, w.web);

  // The columns of the key's rows that hold ink of the black key.
  const auto inkedColumns = [&](float y) {
    std::vector<int> columns;
    const int top = static_cast<int>((y - size.Height / 2) / kTwipsPerPixel);
    const int bottom = static_cast<int>((y + size.Height / 2) / kTwipsPerPixel);
    for (int x = 0; x < surface.Image().width(); ++x) {
      for (int row = top; row <= bottom; ++row) {
        const QColor c = At(x, row);
        if (c.red() < 160 && c.green() < 160 && c.blue() < 160) {
          columns.push_back(x);
          break;
        }
      }
    }
    return columns;
  };
  const std::vector<int> a = inkedColumns(1000);
  ASSERT_FALSE(a.empty());
  const int circleLeft = static_cast<int>((3000 - 160) / kTwipsPerPixel);
  const int circleRight = static_cast<int>((3000 + 160) / kTwipsPerPixel);
  EXPECT_LT(a.front(), circleLeft - 2);
  EXPECT_GT(a.back(), circleRight + 2);
  EXPECT_NEAR(a.front() + a.back(), 2 * 200, 3);  // centred on x = 200 px

  const std::vector<int> z = inkedColumns(2500);
  ASSERT_FALSE(z.empty());
  EXPECT_NEAR(z.back(), (-250 + sizeZ.Width / 2) / kTwipsPerPixel, 2);
}

TEST_F(QtSurfaceTest, LinesCoverDrawWidthPixelsAcrossEveryStepWhateverTheirSlope) {
  // Level lines: DrawWidth rows in every column between the ends; upright ones DrawWidth
  // columns in every row. The picture is drawn in bands of rows, which these lines cross.
  const QColor black(Qt::black);
  for (const int width : {1, 2}) {
    for (const float rise : {0.0f, 7.0f, 63.0f, 150.0f, 189.0f, -180.0f}) {
      surface.Clear();
      surface.ForeColor = kBlack;
      surface.DrawWidth = width;
      surface.DrawLine(10 * kTwipsPerPixel, 5 * kTwipsPerPixel, 390 * kTwipsPerPixel,
                       (5 + std::fabs(rise)) * kTwipsPerPixel);
      for (int x = 11; x < 389; ++x) {
        ASSERT_EQ(CountInColumn(x, 0, 199, black), width) << "rise " << rise << " column " << x;
      }
      surface.Clear();
      surface.DrawLine(200 * kTwipsPerPixel, 2 * kTwipsPerPixel, (200 + rise / 2) * kTwipsPerPixel,
                       198 * kTwipsPerPixel);
      for (int y = 3; y < 197; ++y) {
        int n = 0;
        for (int x = 0; x < 400; ++x) n += At(x, y) == black ? 1 : 0;
        ASSERT_EQ(n, width) << "rise " << rise << " row " << y;
      }
    }
  }
  // Lines on the picture's left and top edges, wider than what of them shows: every step is cut
  // by the edge, and nothing shows past the ends.
  for (const int width : {2, 3}) {
    SCOPED_TRACE(width);
    const int shows = width + static_cast<int>(std::floor(0.5 - width / 2.0));
    surface.Clear();
    surface.DrawWidth = width;
    surface.DrawLine(0, 5 * kTwipsPerPixel, 0, 150 * kTwipsPerPixel);   // rows 5 ... 149
    surface.DrawLine(10 * kTwipsPerPixel, 0, 390 * kTwipsPerPixel, 0);  // columns 10 ... 389
    for (int y = 0; y < 200; ++y) {
      int n = 0;
      for (int x = 0; x < 10; ++x) n += At(x, y) == black ? 1 : 0;
      ASSERT_EQ(n, y >= 5 && y < 150 ? shows : 0) << "row " << y;
    }
    for (int x = 10; x < 400; ++x) {
      ASSERT_EQ(CountInColumn(x, 0, 199, black), x < 390 ? shows : 0) << "column " << x;
    }
  }
}

TEST_F(QtSurfaceTest, SystemColoursComeFromThePalette) {
  QtSurface fresh;
  fresh.SetSize(QSize(10, 10), 1, 96, 96);
  fresh.Clear();
  EXPECT_EQ(fresh.Image().pixelColor(5, 5), fresh.ToQColor(kActiveBorder));
  EXPECT_EQ(fresh.ToQColor(kActiveBorder), QGuiApplication::palette().color(QPalette::Window));
  EXPECT_EQ(fresh.ToQColor(kInfoBackground),
            QGuiApplication::palette().color(QPalette::ToolTipBase));
  EXPECT_EQ(fresh.ToQColor(kWindowText), QGuiApplication::palette().color(QPalette::WindowText));
  EXPECT_EQ(fresh.ForeColor, kWindowText);
  EXPECT_EQ(fresh.ToQColor(0x00FF8040), QColor(0x40, 0x80, 0xFF));  // red in the low byte
}

TEST_F(QtSurfaceTest, TextIsDrawnInsideItsMeasuredBox) {
  const TextSize size = surface.MeasureText("Fn");
  EXPECT_GT(size.Width, 60);
  EXPECT_GT(size.Height, 60);
  EXPECT_LT(size.Width, surface.MeasureText("Fn Fn Fn").Width);
  surface.ForeColor = kBlue;
  surface.PrintText(1500, 1500, "Fn");
  const QImage& image = surface.Image();
  int inked = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixelColor(x, y) == QColor(Qt::white)) continue;
      ++inked;
      EXPECT_GE(x, 99);
      EXPECT_LE(x, 101 + size.Width / kTwipsPerPixel);
      EXPECT_GE(y, 99);
      EXPECT_LE(y, 101 + size.Height / kTwipsPerPixel);
    }
  }
  EXPECT_GT(inked, 10);
}

TEST_F(QtSurfaceTest, DiscsCoverThePixelsWhoseCentresLieInside) {
  // Small and large discs, whole and cut by the picture's edges, with and without an outline:
  // each pixel against the ellipse itself (pixels too close to an edge to call are left out).
  struct Case {
    float x, y, radius;  // twips
    int outline;         // DrawWidth, 0 for none
  };
  const Case cases[] = {{1507, 1493, 160, 0},   {1512.5f, 1502, 160, 1}, {-37, 1440, 160, 1},
                        {3000, -101, 333, 2},   {5995, 2993, 32, 0},     {3000, 1500, 1300, 1},
                        {-4000, 1000, 4350, 3}, {4500.7f, 2999.3f, 7, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radius);
    surface.Clear();
    surface.FillColor = kGreen;
    surface.ForeColor = kRed;
    surface.DrawWidth = c.outline == 0 ? 1 : c.outline;
    surface.DrawStyle = c.outline == 0 ? kInvisible : kSolid;
    surface.DrawCircle(c.x, c.y, c.radius);
    surface.DrawStyle = kSolid;
    const double cx = c.x / kTwipsPerPixel, cy = c.y / kTwipsPerPixel;
    const double r = c.radius / kTwipsPerPixel, half = c.outline / 2.0;
    const auto where = [&](int i, int j, double radius) {
      const double dx = (i + 0.5 - cx) / radius, dy = (j + 0.5 - cy) / radius;
      return dx * dx + dy * dy - 1;  // < 0 inside
    };
    for (int j = 0; j < 200; ++j) {
      for (int i = 0; i < 400; ++i) {
        const double outer = where(i, j, r + half);
        const double inner = c.outline == 0 ? outer : where(i, j, r - half);
        if (std::fabs(outer) < 1e-6 || std::fabs(inner) < 1e-6) continue;
        const QColor want = inner < 0   ? QColor(Qt::green)
                            : outer < 0 ? QColor(Qt::red)
                                        : QColor(Qt::white);
        ASSERT_EQ(At(i, j), want) << i << ", " << j;
      }
    }
  }
}

TEST_F(QtSurfaceTest, ManySmallDiscsOfManyShapesEachCoverTheirOwnPixels) {
  // Small discs alike up to whole pixels share the work of their rows, and a picture can hold
  // more shapes than are kept: two discs in every cell of a 10-pixel grid, each at a random place
  // within the cell with a random radius, the second outlined; every pixel against the ellipses.
  std::mt19937 random(11);
  const auto uniform = [&](float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(random);
  };
  struct Placed {
    float x, y, radius;  // twips
  };
  std::vector<Placed> discs[2];
  surface.FillColor = kGreen;
  surface.ForeColor = kRed;
  surface.DrawWidth = 1;
  for (int pass = 0; pass < 2; ++pass) {
    surface.DrawStyle = pass == 0 ? kInvisible : kSolid;
    for (int cell = 0; cell < 800; ++cell) {
      const Placed d{(cell % 40 * 10 + uniform(4, 6)) * kTwipsPerPixel,
                     (cell / 40 * 10 + uniform(4, 6)) * kTwipsPerPixel,
                     uniform(1, 3) * kTwipsPerPixel};
      discs[pass].push_back(d);
      surface.DrawCircle(d.x, d.y, d.radius);
    }
  }
  // Below 0 inside the disc's ellipse grown by grow pixels.
  const auto where = [](const Placed& d, int i, int j, double grow) {
    const double scale = 1.0 / kTwipsPerPixel;
    const double r = d.radius * scale + grow;
    const double dx = (i + 0.5 - d.x * scale) / r, dy = (j + 0.5 - d.y * scale) / r;
    return dx * dx + dy * dy - 1;
  };
  for (int j = 0; j < 200; ++j) {
    for (int i = 0; i < 400; ++i) {
      const std::size_t cell = static_cast<std::size_t>(j / 10 * 40 + i / 10);
      const double inner = where(discs[1][cell], i, j, -0.5);
      const double outer = where(discs[1][cell], i, j, 0.5);
      const double under = where(discs[0][cell], i, j, 0);
      // Pixels too close to an edge to call are left out.
      if (std::fabs(inner) < 1e-4 || std::fabs(outer) < 1e-4 || std::fabs(under) < 1e-4) continue;
      const QColor want = inner < 0   ? QColor(Qt::green)
                          : outer < 0 ? QColor(Qt::red)
                          : under < 0 ? QColor(Qt::green)
                                      : QColor(Qt::white);
      ASSERT_EQ(At(i, j), want) << i << ", " << j;
    }
  }
}

TEST_F(QtSurfaceTest, TextCoversWhatTheFontCoversAndNothingElse) {
  // The same texts drawn by a plain painter with the surface's font: the surface inks exactly
  // the pixels the painter covers, wherever they stand and however the edges cut them. A text
  // much wider than the picture keeps a mask of the part that shows; drawn twice in a picture,
  // where other parts of it show, it shows both.
  std::string wide;
  while (wide.size() < 2700) wide += "Wg Fn 37 ";
  struct Case {
    std::string text;
    std::vector<QPoint> at;
  };
  const Case cases[] = {{"Wg Fn 37", {{100, 100}}},
                        {"Wg Fn 37", {{-7, 50}}},
                        {"Wg Fn 37", {{300, -4}}},
                        {"Wg Fn 37", {{390, 195}}},
                        {wide, {{-1000, 50}}},
                        {wide, {{-2500, 100}, {350, 20}}},
                        {wide, {{-1000, 60}, {-6000, 150}}}};
  QFont font(QStringLiteral("Verdana"));
  font.setPointSizeF(6.75);
  QImage reference(400, 200, QImage::Format_Alpha8);
  reference.setDotsPerMeterX(3780);
  reference.setDotsPerMeterY(3780);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 10) + " at x " + std::to_string(c.at.front().x()));
    surface.Clear();
    surface.ForeColor = kBlack;
    reference.fill(Qt::transparent);
    QPainter p(&reference);
    p.setFont(font);
    for (const QPoint at : c.at) {
      surface.PrintText(at.x() * kTwipsPerPixel, at.y() * kTwipsPerPixel, c.text);
      p.drawText(QRectF(at.x(), at.y(), 1e6, 100),
                 Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextDontClip,
                 QString::fromStdString(c.text));
    }
    p.end();
    int inked = 0;
    for (int j = 0; j < 200; ++j) {
      for (int i = 0; i < 400; ++i) {
        const int alpha = reference.constScanLine(j)[i];
        ASSERT_EQ(At(i, j) != QColor(Qt::white), alpha != 0) << i << ", " << j;
        if (alpha == 255) {
          ASSERT_EQ(At(i, j), QColor(Qt::black));
        }
        inked += alpha != 0 ? 1 : 0;
      }
    }
    EXPECT_GT(inked, c.at.front().x() == 100 || c.text == wide ? 40 : 0);
  }
  // The wide text's mask covers about the picture's width, not the text's.
  EXPECT_GT(surface.MeasureText(wide).Width, 25 * 400 * kTwipsPerPixel);
  EXPECT_LT(surface.TextBytes(), wide.size() + 8 * 1024);
}

TEST_F(QtSurfaceTest, TextsTheLastPictureDidNotUseAreDroppedOnceTheCacheIsLarge) {
  // More texts than the surface keeps at the least: the picture that measured them all keeps
  // them; the next one, which uses a single text, keeps that one alone.
  for (int k = 0; k < 70000; ++k) surface.MeasureText(std::to_string(k));
  const std::size_t all = surface.TextBytes();
  EXPECT_GT(all, 70000u);
  surface.Clear();
  EXPECT_EQ(surface.TextBytes(), all);
  surface.PrintText(0, 0, "12");
  surface.Clear();
  EXPECT_LT(surface.TextBytes(), 1024u);
  EXPECT_GT(surface.MeasureText("69999").Width, 0);
}

// Ways of finding helper threads for a picture: Qt's pool, or a start that fails in one way or
// another. Held keeps the work it accepted without running it, as a pool whose thread could not
// be made does; the test runs it after the picture is drawn.
struct HelperCase {
  const char* name;
  int most;
  std::function<bool(std::function<void()>)> start;  // given the held works
};

std::vector<HelperCase> HelperCases(std::vector<std::function<void()>>& held) {
  const auto pool = [](std::function<void()> work) {
    return QThreadPool::globalInstance()->tryStart(std::move(work));
  };
  int started = 0;
  return {
      {"pool", 3, nullptr},
      {"never started", 3,
       [&held](std::function<void()> work) {
         held.push_back(std::move(work));
         return true;
       }},
      {"refused", 3, [](std::function<void()>) { return false; }},
      {"one started, then refused", 3,
       [pool, started](std::function<void()> work) mutable {
         return started++ % 3 == 0 && pool(std::move(work));
       }},
      {"start throws", 3,
       [](std::function<void()>) -> bool {
         throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
       }},
      {"out of memory", 3, [](std::function<void()>) -> bool { throw std::bad_alloc(); }},
  };
}

TEST_F(QtSurfaceTest, HelpersThatNeverStartOrFailLeaveThePictureOfOneThread) {
  // Fans of lines through shared ends, as the links from the start node and into the finish
  // node make them, with ends inside and outside the picture, widths 1 to 3, colours that change
  // between lines and discs drawn between them: many calls over many bands, drawn on the
  // calling thread alone and with helpers that start, never start or cannot be had.
  std::vector<std::function<void()>> held;
  const std::vector<HelperCase> cases = HelperCases(held);
  QtSurface alone;
  std::vector<std::unique_ptr<QtSurface>> helped;
  alone.SetHelpers({0, nullptr});
  for (const HelperCase& c : cases) {
    helped.push_back(std::make_unique<QtSurface>());
    helped.back()->SetHelpers({c.most, c.start});
  }
  std::vector<QtSurface*> all{&alone};
  for (const auto& s : helped) all.push_back(s.get());
  for (QtSurface* s : all) {
    s->SetSize(QSize(640, 360), 1, 96, 96);
    s->BackColor = kWhite;
  }
  std::mt19937 random(7);
  const auto uniform = [&](float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(random);
  };
  const Colour colours[] = {kBlack, kBlue, kRed, kGreen};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    for (QtSurface* s : all) s->Clear();
    for (int fan = 0; fan < 5; ++fan) {
      const float hx = uniform(-3000, 12600), hy = uniform(-3000, 8400);
      for (int k = 0; k < 400 + 400 * round; ++k) {
        const float x = uniform(-6000, 16000), y = uniform(-6000, 12000);
        const int width = 1 + static_cast<int>(random() % 3);
        const Colour colour = colours[random() % 4];
        const bool fromHub = random() % 2 == 0;
        const bool disc = random() % 16 == 0;
        for (QtSurface* s : all) {
          s->ForeColor = colour;
          s->DrawWidth = width;
          if (fromHub) {
            s->DrawLine(hx, hy, x, y);
          } else {
            s->DrawLine(x, y, hx, hy);
          }
          if (disc) {
            s->FillColor = colour;
            s->DrawCircle((hx + x) / 2, (hy + y) / 2, 160);
          }
        }
      }
    }
    for (std::size_t k = 0; k < cases.size(); ++k) {
      EXPECT_TRUE(helped[k]->Image() == alone.Image()) << cases[k].name;
    }
    // Work that starts after its picture was drawn finds nothing left to draw.
    for (const auto& work : held) work();
    held.clear();
  }
}

TEST_F(QtSurfaceTest, SkippingWhatLiesOutsideChangesNothingVisible) {
  // The same web on a small surface and on a large one: the small picture is the corner of
  // the large one, for nodes, links, labels and texts that straddle its edges or lie beyond.
  Web web;
  Selection state;
  FakePrompts prompts;
  FakeFrame frame(12000, 6000);
  Editor ed(web);
  const auto Rebuild = [&] {
    ed.AddDummyNodes(ComputeHomePositions(frame.Width(), frame.Height()));
  };
  const float spots[][2] = {{5500, 1500}, {6000, 2500}, {2500, 2900}, {9000, 4500},
                            {1000, 1000}, {-3000, 500}, {4500, 9000}};
  int k = 0;
  for (const auto& p : spots) {
    ASSERT_EQ(ed.InsertNode(p[0], p[1], "Node" + std::to_string(++k), 1.5f), std::nullopt);
  }
  const auto nodes = web.NodeTable.Items();
  for (std::size_t i = 0; i + 1 < nodes.size(); ++i) ed.AddLink(nodes[i], nodes[i + 1], 2);
  ed.AddLink(nodes[6], nodes[0], 2);
  Rebuild();

  QtSurface large;
  large.SetSize(QSize(800, 600), 1, 96, 96);
  large.BackColor = surface.BackColor;
  DrawEditWeb(surface, frame.W, frame.H, web, nodes[1], nodes[2]);
  DrawEditWeb(large, frame.W, frame.H, web, nodes[1], nodes[2]);
  const QImage small = surface.Image();
  const QImage corner = large.Image().copy(0, 0, small.width(), small.height());
  EXPECT_TRUE(small == corner);
}

// Forwards every call and asks for the picture after each, so that each is drawn on its own.
class OneByOne : public Surface {
 public:
  explicit OneByOne(QtSurface& s) : s_(s) {}
  void Clear() override { Sync(), s_.Clear(), Done(); }
  void DrawLine(float x1, float y1, float x2, float y2) override {
    Sync(), s_.DrawLine(x1, y1, x2, y2), Done();
  }
  void DrawCircle(float x, float y, float r) override { Sync(), s_.DrawCircle(x, y, r), Done(); }
  TextSize MeasureText(const std::string& t) override { return s_.MeasureText(t); }
  void PrintText(float x, float y, const std::string& t) override {
    Sync(), s_.PrintText(x, y, t), Done();
  }
  void FillPixelRect(int l, int t, int w, int h) override {
    Sync(), s_.FillPixelRect(l, t, w, h), Done();
  }
  double TwipsToPixelsX(float t) const override { return s_.TwipsToPixelsX(t); }
  double TwipsToPixelsY(float t) const override { return s_.TwipsToPixelsY(t); }

 private:
  void Sync() {
    s_.ForeColor = ForeColor;
    s_.FillColor = FillColor;
    s_.BackColor = BackColor;
    s_.DrawWidth = DrawWidth;
    s_.DrawStyle = DrawStyle;
  }
  void Done() { s_.Image(); }
  QtSurface& s_;
};

TEST_F(QtSurfaceTest, ManyCallsDrawnTogetherGiveThePictureOfEachDrawnAlone) {
  // Enough nodes and links for the picture to be drawn in bands on helper threads; the
  // references are the same calls drawn on the calling thread alone, and every call drawn on
  // its own, one after another. The first pictures meet every key for the first time, the
  // second ones know them all.
  Web web;
  Selection state;
  FakePrompts prompts;
  FakeFrame frame(12000, 9000);
  Editor ed(web);
  const auto Rebuild = [&] {
    ed.AddDummyNodes(ComputeHomePositions(frame.Width(), frame.Height()));
  };
  constexpr int kNodes = 3000;
  for (int i = 0; i < kNodes; ++i) {
    ASSERT_EQ(ed.InsertNode(static_cast<float>((i * 2371) % 16000 - 1500),
                            static_cast<float>((i * 1597) % 11000 - 1000), std::to_string(i + 1),
                            static_cast<float>(i % 7) + (i % 5 == 0 ? 0.5f : 0.0f)),
              std::nullopt);
  }
  const auto nodes = web.NodeTable.Items();
  for (std::size_t i = 0; i + 7 < nodes.size(); ++i) ed.AddLink(nodes[i], nodes[i + 7], 1);
  Rebuild();
  ASSERT_EQ(AnalyseWeb(web), AnalysisResult::Done);

  QtSurface together;
  QtSurface single;
  QtSurface alone;
  together.SetHelpers({3, nullptr});
  single.SetHelpers({0, nullptr});
  for (QtSurface* s : {&together, &single, &alone}) s->SetSize(QSize(800, 600), 1.5, 96, 96);
  OneByOne slow(alone);
  const auto same = [&] {
    EXPECT_TRUE(together.Image() == alone.Image());
    EXPECT_TRUE(single.Image() == alone.Image());
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    DrawEditWeb(together, frame.W, frame.H, web, nodes[3], nodes[4]);
    DrawEditWeb(single, frame.W, frame.H, web, nodes[3], nodes[4]);
    DrawEditWeb(slow, frame.W, frame.H, web, nodes[3], nodes[4]);
    same();
    EXPECT_EQ(together.ForeColor, slow.ForeColor);
    EXPECT_EQ(together.FillColor, slow.FillColor);
    for (Surface* s : std::initializer_list<Surface*>{&together, &single, &slow}) {
      s->Clear();
      DrawCriticalTree(*s, web);
    }
    same();
    for (Surface* s : std::initializer_list<Surface*>{&together, &single, &slow}) {
      s->Clear();
      DrawGantt(*s, frame.W, frame.H, web);
    }
    same();
  }
}

TEST_F(QtSurfaceTest, ManyColoursInOneBandKeepTheirOwn) {
  // A band keeps a palette of the colours drawn on it: 700 colours, each a one-pixel square
  // over a red disc and under a text, overflow it several times.
  surface.FillColor = kRed;
  surface.DrawCircle(100 * kTwipsPerPixel, 10 * kTwipsPerPixel, 600);
  for (int k = 0; k < 700; ++k) {
    surface.FillColor = static_cast<Colour>(0x010203 * (k + 1) & 0xFFFFFF);
    surface.FillPixelRect(k % 350, 3 + k / 350, 1, 1);
  }
  surface.ForeColor = kBlack;
  surface.PrintText(300 * kTwipsPerPixel, 0, "Fn");
  for (int k = 0; k < 700; ++k) {
    const int x = k % 350, y = 3 + k / 350;
    if (x >= 295) continue;  // the text lies over these
    ASSERT_EQ(At(x, y), surface.ToQColor(static_cast<Colour>(0x010203 * (k + 1) & 0xFFFFFF))) << k;
  }
  EXPECT_EQ(At(100, 20), QColor(Qt::red));
  EXPECT_EQ(At(360, 3), QColor(Qt::white));
}

TEST_F(QtSurfaceTest, ResizeKeepsThePictureAndFillsTheRestWithTheBackground) {
  surface.FillColor = kGreen;
  surface.DrawCircle(1500, 1500, 160);
  surface.BackColor = kBlue;
  surface.SetSize(QSize(500, 300), 1, 96, 96);
  EXPECT_EQ(surface.Image().size(), QSize(500, 300));
  EXPECT_EQ(At(100, 100), QColor(Qt::green));
  EXPECT_EQ(At(300, 100), QColor(Qt::white));
  EXPECT_EQ(At(450, 250), QColor(Qt::blue));
}

TEST_F(QtSurfaceTest, RectanglesAndLinesFarOutsideAreCutSafely) {
  constexpr int kMax = std::numeric_limits<int>::max();
  surface.FillColor = kRed;
  surface.FillPixelRect(390, 190, kMax, kMax);
  surface.FillPixelRect(-kMax, -kMax, kMax, kMax);  // ends before the picture
  surface.FillPixelRect(10, 10, 0, 50);
  EXPECT_EQ(At(399, 199), QColor(Qt::red));
  EXPECT_EQ(At(389, 199), QColor(Qt::white));
  EXPECT_EQ(At(10, 20), QColor(Qt::white));

  surface.ForeColor = kBlack;
  surface.DrawLine(-1e30f, 1500, 1e30f, 1500);
  surface.DrawLine(std::numeric_limits<float>::quiet_NaN(), 0, 100, 100);
  surface.DrawCircle(std::numeric_limits<float>::infinity(), 0, 160);
  EXPECT_EQ(At(50, 100), QColor(Qt::black));
  surface.SetSize(QSize(0, 0), 1, 96, 96);  // nothing to draw on: every call does nothing
  surface.DrawLine(0, 0, 100, 100);
  surface.PrintText(0, 0, "A");
  surface.Clear();
  EXPECT_TRUE(surface.Image().isNull());
}

}  // namespace
}  // namespace tarnel::test
