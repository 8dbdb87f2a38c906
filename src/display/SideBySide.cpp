#include "display/SideBySide.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "model/Cores.h"

namespace tarnel {

namespace {

thread_local bool insideJob = false;

// Threads that wait for work spin a little before they sleep: the views hand out work
// several times a picture, and waking a sleeping thread takes longer than most of the jobs.
constexpr auto kSpin = std::chrono::microseconds(500);

class Pool {
 public:
  Pool() {
    const unsigned cores = UsableCores();
    limit_ = static_cast<int>(std::min(cores, 16u));
  }
  ~Pool() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_.store(true);
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  int Limit() const { return limit_; }

  // The caller waits for the threads that took part in its round, never for one that has
  // not come in yet: on a busy machine a thread may be held up for a long while, and it then
  // finds the round closed and leaves it alone.
  void Run(int count, const std::function<void(int)>& job) {
    if (count <= 0) return;
    if (count == 1 || limit_ == 1 || insideJob) {
      std::exception_ptr first;
      for (int i = 0; i < count; ++i) {
        try {
          job(i);
        } catch (...) {
          if (!first) first = std::current_exception();
        }
      }
      if (first) std::rethrow_exception(first);
      return;
    }
    // One caller at a time; a second thread waits for the first to finish.
    const std::lock_guard<std::mutex> call(callMutex_);
    const int helpers = std::min(count, limit_) - 1;
    while (static_cast<int>(threads_.size()) < helpers) {
      const int id = static_cast<int>(threads_.size());
      threads_.emplace_back([this, id] { Serve(id); });
    }
    job_ = &job;
    count_ = count;
    helpers_ = helpers;
    error_ = nullptr;
    next_.store(0, std::memory_order_relaxed);
    open_.store(true, std::memory_order_seq_cst);
    generation_.fetch_add(1, std::memory_order_seq_cst);
    if (sleepers_.load(std::memory_order_seq_cst) > 0) {
      {
        const std::lock_guard<std::mutex> lock(mutex_);  // a thread about to sleep sees the news
      }
      wake_.notify_all();
    }
    Take();
    // Every job is taken: no thread that comes in from now on finds one. Wait for those
    // inside to finish theirs.
    open_.store(false, std::memory_order_seq_cst);
    if (!SpinUntil([this] { return inside_.load(std::memory_order_seq_cst) == 0; })) {
      std::unique_lock<std::mutex> lock(mutex_);
      done_.wait(lock, [this] { return inside_.load(std::memory_order_seq_cst) == 0; });
    }
    job_ = nullptr;
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  }

 private:
  template <typename Ready>
  static bool SpinUntil(Ready ready) {
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (int n = 0;; ++n) {
      if (ready()) return true;
      if ((n & 63) == 63 && std::chrono::steady_clock::now() > until) return false;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
  }

  // Runs jobs until none is left.
  void Take() {
    insideJob = true;
    for (;;) {
      const int i = next_.fetch_add(1, std::memory_order_relaxed);
      if (i >= count_) break;
      try {
        (*job_)(i);
      } catch (...) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (!error_) error_ = std::current_exception();
      }
    }
    insideJob = false;
  }

  void Serve(int id) {
    uint64_t seen = 0;
    for (;;) {
      const auto news = [&] {
        return stop_.load(std::memory_order_acquire) ||
               generation_.load(std::memory_order_acquire) != seen;
      };
      if (!SpinUntil(news)) {
        std::unique_lock<std::mutex> lock(mutex_);
        sleepers_.fetch_add(1, std::memory_order_seq_cst);
        wake_.wait(lock, news);
        sleepers_.fetch_sub(1, std::memory_order_seq_cst);
      }
      if (stop_.load(std::memory_order_acquire)) return;
      seen = generation_.load(std::memory_order_acquire);
      // Come in first, then look: a caller that closed its round before sees this thread
      // inside and waits for it, or this thread sees the round closed.
      inside_.fetch_add(1, std::memory_order_seq_cst);
      if (open_.load(std::memory_order_seq_cst) && id < helpers_) Take();
      if (inside_.fetch_sub(1, std::memory_order_seq_cst) == 1) {
        const std::lock_guard<std::mutex> lock(mutex_);
        done_.notify_one();
      }
    }
  }

  int limit_ = 1;
  std::mutex callMutex_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<std::thread> threads_;
  // Set while no thread is inside, before the round opens; read by the threads inside an
  // open round.
  const std::function<void(int)>* job_ = nullptr;
  int count_ = 0;
  int helpers_ = 0;
  std::atomic<int> next_{0};
  std::atomic<bool> open_{false};
  std::atomic<int> inside_{0};    // threads that have come into the round
  std::atomic<int> sleepers_{0};  // threads waiting on wake_
  std::atomic<uint64_t> generation_{0};
  std::atomic<bool> stop_{false};
  std::exception_ptr error_;
};

Pool& ThePool() {
  static Pool pool;
  return pool;
}

}  // namespace

int SideBySideLimit() {
  return ThePool().Limit();
}

void RunSideBySide(int count, const std::function<void(int)>& job) {
  ThePool().Run(count, job);
}

}  // namespace tarnel
