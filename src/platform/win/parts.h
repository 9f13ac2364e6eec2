#pragma once
// The pieces of the Windows host, wired together by host.cpp.
#include <windows.h>

#include <functional>
#include <string>

#include "bridge/dispatcher.h"

namespace kovra::platform::win {

// The main thread's queue: a message-only window, so tasks also run while a modal loop (a dialog,
// a move or resize of the window) pumps messages. Started and stopped on the main thread.
bool start_main_queue();
void stop_main_queue();
// Queues `task` for the main thread; safe from any thread. False once the queue is gone.
bool post_to_main(std::function<void()> task);

enum class MessageKind { info, warning, error };

// A message box owned by `owner` (the task dialog, or a plain box where the system has none);
// returns when the user closed it.
void show_message(HWND owner, const std::wstring& title, const std::wstring& text, MessageKind kind);

// dialog:message, dialog:open (files, or a folder with FOS_PICKFOLDERS) and dialog:save, owned by
// `owner`. Under automation dialog:open may be answered by the environment, as on Linux.
void add_dialog_operations(bridge::Dispatcher& dispatcher, HWND owner, bool automation);

}  // namespace kovra::platform::win
