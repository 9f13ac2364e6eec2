#pragma once
// Which pages may show desktop notifications: the panel's own origin and nothing else. The host
// grants it up front (so the page never has to ask) and refuses every request any page makes.
#include <string_view>

namespace kovra::app {

// An origin as the web engine reports it: scheme, host and port (0 when the scheme has none).
struct OriginParts {
  std::string_view scheme;
  std::string_view host;
  unsigned port = 0;
};

// The one origin granted notifications: kovra://localhost.
inline constexpr OriginParts kNotificationOrigin{"kovra", "localhost", 0};

// True only for exactly the panel's origin; an opaque origin (empty scheme or host), another
// scheme, another host, any port, or a different case is refused.
bool may_notify(const OriginParts& origin);

}  // namespace kovra::app
