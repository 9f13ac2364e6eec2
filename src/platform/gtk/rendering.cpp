// How the web view draws, decided once at start from what the machine offers.
//
// With a GPU, WebKit's defaults: layers composited through OpenGL. Without one, that OpenGL is
// Mesa's software rasteriser, and compositing through it costs far more CPU per frame than it
// saves (the task board drew 5-7 frames a second that way), so the page is painted without
// layers instead. The page learns the choice and drops the effects that are dear to paint in
// software (see interface/core/host.ts).
#include <string>

#include "platform/gtk/parts.h"

namespace kovra::platform::gtk {
namespace {

bool has_render_node(const char* folder) {
  GDir* dir = g_dir_open(folder, 0, nullptr);
  if (!dir) return false;
  bool found = false;
  while (const char* name = g_dir_read_name(dir)) {
    if (g_str_has_prefix(name, "renderD")) {
      found = true;
      break;
    }
  }
  g_dir_close(dir);
  return found;
}

}  // namespace

Rendering choose_rendering() {
  // An explicit choice wins: for machines where the guess below is wrong, and for comparing both.
  if (const char* forced = g_getenv("KOVRA_RENDERING")) {
    if (g_str_equal(forced, "software")) return Rendering::software;
    if (g_str_equal(forced, "gpu")) return Rendering::gpu;
  }
  // Mesa told to render on the CPU: whatever GPU there is goes unused.
  const char* mesa_software = g_getenv("LIBGL_ALWAYS_SOFTWARE");
  if (mesa_software && *mesa_software && !g_str_equal(mesa_software, "0") && !g_str_equal(mesa_software, "false"))
    return Rendering::software;
  // A GPU the system can render with shows up as a DRM render node.
  return has_render_node("/dev/dri") ? Rendering::gpu : Rendering::software;
}

void apply_rendering(WebKitWebView* view, Rendering rendering) {
  const bool software = rendering == Rendering::software;
  if (software)
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // Before the interface's own script runs, so its first frame already has the right style.
  const std::string text = std::string("Object.defineProperty(window, '__kovraRendering', { value: '") +
                           (software ? "software" : "gpu") + "' })";
  WebKitUserScript* script = webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), script);
  webkit_user_script_unref(script);
}

}  // namespace kovra::platform::gtk
