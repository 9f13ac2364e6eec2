#pragma once
// A small fixed pool for the commands that block (files, network, processes).
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kovra::bridge {

class ThreadPool {
 public:
  explicit ThreadPool(std::size_t threads);
  // Drops queued tasks. Waits for idle workers; workers still inside a task are left to finish
  // on their own, so closing the window does not wait for a long download.
  ~ThreadPool();
  ThreadPool(const ThreadPool&) = delete;
  ThreadPool& operator=(const ThreadPool&) = delete;

  // False once the pool is stopping.
  bool submit(std::function<void()> task);

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    std::size_t busy = 0;
    bool stopping = false;
  };
  static void work(std::shared_ptr<State> state);

  std::shared_ptr<State> state_;
  std::vector<std::thread> threads_;
};

}  // namespace kovra::bridge
