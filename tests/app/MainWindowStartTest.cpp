/*
 * Takes a new window through Start, Load and Resized, in that order, and checks that it is ready
 * for editing with no file current.
 */
#include <gtest/gtest.h>

#include "app/MainWindow.h"
#include "CountingSurface.h"
#include "support/FakeFrame.h"
#include "support/FakePrompts.h"

namespace tarnel::test {
namespace {

TEST(MainWindowStart, StartsInEditModeWithNothingSelected) {
  FakeFrame frame;
  CountingSurface surface;
  FakePrompts prompts;
  PlainNumberLocale locale;
  MainWindow w(frame, surface, prompts, locale, "/nonexistent", "/tmp");
  w.Start();
  w.Load();
  w.Resized();
  EXPECT_TRUE(w.state().Resize);
  EXPECT_EQ(frame.Caption, "Tarnel");
  EXPECT_TRUE(frame.Enabled(MenuItem::mnuEditAddNode));
  EXPECT_FALSE(frame.Enabled(MenuItem::mnuEditEditNode));
  // The edit size must match the frame from the start, as it is what a return from Analyse mode
  // restores.
  EXPECT_EQ(w.EditHeight, frame.H);
  EXPECT_EQ(w.EditWidth, frame.W);
}

}  // namespace
}  // namespace tarnel::test
