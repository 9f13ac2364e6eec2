/*
 * Runs a task on a new thread with a chosen stack reservation and blocks until the task finishes;
 * answers false with the system's error text when the thread cannot be created.
 */
#include <windows.h>

#include <string>

#include "platform/host.h"
#include "platform/win/text.h"

namespace kovra::platform {
namespace {

DWORD WINAPI trampoline(LPVOID task) {
  (*static_cast<const std::function<void()>*>(task))();
  return 0;
}

}  // namespace

bool run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& task, std::string& error) {
  // The task is passed by address, not copied: the wait below keeps it alive for the thread.
  HANDLE thread = CreateThread(nullptr, stack_bytes, trampoline, const_cast<std::function<void()>*>(&task),
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (thread == nullptr) {
    error = win::error_text(GetLastError());
    return false;
  }
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return true;
}

}  // namespace kovra::platform
