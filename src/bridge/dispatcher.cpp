/*
 * Receives each page message and checks the sender, size and depth before parsing. It then routes
 * "invoke" to the command table and every other op to the registered operations. Both paths are
 * checked against the permission set first. Blocking commands run through an executor and post
 * their reply back through run_on_main_. Every failure becomes a failed Outcome given to the
 * reply, so the page always gets an answer.
 */
#include "bridge/dispatcher.h"

#include <memory>

#include "bridge/arguments.h"
#include "bridge/sender.h"

namespace kovra::bridge {

Dispatcher::Dispatcher(const app::PermissionSet& permissions, std::string window_label, std::string page_key,
                       CommandTable commands, Executor run_blocking, Executor run_download, Executor run_on_main)
    : permissions_(permissions),
      window_(std::move(window_label)),
      page_key_(std::move(page_key)),
      commands_(std::move(commands)),
      run_blocking_(std::move(run_blocking)),
      run_download_(std::move(run_download)),
      run_on_main_(std::move(run_on_main)) {}

void Dispatcher::add_operation(std::string name, Operation operation) {
  operations_[std::move(name)] = std::move(operation);
}

void Dispatcher::handle(std::string_view page, std::string_view message, Reply reply) const {
  // Who sent it comes first: nothing of another page's message is read.
  if (!is_panel_address(page) || page_key_.empty() || !same_key(message.substr(0, page_key_.size()), page_key_))
    return reply(Outcome::failure("桥接消息不是来自面板页面，已拒绝"));
  // The page key is a prefix; only what follows it is JSON.
  const auto text = message.substr(page_key_.size());
  if (text.size() > kMaxMessageBytes) return reply(Outcome::failure("桥接消息过大（上限 8 MiB），已拒绝"));
  // Copying, printing and freeing JSON values recurse; a shallow message keeps them on a short stack.
  if (!nesting_within(text, kMaxNesting)) return reply(Outcome::failure("桥接消息嵌套过深（上限 64 层），已拒绝"));

  // Parsing without exceptions: bad JSON becomes a discarded value, which is not an object and is
  // refused below.
  auto msg = nlohmann::json::parse(text, nullptr, false);
  if (!msg.is_object()) return reply(Outcome::failure("无法读取的桥接消息"));
  const auto op_at = msg.find("op");
  if (op_at == msg.end() || !op_at->is_string()) return reply(Outcome::failure("无法读取的桥接消息"));
  const auto op = op_at->get<std::string>();
  nlohmann::json args = nlohmann::json::object();
  // Absent or null args become an empty object. Other types pass through, so invoke refuses
  // non-objects, while operations read a non-object as having no keys.
  if (const auto at = msg.find("args"); at != msg.end() && !at->is_null()) args = std::move(*at);

  // "invoke" skips the operation permission check; invoke applies the command check instead.
  if (op == "invoke") {
    const auto command = msg.find("command");
    if (command == msg.end() || !command->is_string()) return reply(Outcome::failure("调用缺少命令名称"));
    return invoke(command->get<std::string>(), std::move(args), std::move(reply));
  }

  if (!permissions_.allows_operation(window_, op))
    return reply(Outcome::failure("操作 " + op + " 不在权限集 " + permissions_.identifier + " 中，已拒绝"));
  const auto it = operations_.find(op);
  if (it == operations_.end()) return reply(Outcome::failure("此宿主未提供操作 " + op));
  // The reply is shared with the operation, so an argument error after it was handed over
  // cannot answer twice.
  auto answered = std::make_shared<bool>(false);
  // std::exchange returns the old flag, so only the first call forwards. If an operation replies
  // and then throws, the catch's reply is dropped.
  Reply once = [answered, reply](Outcome outcome) {
    if (std::exchange(*answered, true)) return;
    reply(std::move(outcome));
  };
  try {
    it->second(args, once);
  } catch (const ArgumentError& e) {
    once(Outcome::failure(e.what()));
  } catch (const std::exception& e) {
    once(Outcome::failure(e.what()));
  }
}

// Checks permission before the table lookup. An unknown name that is also unpermitted is therefore
// refused as unpermitted.
void Dispatcher::invoke(const std::string& command, nlohmann::json args, Reply reply) const {
  if (!permissions_.allows_command(window_, command))
    return reply(Outcome::failure("命令 " + command + " 不在权限集 " + permissions_.identifier + " 中，已拒绝"));
  const auto it = commands_.find(command);
  if (it == commands_.end()) return reply(Outcome::failure("此宿主未提供命令 " + command));
  if (!args.is_object()) return reply(Outcome::failure("命令参数应为 JSON 对象"));

  // Non-blocking commands run on the calling thread and reply before returning.
  if (!it->second.blocking) return reply(run_command(it->second, args));

  // The reply travels worker -> main by move only, so it is released on the main thread.
  Reply refused = reply;
  // The entry is copied into the task, so the worker does not touch commands_.
  auto task = [entry = it->second, args = std::move(args), reply = std::move(reply), to_main = run_on_main_]() mutable {
    auto outcome = run_command(entry, args);
    to_main([reply = std::move(reply), outcome = std::move(outcome)]() mutable { reply(std::move(outcome)); });
  };
  const Executor& lane = it->second.download ? run_download_ : run_blocking_;
  // A lane that refuses the task returns false. The reply has already been moved into the
  // discarded task, so the copy kept beforehand sends the failure.
  if (!lane(std::move(task))) refused(Outcome::failure("程序正在退出"));
}

// Turns any throw into a failed Outcome, so a worker task always has something to post back.
// Exceptions not derived from std::exception get a generic message.
Outcome run_command(const CommandEntry& command, const nlohmann::json& args) {
  try {
    return Outcome::success(command.run(args));
  } catch (const std::exception& e) {
    return Outcome::failure(e.what());
  } catch (...) {
    return Outcome::failure("命令执行失败");
  }
}

}  // namespace kovra::bridge
