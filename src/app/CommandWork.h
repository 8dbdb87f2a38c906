#pragma once

#include <memory>
#include <string>

#include "app/Prompts.h"
#include "model/Progress.h"

namespace tarnel {

// The long work of a command (reading, exporting, printing): the prompts' LongWork, with busy
// set while it lasts, so that a resize meanwhile waits for the end of the command instead of
// drawing a web that is half read.
class CommandWork {
 public:
  CommandWork(Prompts& prompts, bool& busy, const std::string& label)
      : busy_(busy), work_(prompts.StartLongWork(label)) {
    busy_ = true;
  }
  ~CommandWork() { busy_ = false; }
  CommandWork(const CommandWork&) = delete;
  CommandWork& operator=(const CommandWork&) = delete;

  // The progress that the work reports to.
  Progress Reporter() {
    return [this](double done) { return work_->Report(done); };
  }

 private:
  bool& busy_;
  std::unique_ptr<LongWork> work_;
};

}  // namespace tarnel
