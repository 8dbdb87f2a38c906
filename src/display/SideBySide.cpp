#include "display/SideBySide.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tarnel {

namespace {

thread_local bool insideJob = false;

class Pool {
 public:
  Pool() {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    limit_ = static_cast<int>(std::min(cores, 16u));
  }
  ~Pool() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;

  int Limit() const { return limit_; }

  void Run(int count, const std::function<void(int)>& job) {
    if (count <= 0) return;
    if (count == 1 || limit_ == 1 || insideJob) {
      for (int i = 0; i < count; ++i) job(i);
      return;
    }
    // One caller at a time; a second thread waits for the first to finish.
    const std::lock_guard<std::mutex> call(callMutex_);
    const int helpers = std::min(count, limit_) - 1;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      while (static_cast<int>(threads_.size()) < helpers) {
        const int id = static_cast<int>(threads_.size());
        threads_.emplace_back([this, id] { Serve(id); });
      }
      job_ = &job;
      count_ = count;
      next_.store(0, std::memory_order_relaxed);
      helpers_ = helpers;
      busy_ = helpers;
      error_ = nullptr;
      ++generation_;
    }
    wake_.notify_all();
    Take();
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return busy_ == 0; });
    job_ = nullptr;
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  }

 private:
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
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      if (id >= helpers_) continue;  // not needed this time
      lock.unlock();
      Take();
      lock.lock();
      if (--busy_ == 0) done_.notify_one();
    }
  }

  int limit_ = 1;
  std::mutex callMutex_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<std::thread> threads_;
  const std::function<void(int)>* job_ = nullptr;
  int count_ = 0;
  std::atomic<int> next_{0};
  int helpers_ = 0;
  int busy_ = 0;
  uint64_t generation_ = 0;
  bool stop_ = false;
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
