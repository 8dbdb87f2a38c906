#pragma once

#include <memory>
#include <string>

#include "app/Prompts.h"
#include "app/WindowState.h"
#include "model/Progress.h"

namespace tarnel {

// The long work of a command (reading, exporting, printing): the prompts' LongWork, with the
// window's state marked busy while it lasts, so that a resize meanwhile waits for the end of the
// command instead of drawing a web that is half read.
class CommandWork {
 public:
  CommandWork(Prompts& prompts, WindowState& state, const std::string& label)
      : state_(state), work_(prompts.StartLongWork(label)) {
    state_.Busy = true;
  }
  ~CommandWork() { state_.Busy = false; }
  CommandWork(const CommandWork&) = delete;
  CommandWork& operator=(const CommandWork&) = delete;

  // The progress that the work reports to.
  Progress Reporter() {
    return [this](double done) { return work_->Report(done); };
  }

 private:
  WindowState& state_;
  std::unique_ptr<LongWork> work_;
};

}  // namespace tarnel
