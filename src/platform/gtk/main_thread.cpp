/*
 * Runs a task on the GLib main loop from any thread: the task is moved to the heap, run once at
 * default priority when idle, then deleted by the source's destroy notifier.
 */
#include "platform/gtk/parts.h"

namespace kovra::platform::gtk {

bool post_to_main(std::function<void()> task) {
  auto* held = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      held, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  return true;
}

}  // namespace kovra::platform::gtk
