#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/Frame.h"

namespace tarnel::test {

// A frame that only remembers what it is told: size, caption, ticks and enabled states. It starts
// as the main window does: every item enabled and unticked but "Edit Mode" and "Critical Path"
// ticked, the Analysis menu and "Export Schedule..." disabled, showing the picture. The client
// area is the outer size less a frame of FrameWidth by FrameHeight.
class FakeFrame : public Frame {
 public:
  FakeFrame(float width = 8025 + 240, float height = 6510 + 900);

  float W;
  float H;
  float FrameWidth = 240;
  float FrameHeight = 900;
  std::string Caption = "Tarnel";
  std::array<bool, kMenuItemCount> Ticks{};
  std::array<bool, kMenuItemCount> Enables{};
  std::array<std::string, kMenuItemCount> ItemCaptions{};  // those told, "" for the others
  std::vector<std::string> SizeLog;                        // "W=...", "H=..." in the order set
  int CloseCount = 0;
  // What the client area shows: the Schedule view's rows as told last, or none while it shows
  // the picture; and how often it was told to show the table.
  std::optional<std::vector<ScheduleRow>> Schedule;
  ScheduleOrder Order;  // the order the table was told to show them in
  int SchedulesShown = 0;

  float Width() const override { return W; }
  float Height() const override { return H; }
  void SetWidth(float twips) override;
  void SetHeight(float twips) override;
  float ClientWidth() const override { return W - FrameWidth; }
  float ClientHeight() const override { return H - FrameHeight; }
  void SetCaption(const std::string& caption) override { Caption = caption; }
  void SetItemCaption(MenuItem item, const std::string& caption) override {
    ItemCaptions[static_cast<int>(item)] = caption;
  }
  void SetChecked(MenuItem item, bool checked) override { Ticks[static_cast<int>(item)] = checked; }
  void SetEnabled(MenuItem item, bool enabled) override {
    Enables[static_cast<int>(item)] = enabled;
  }
  // What the frame was told last, for the tests to see.
  bool Checked(MenuItem item) const { return Ticks[static_cast<int>(item)]; }
  bool Enabled(MenuItem item) const { return Enables[static_cast<int>(item)]; }
  void ShowPicture() override { Schedule.reset(); }
  ScrollBars Bars;  // as told last
  void SetScrollBars(const ScrollBars& bars) override { Bars = bars; }
  void ShowSchedule(std::vector<ScheduleRow> rows, const ScheduleOrder& order) override {
    Schedule = std::move(rows);
    Order = order;
    ++SchedulesShown;
  }
  void Close() override { ++CloseCount; }
};

}  // namespace tarnel::test
