#include "app/History.h"

#include <utility>

namespace tarnel {

void History::Clear(bool startIsSaved) {
  steps_.clear();
  done_ = 0;
  saved_ = startIsSaved ? std::optional<std::size_t>(0) : std::nullopt;
}

void History::Add(EditStep step, std::string name) {
  steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(done_), steps_.end());
  if (saved_ && *saved_ > done_) saved_.reset();  // it was among the steps undone
  steps_.push_back({std::move(step), std::move(name)});
  ++done_;
  if (steps_.size() > kLongest) {
    steps_.pop_front();
    --done_;
    if (saved_) saved_ = *saved_ == 0 ? std::nullopt : std::optional<std::size_t>(*saved_ - 1);
  }
}

}  // namespace tarnel
