#pragma once
// The page-side half of the bridge (kovra-host.js), embedded at build time.
#include <string_view>

namespace kovra::bridge {

std::string_view bridge_script();

}  // namespace kovra::bridge
