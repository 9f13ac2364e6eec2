#include <memory>
#include <mutex>

#include "platform/win/parts.h"

namespace kovra::platform::win {
namespace {

constexpr UINT kRunTask = WM_APP + 1;
constexpr const wchar_t* kQueueClass = L"KovraMainQueue";

std::mutex queue_mutex;
HWND queue = nullptr;

LRESULT CALLBACK queue_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != kRunTask) return DefWindowProcW(window, message, wparam, lparam);
  // The task travels as LPARAM, the one pointer-sized field a message has.
  const std::unique_ptr<std::function<void()>> task(
      reinterpret_cast<std::function<void()>*>(lparam));  // NOLINT(performance-no-int-to-ptr)
  (*task)();
  return 0;
}

}  // namespace

bool start_main_queue() {
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = queue_proc;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = kQueueClass;
  RegisterClassExW(&type);
  HWND made = CreateWindowExW(0, kQueueClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, type.hInstance, nullptr);
  const std::lock_guard lock(queue_mutex);
  queue = made;
  return queue != nullptr;
}

void stop_main_queue() {
  HWND gone = nullptr;
  {
    const std::lock_guard lock(queue_mutex);
    gone = std::exchange(queue, nullptr);
  }
  if (gone == nullptr) return;
  // Tasks still queued are freed without running: the window they would act on is gone.
  MSG message;
  while (PeekMessageW(&message, gone, kRunTask, kRunTask, PM_REMOVE))
    delete reinterpret_cast<std::function<void()>*>(message.lParam);  // NOLINT(performance-no-int-to-ptr)
  DestroyWindow(gone);
}

bool post_to_main(std::function<void()> task) {
  auto owned = std::make_unique<std::function<void()>>(std::move(task));
  const std::lock_guard lock(queue_mutex);
  if (queue == nullptr || !PostMessageW(queue, kRunTask, 0, reinterpret_cast<LPARAM>(owned.get()))) return false;
  static_cast<void>(owned.release());  // the queue's window procedure frees it
  return true;
}

}  // namespace kovra::platform::win
