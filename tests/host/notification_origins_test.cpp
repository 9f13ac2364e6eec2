// Desktop notifications are granted to the panel's own origin only.
#include "app/notification_origins.h"

#include <gtest/gtest.h>

#include "bridge/sender.h"

namespace kovra::app {
namespace {

// Only scheme "kovra" with host "localhost" and port 0 may notify. Other cases, any explicit port,
// other schemes, and an empty scheme and host are all refused.
TEST(NotificationOrigins, OnlyThePanelOriginMayNotify) {
  const struct {
    OriginParts origin;
    bool allowed;
  } cases[] = {
      {{"kovra", "localhost", 0}, true},
      {{"kovra", "localhost", 80}, false},
      {{"kovra", "localhost", 443}, false},
      {{"kovra", "localhost.evil", 0}, false},
      {{"kovra", "evil", 0}, false},
      {{"kovra", "", 0}, false},
      {{"KOVRA", "localhost", 0}, false},
      {{"kovra", "LOCALHOST", 0}, false},
      {{"http", "localhost", 0}, false},
      {{"https", "localhost", 443}, false},
      {{"http", "127.0.0.1", 38110}, false},
      {{"file", "", 0}, false},
      {{"about", "", 0}, false},
      {{"data", "", 0}, false},
      // an opaque origin (sandboxed frame, data: document) has neither scheme nor host
      {{"", "", 0}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(may_notify(c.origin), c.allowed) << c.origin.scheme << "://" << c.origin.host << ":" << c.origin.port;
}

// The granted scheme and host joined with :// must equal the bridge's panel origin, so
// notifications and message checks agree on a single origin.
TEST(NotificationOrigins, TheGrantedOriginIsTheOneTheBridgeServes) {
  const std::string origin = std::string(kNotificationOrigin.scheme) + "://" + std::string(kNotificationOrigin.host);
  EXPECT_EQ(origin, bridge::kPanelOrigin);
}

}  // namespace
}  // namespace kovra::app
