/*
 * Registers the four event operations on the dispatcher. Listen and unlisten keep the registry's
 * id-to-name map current. Emit passes a page event to the host's handler and then back to the
 * page, and emit-to delivers only to this window's label. `events` is captured by reference, so
 * the registry must outlive the dispatcher's operations; `emit` is copied into each lambda.
 */
#include "bridge/event_operations.h"

#include "bridge/arguments.h"

namespace kovra::bridge {

void add_event_operations(Dispatcher& dispatcher, EventRegistry& events, std::string window_label,
                          const EmitToPage& emit) {
  using nlohmann::json;
  dispatcher.add_operation("event:listen", [&events](const json& args, const Reply& reply) {
    const auto name = required_text(args, "event");
    events.listen(required_integer(args, "id"), name);
    reply(Outcome::success());
  });
  dispatcher.add_operation("event:unlisten", [&events](const json& args, const Reply& reply) {
    events.unlisten(required_integer(args, "id"));
    reply(Outcome::success());
  });
  dispatcher.add_operation("event:emit", [&events, emit](const json& args, const Reply& reply) {
    const auto name = required_text(args, "event");
    const auto payload = optional_value(args, "payload");
    reply(Outcome::success());
    // The reply is sent before the host handler and the page delivery run.
    events.page_emitted(name, payload);
    emit(name, payload);
  });
  dispatcher.add_operation("event:emit-to",
                           [label = std::move(window_label), emit](const json& args, const Reply& reply) {
                             const auto target = required_text(args, "target");
                             const auto name = required_text(args, "event");
                             reply(Outcome::success());
                             // Any other target still answers success but delivers nothing, and
                             // unlike event:emit no host handler runs.
                             if (target == label) emit(name, optional_value(args, "payload"));
                           });
}

}  // namespace kovra::bridge
