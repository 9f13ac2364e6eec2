#pragma once
// Who the program is: shown as the window title and used to name its per-user folders.
#include <string_view>

namespace kovra::app {

struct Identity {
  std::string_view product_name;
  std::string_view version;
  std::string_view identifier;
};

inline constexpr Identity kIdentity{"KOVRA", "1.0.9", "com.kovra.panel"};

}  // namespace kovra::app
