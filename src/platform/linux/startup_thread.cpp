/*
 * run_on_thread_with_stack starts a pthread with the requested stack size, runs the task through
 * trampoline and joins it, so the caller blocks until the task returns. The code of any failing
 * pthread call becomes the error text.
 */
#include <pthread.h>

#include <cstring>

#include "platform/host.h"

namespace kovra::platform {
namespace {

void* trampoline(void* task) {
  (*static_cast<const std::function<void()>*>(task))();
  return nullptr;
}

}  // namespace

bool run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& task, std::string& error) {
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) {
    error = std::strerror(rc);
    return false;
  }
  pthread_t thread;
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  // The task is passed by address; the join below keeps the caller's function alive for the whole
  // run.
  if (rc == 0) rc = pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&task));
  // The attributes are destroyed whether or not the thread was created, since the thread keeps no
  // reference to them.
  pthread_attr_destroy(&attr);
  if (rc == 0) rc = pthread_join(thread, nullptr);
  if (rc != 0) {
    error = std::strerror(rc);
    return false;
  }
  return true;
}

}  // namespace kovra::platform
