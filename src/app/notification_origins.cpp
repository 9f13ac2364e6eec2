#include "app/notification_origins.h"

namespace kovra::app {

bool may_notify(const OriginParts& origin) {
  // The engine reports schemes and hosts in lower case; anything else did not come from it.
  return origin.scheme == kNotificationOrigin.scheme && origin.host == kNotificationOrigin.host &&
         origin.port == kNotificationOrigin.port;
}

}  // namespace kovra::app
