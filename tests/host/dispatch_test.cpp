// Bridge dispatch: every call is checked against the permission set before command code runs.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "app/permissions.h"
#include "bridge/arguments.h"
#include "bridge/dispatcher.h"
#include "bridge/thread_pool.h"
#include "commands/commands.h"

namespace kovra::bridge {
namespace {

using nlohmann::json;

// A command table that records what reached command code.
struct RecordingCommands {
  std::mutex mutex;
  std::vector<std::pair<std::string, json>> calls;

  CommandEntry entry(std::string name, bool blocking, std::function<json(const json&)> body) {
    return {[this, name, body](const json& args) {
              {
                std::lock_guard lock(mutex);
                calls.emplace_back(name, args);
              }
              return body(args);
            },
            blocking};
  }
  std::size_t count() {
    std::lock_guard lock(mutex);
    return calls.size();
  }
};

// Stands in for the GLib main context: tasks posted from workers wait here until the test runs them.
struct MainQueue {
  std::mutex mutex;
  std::condition_variable posted;
  std::deque<std::function<void()>> tasks;

  bool post(std::function<void()> task) {
    {
      std::lock_guard lock(mutex);
      tasks.push_back(std::move(task));
    }
    posted.notify_all();
    return true;
  }
  void run_one() {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(posted.wait_for(lock, std::chrono::seconds(10), [&] { return !tasks.empty(); }));
    auto task = std::move(tasks.front());
    tasks.pop_front();
    lock.unlock();
    task();
  }
};

class Dispatch : public ::testing::Test {
 protected:
  Dispatch()
      : permissions(app::panel_permissions()),
        dispatcher(permissions, "main", table(), [this](auto task) { return pool.submit(std::move(task)); },
                   [this](auto task) { return main.post(std::move(task)); }) {
    dispatcher.add_operation("window:title", [this](const json&, Reply reply) {
      operations.push_back("window:title");
      reply(Outcome::success("KOVRA"));
    });
    // Provided by the host but outside the permission set.
    dispatcher.add_operation("window:set-size", [this](const json&, Reply reply) {
      operations.push_back("window:set-size");
      reply(Outcome::success());
    });
    dispatcher.add_operation("dialog:message", [this](const json& args, Reply reply) {
      operations.push_back("dialog:message");
      reply(Outcome::success(required_text(args, "text")));
    });
  }

  CommandTable table() {
    return {
        {"get_default_download_dir", commands.entry("get_default_download_dir", false, [](const json&) {
           return json("/home/ada/Downloads");
         })},
        {"export_processing_results", commands.entry("export_processing_results", true, [](const json& args) {
           if (!args.contains("request")) throw commands::CommandError("缺少 request");
           return json::array({"/tmp/a.png"});
         })},
        // Command code the host has, but the permission set does not allow.
        {"delete_everything", commands.entry("delete_everything", false, [](const json&) { return json(true); })},
    };
  }

  // Sends a message; answers the outcome when it arrived at once.
  std::optional<Outcome> send(const json& message) {
    std::optional<Outcome> got;
    dispatcher.handle(message.dump(), [&got](Outcome outcome) { got = std::move(outcome); });
    return got;
  }

  RecordingCommands commands;
  MainQueue main;
  ThreadPool pool{2};
  std::vector<std::string> operations;
  app::PermissionSet permissions;
  Dispatcher dispatcher;
};

TEST_F(Dispatch, RefusesCallsOutsideThePermissionSetBeforeAnyCodeRuns) {
  const struct {
    json message;
    const char* refusal;
  } cases[] = {
      {{{"op", "invoke"}, {"command", "no_such_command"}}, "命令 no_such_command 不在权限集 kovra-panel 中，已拒绝"},
      {{{"op", "invoke"}, {"command", "delete_everything"}}, "命令 delete_everything 不在权限集 kovra-panel 中，已拒绝"},
      {{{"op", "invoke"}, {"command", "Get_Default_Download_Dir"}},
       "命令 Get_Default_Download_Dir 不在权限集 kovra-panel 中，已拒绝"},
      {{{"op", "window:set-size"}, {"args", {{"width", 10}}}}, "操作 window:set-size 不在权限集 kovra-panel 中，已拒绝"},
      {{{"op", "fs:read-file"}}, "操作 fs:read-file 不在权限集 kovra-panel 中，已拒绝"},
  };
  for (const auto& c : cases) {
    const auto outcome = send(c.message);
    ASSERT_TRUE(outcome) << c.message;
    EXPECT_FALSE(outcome->ok);
    EXPECT_EQ(outcome->error, c.refusal);
  }
  EXPECT_EQ(commands.count(), 0u);
  EXPECT_TRUE(operations.empty());
}

TEST_F(Dispatch, RefusesAWindowTheSetDoesNotCover) {
  Dispatcher other(permissions, "settings", table(), [](auto) { return false; }, [](auto) { return false; });
  std::optional<Outcome> got;
  other.handle(R"({"op":"invoke","command":"get_default_download_dir"})", [&](Outcome o) { got = o; });
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->ok);
  EXPECT_EQ(commands.count(), 0u);
}

TEST_F(Dispatch, RefusesUnreadableMessagesAndArguments) {
  const json messages[] = {
      "not an object", {{"command", "get_default_download_dir"}}, {{"op", "invoke"}},
      {{"op", "invoke"}, {"command", "get_default_download_dir"}, {"args", {1, 2}}},
      {{"op", "dialog:message"}, {"args", {{"text", 5}}}},
  };
  for (const auto& message : messages) {
    const auto outcome = send(message);
    ASSERT_TRUE(outcome) << message;
    EXPECT_FALSE(outcome->ok) << message;
  }
  std::optional<Outcome> got;
  dispatcher.handle("{not json", [&](Outcome o) { got = o; });
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->ok);
  EXPECT_EQ(commands.count(), 0u);
}

TEST_F(Dispatch, RunsTheQuickCommandAtOnce) {
  const auto outcome = send({{"op", "invoke"}, {"command", "get_default_download_dir"}});
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(outcome->ok);
  EXPECT_EQ(outcome->value, "/home/ada/Downloads");
  ASSERT_EQ(commands.count(), 1u);
  EXPECT_EQ(commands.calls[0].second, json::object());  // no args reads as an empty record
}

TEST_F(Dispatch, RunsBlockingCommandsOnThePoolAndAnswersOnTheMainThread) {
  const auto main_thread = std::this_thread::get_id();
  std::vector<Outcome> answers;
  std::vector<std::thread::id> answered_on;
  auto reply = [&](Outcome o) {
    answers.push_back(std::move(o));
    answered_on.push_back(std::this_thread::get_id());
  };
  dispatcher.handle(R"({"op":"invoke","command":"export_processing_results","args":{"request":{"files":[]}}})", reply);
  dispatcher.handle(R"({"op":"invoke","command":"export_processing_results","args":{}})", reply);
  EXPECT_TRUE(answers.empty());  // nothing answers before the main context runs the replies

  main.run_one();
  main.run_one();
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answered_on, (std::vector{main_thread, main_thread}));
  // The pool may finish them in either order.
  const auto& ok = answers[0].ok ? answers[0] : answers[1];
  const auto& failed = answers[0].ok ? answers[1] : answers[0];
  EXPECT_EQ(ok.value, json::array({"/tmp/a.png"}));
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.error, "缺少 request");
}

TEST_F(Dispatch, RunsAllowedOperations) {
  const auto outcome = send({{"op", "dialog:message"}, {"args", {{"text", "你好"}, {"extra", 1}}}});
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(outcome->ok);
  EXPECT_EQ(outcome->value, "你好");
  EXPECT_EQ(operations, std::vector<std::string>{"dialog:message"});
}

TEST(PanelPermissions, AllowExactlyTheFourCommands) {
  const auto set = app::panel_permissions();
  EXPECT_EQ(set.identifier, "kovra-panel");
  EXPECT_EQ(set.description, "KOVRA desktop panel");
  EXPECT_EQ(set.commands, (std::set<std::string, std::less<>>{"get_default_download_dir", "export_processing_results",
                                                              "discover_kovra_servers",
                                                              "download_and_install_update"}));
}

}  // namespace
}  // namespace kovra::bridge
