#include "bridge/dispatcher.h"

#include <memory>

#include "bridge/arguments.h"

namespace kovra::bridge {

Dispatcher::Dispatcher(const app::PermissionSet& permissions, std::string window_label, CommandTable commands,
                       Executor run_blocking, Executor run_on_main)
    : permissions_(permissions),
      window_(std::move(window_label)),
      commands_(std::move(commands)),
      run_blocking_(std::move(run_blocking)),
      run_on_main_(std::move(run_on_main)) {}

void Dispatcher::add_operation(std::string name, Operation operation) {
  operations_[std::move(name)] = std::move(operation);
}

void Dispatcher::handle(std::string_view message, Reply reply) const {
  const auto msg = nlohmann::json::parse(message, nullptr, false);
  if (!msg.is_object() || !msg.contains("op") || !msg["op"].is_string())
    return reply(Outcome::failure("无法读取的桥接消息"));
  const auto op = msg["op"].get<std::string>();
  auto args = msg.value("args", nlohmann::json::object());
  if (args.is_null()) args = nlohmann::json::object();

  if (op == "invoke") {
    if (!msg.contains("command") || !msg["command"].is_string())
      return reply(Outcome::failure("调用缺少命令名称"));
    return invoke(msg["command"].get<std::string>(), args, std::move(reply));
  }

  if (!permissions_.allows_operation(window_, op))
    return reply(Outcome::failure("操作 " + op + " 不在权限集 " + permissions_.identifier + " 中，已拒绝"));
  const auto it = operations_.find(op);
  if (it == operations_.end()) return reply(Outcome::failure("此宿主未提供操作 " + op));
  // The reply is shared with the operation, so an argument error after it was handed over
  // cannot answer twice.
  auto answered = std::make_shared<bool>(false);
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

void Dispatcher::invoke(const std::string& command, const nlohmann::json& args, Reply reply) const {
  if (!permissions_.allows_command(window_, command))
    return reply(Outcome::failure("命令 " + command + " 不在权限集 " + permissions_.identifier + " 中，已拒绝"));
  const auto it = commands_.find(command);
  if (it == commands_.end()) return reply(Outcome::failure("此宿主未提供命令 " + command));
  if (!args.is_object()) return reply(Outcome::failure("命令参数应为 JSON 对象"));

  if (!it->second.blocking) return reply(run_command(it->second, args));

  // The reply travels worker -> main by move only, so it is released on the main thread.
  Reply refused = reply;
  auto task = [entry = it->second, args, reply = std::move(reply), to_main = run_on_main_]() mutable {
    auto outcome = run_command(entry, args);
    to_main([reply = std::move(reply), outcome = std::move(outcome)]() mutable { reply(std::move(outcome)); });
  };
  if (!run_blocking_(std::move(task))) refused(Outcome::failure("程序正在退出"));
}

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
