/*
 * Sets up a frame's starting ticks and enabled states, and logs size changes as text that tests
 * can compare.
 */
#include "support/FakeFrame.h"

#include "model/Numbers.h"

namespace tarnel::test {

FakeFrame::FakeFrame(float width, float height) : W(width), H(height) {
  // Fill first: run after the two disabled items, it would enable them again.
  Enables.fill(true);
  Ticks[static_cast<int>(MenuItem::mnuModeEdit)] = true;
  Ticks[static_cast<int>(MenuItem::mnuAnalyseCriticalTree)] = true;
  Enables[static_cast<int>(MenuItem::mnuAnalyse)] = false;
  Enables[static_cast<int>(MenuItem::mnuFileExportSchedule)] = false;
}

void FakeFrame::SetWidth(float twips) {
  W = twips;
  SizeLog.push_back("W=" + FormatNumber(twips));
}

void FakeFrame::SetHeight(float twips) {
  H = twips;
  SizeLog.push_back("H=" + FormatNumber(twips));
}

}  // namespace tarnel::test
