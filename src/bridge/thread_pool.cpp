/*
 * A fixed set of worker threads shares one State through a shared_ptr, so detached workers keep it
 * alive after the pool is destroyed. submit queues a task and wakes one worker. That worker takes
 * the front task, runs it unlocked and counts as busy until the task object is destroyed.
 */
#include "bridge/thread_pool.h"

namespace kovra::bridge {

ThreadPool::ThreadPool(std::size_t threads) : state_(std::make_shared<State>()) {
  for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back(work, state_);
}

ThreadPool::~ThreadPool() {
  std::deque<std::function<void()>> dropped;
  bool busy = false;
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    dropped.swap(state_->queue);
    busy = state_->busy > 0;
  }
  state_->wake.notify_all();
  // If any worker is busy, every thread is detached, idle ones included.
  for (auto& thread : threads_) busy ? thread.detach() : thread.join();
}

bool ThreadPool::submit(std::function<void()> task) {
  {
    std::lock_guard lock(state_->mutex);
    if (state_->stopping) return false;
    state_->queue.push_back(std::move(task));
  }
  state_->wake.notify_one();
  return true;
}

void ThreadPool::work(std::shared_ptr<State> state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    state->wake.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
    if (state->stopping) return;
    auto task = std::move(state->queue.front());
    state->queue.pop_front();
    ++state->busy;
    lock.unlock();
    task();  // tasks catch their own failures
    // Destroys the task's captures outside the lock and before busy is decremented.
    task = nullptr;
    lock.lock();
    --state->busy;
  }
}

}  // namespace kovra::bridge
