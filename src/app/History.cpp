#include "app/History.h"

#include <utility>

namespace tarnel {

void History::Clear(bool startIsSaved) {
  steps_.clear();
  done_ = 0;
  ++generation_;
  saved_ = startIsSaved ? std::optional<std::size_t>(0) : std::nullopt;
}

void History::Add(EditStep&& step, std::string_view name) {
  // What can fail comes first: the name and the entry's room.
  std::string text(name);
  steps_.emplace_back();
  steps_.back().Step = std::move(step);
  steps_.back().Name = std::move(text);
  // The steps undone are dropped; moving the new one down over them fails at nothing.
  steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(done_), steps_.end() - 1);
  if (saved_ && *saved_ > done_) saved_.reset();  // it was among the steps undone
  ++done_;
  if (steps_.size() > kLongest) {
    steps_.pop_front();
    --done_;
    if (saved_) saved_ = *saved_ == 0 ? std::nullopt : std::optional<std::size_t>(*saved_ - 1);
  }
}

}  // namespace tarnel
