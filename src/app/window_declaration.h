#pragma once
// The one window the host creates at start-up.
#include <string_view>

namespace kovra::app {

struct WindowDeclaration {
  std::string_view label;
  std::string_view title;
  std::string_view page;  // path on the host's own origin
  int width;
  int height;
  int min_width;
  int min_height;
  bool centred;
  bool decorated;
  bool resizable;
  // Hidden until the interface asks, so the first visible frame is the interface's own.
  bool visible_at_creation;
  // Off: dropped files reach the page as ordinary drag-and-drop events.
  bool native_file_drop;
};

inline constexpr WindowDeclaration kMainWindow{
    .label = "main",
    .title = "KOVRA",
    .page = "/index.html",
    .width = 1280,
    .height = 820,
    .min_width = 980,
    .min_height = 680,
    .centred = true,
    .decorated = false,
    .resizable = true,
    .visible_at_creation = false,
    .native_file_drop = false,
};

}  // namespace kovra::app
