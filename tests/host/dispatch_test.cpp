// Bridge dispatch: every call is checked against the permission set before command code runs.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "app/permissions.h"
#include "bridge/arguments.h"
#include "bridge/dispatcher.h"
#include "bridge/sender.h"
#include "bridge/thread_pool.h"
#include "commands/commands.h"

namespace kovra::bridge {
namespace {

using nlohmann::json;

// A command table that records what reached command code.
struct RecordingCommands {
  // Guards calls, because blocking commands record from pool threads while the test reads count on
  // its own thread.
  std::mutex mutex;
  std::vector<std::pair<std::string, json>> calls;

  // Wraps body so each invocation first records the command name and its arguments, then runs
  // body. The blocking flag goes into the CommandEntry unchanged.
  CommandEntry entry(std::string name, bool blocking, std::function<json(const json&)> body) {
    // The lambda captures this, so this RecordingCommands must outlive any dispatcher holding the
    // entry. In the fixture it is declared before dispatcher and is therefore destroyed after it.
    return {[this, name = std::move(name), body = std::move(body)](const json& args) {
              {
                std::lock_guard lock(mutex);
                // The lock is scoped to the recording alone and is released before body runs, so a
                // slow body never holds up count.
                calls.emplace_back(name, args);
              }
              return body(args);
            },
            blocking};
  }
  // Locked read of the size, usable while pool threads may still be appending.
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

  // Always reports the task accepted. It notifies after the lock is released so a woken run_one
  // can take the task without blocking again.
  bool post(std::function<void()> task) {
    {
      std::lock_guard lock(mutex);
      tasks.push_back(std::move(task));
    }
    posted.notify_all();
    return true;
  }
  // Runs the oldest posted task on the calling thread, waiting up to ten seconds for one. A failed
  // ASSERT here only returns from run_one; it fails the test without running a task.
  void run_one() {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(posted.wait_for(lock, std::chrono::seconds(10), [&] { return !tasks.empty(); }));
    auto task = std::move(tasks.front());
    tasks.pop_front();
    // The lock is dropped before the task runs, so a task that posts again does not deadlock on
    // the mutex.
    lock.unlock();
    task();
  }
};

class Dispatch : public ::testing::Test {
 protected:
  // The dispatcher gets three task sinks in order: the two-thread pool, the one-thread download
  // pool and the main queue. Each lambda returns what submit or post returns.
  Dispatch()
      : permissions(app::panel_permissions()),
        dispatcher(
            permissions, "main", std::string(kKey), table(), [this](auto task) { return pool.submit(std::move(task)); },
            [this](auto task) { return downloads.submit(std::move(task)); },
            [this](auto task) { return main.post(std::move(task)); }) {
    // Every operation handler appends its name to operations, so tests can check which handlers
    // ran.
    dispatcher.add_operation("window:title", [this](const json&, const Reply& reply) {
      operations.emplace_back("window:title");
      reply(Outcome::success("KOVRA"));
    });
    // Provided by the host but outside the permission set.
    dispatcher.add_operation("window:set-size", [this](const json&, const Reply& reply) {
      operations.emplace_back("window:set-size");
      reply(Outcome::success());
    });
    dispatcher.add_operation("dialog:message", [this](const json& args, const Reply& reply) {
      operations.emplace_back("dialog:message");
      // Answers the text argument. A non-text value is refused, as the unreadable-messages test
      // expects for {"text":5}.
      reply(Outcome::success(required_text(args, "text")));
    });
  }

  // Returns a fresh table on each call. The second dispatcher in RefusesAWindowTheSetDoesNotCover
  // builds its own copy, whose entries still record into this fixture's commands.
  CommandTable table() {
    return {
        {"get_default_download_dir",
         commands.entry("get_default_download_dir", false, [](const json&) { return json("/home/ada/Downloads"); })},
        {"export_processing_results", commands.entry("export_processing_results", true,
                                                     [](const json& args) {
                                                       // The thrown CommandError text comes back as the
                                                       // outcome's error, as the blocking test checks with
                                                       // "缺少 request".
                                                       if (!args.contains("request"))
                                                         throw commands::CommandError("缺少 request");
                                                       return json::array({"/tmp/a.png"});
                                                     })},
        {"discover_kovra_servers",
         commands.entry("discover_kovra_servers", true, [](const json&) { return json::array(); })},
        // Command code the host has, but the permission set does not allow.
        {"delete_everything", commands.entry("delete_everything", false, [](const json&) { return json(true); })},
    };
  }

  // Sends a message as the panel's page would; answers the outcome when it arrived at once.
  std::optional<Outcome> send(const json& message) { return send_text(message.dump()); }
  // Prepends the key, since every message must begin with it, and returns nullopt when no reply
  // arrived inside handle. got is captured by reference, so this suits only messages answered
  // before handle returns; blocking commands are driven with handle and run_one instead.
  std::optional<Outcome> send_text(std::string_view text, std::string_view page = "kovra://localhost/tasks",
                                   std::string_view key = kKey) {
    std::optional<Outcome> got;
    dispatcher.handle(page, std::string(key) + std::string(text),
                      [&got](Outcome outcome) { got = std::move(outcome); });
    return got;
  }

  // The key contains + and /, and the guessed-key case differs from it only in the case of its
  // last letter, so the comparison must be exact.
  static constexpr std::string_view kKey = "k3y0fTh1sRunOnly+/abcdef";

  RecordingCommands commands;
  MainQueue main;
  // Two workers for blocking commands. downloads has a single worker, so one hung task fills it.
  ThreadPool pool{2};
  ThreadPool downloads{1};
  std::vector<std::string> operations;
  app::PermissionSet permissions;
  // Declared last, so every member its initializer uses already exists, and it is destroyed before
  // them.
  Dispatcher dispatcher;
};

// Unknown names, known command code outside the set, a name differing only in case, and host
// operations outside the set each get a refusal naming the set. The last checks show that no
// command body and no operation handler ran.
TEST_F(Dispatch, RefusesCallsOutsideThePermissionSetBeforeAnyCodeRuns) {
  const struct {
    json message;
    const char* refusal;
  } cases[] = {
      {{{"op", "invoke"}, {"command", "no_such_command"}}, "命令 no_such_command 不在权限集 kovra-panel 中，已拒绝"},
      {{{"op", "invoke"}, {"command", "delete_everything"}},
       "命令 delete_everything 不在权限集 kovra-panel 中，已拒绝"},
      {{{"op", "invoke"}, {"command", "Get_Default_Download_Dir"}},
       "命令 Get_Default_Download_Dir 不在权限集 kovra-panel 中，已拒绝"},
      {{{"op", "window:set-size"}, {"args", {{"width", 10}}}},
       "操作 window:set-size 不在权限集 kovra-panel 中，已拒绝"},
      {{{"op", "fs:read-file"}}, "操作 fs:read-file 不在权限集 kovra-panel 中，已拒绝"},
  };
  // Refusals must come back inside handle, so every outcome is present at once.
  for (const auto& c : cases) {
    const auto outcome = send(c.message);
    ASSERT_TRUE(outcome) << c.message;
    EXPECT_FALSE(outcome->ok);
    EXPECT_EQ(outcome->error, c.refusal);
  }
  EXPECT_EQ(commands.count(), 0u);
  EXPECT_TRUE(operations.empty());
}

// A dispatcher for window "settings" whose sinks refuse every task. Its refusal still arrives at
// once, as ASSERT_TRUE(got) requires, and the shared record stays empty.
TEST_F(Dispatch, RefusesAWindowTheSetDoesNotCover) {
  Dispatcher other(
      permissions, "settings", std::string(kKey), table(), [](auto) { return false; }, [](auto) { return false; },
      [](auto) { return false; });
  std::optional<Outcome> got;
  other.handle("kovra://localhost/", std::string(kKey) + R"({"op":"invoke","command":"get_default_download_dir"})",
               [&](Outcome o) { got = std::move(o); });
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->ok);
  EXPECT_EQ(commands.count(), 0u);
}

// Each message is refused: one that is not an object, one with no op, an invoke without a command,
// args given as an array instead of a record, and an operation argument of the wrong type. Text
// that is not JSON fails as well.
TEST_F(Dispatch, RefusesUnreadableMessagesAndArguments) {
  const json messages[] = {
      "not an object",
      {{"command", "get_default_download_dir"}},
      {{"op", "invoke"}},
      {{"op", "invoke"}, {"command", "get_default_download_dir"}, {"args", {1, 2}}},
      {{"op", "dialog:message"}, {"args", {{"text", 5}}}},
  };
  for (const auto& message : messages) {
    const auto outcome = send(message);
    ASSERT_TRUE(outcome) << message;
    EXPECT_FALSE(outcome->ok) << message;
  }
  const auto got = send_text("{not json");
  ASSERT_TRUE(got);
  EXPECT_FALSE(got->ok);
  EXPECT_EQ(commands.count(), 0u);
}

// A non-blocking command answers inside handle, so send sees the outcome directly.
TEST_F(Dispatch, RunsTheQuickCommandAtOnce) {
  const auto outcome = send({{"op", "invoke"}, {"command", "get_default_download_dir"}});
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(outcome->ok);
  EXPECT_EQ(outcome->value, "/home/ada/Downloads");
  ASSERT_EQ(commands.count(), 1u);
  EXPECT_EQ(commands.calls[0].second, json::object());  // no args reads as an empty record
}

// Both messages go to the pool, and answers stays empty until run_one runs each posted reply. The
// replies therefore run on the test thread, which is the main thread here.
TEST_F(Dispatch, RunsBlockingCommandsOnThePoolAndAnswersOnTheMainThread) {
  const auto main_thread = std::this_thread::get_id();
  std::vector<Outcome> answers;
  std::vector<std::thread::id> answered_on;
  auto reply = [&](Outcome o) {
    answers.push_back(std::move(o));
    answered_on.push_back(std::this_thread::get_id());
  };
  const auto key = std::string(kKey);
  dispatcher.handle("kovra://localhost/",
                    key + R"({"op":"invoke","command":"export_processing_results","args":{"request":{"files":[]}}})",
                    reply);
  // This call has no request argument, so its body throws and the outcome carries the error.
  dispatcher.handle("kovra://localhost/", key + R"({"op":"invoke","command":"export_processing_results","args":{}})",
                    reply);
  EXPECT_TRUE(answers.empty());  // nothing answers before the main context runs the replies

  // One run_one per command, because each blocking command posts exactly one reply.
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

TEST_F(Dispatch, AnswersOtherCommandsWhileEveryDownloadThreadIsBusy) {
  // The one download thread waits on the gate, like a transfer that hangs. The task owns the gate
  // too: it may still be unlocking it after the test has returned.
  auto gate = std::make_shared<std::mutex>();
  // The test holds the gate, so the single download worker blocks on it.
  std::unique_lock hold(*gate);
  downloads.submit([gate] { std::lock_guard wait(*gate); });
  std::vector<Outcome> answers;
  // discover_kovra_servers is still answered through the main queue while the only download thread
  // is stuck, so it does not wait on that thread.
  dispatcher.handle("kovra://localhost/", std::string(kKey) + R"({"op":"invoke","command":"discover_kovra_servers"})",
                    [&](Outcome o) { answers.push_back(std::move(o)); });
  main.run_one();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].ok);
  // Releases the gate so the download task can finish. The task keeps its own shared_ptr to the
  // gate.
  hold.unlock();
}

// Look-alike hosts, another port or origin, an empty page, and a missing or guessed key all get
// the same refusal text, and no command body runs.
TEST_F(Dispatch, RefusesMessagesFromAnyoneButThePanelBeforeReadingThem) {
  const std::string call = R"({"op":"invoke","command":"get_default_download_dir"})";
  const struct {
    std::string_view page;
    std::string_view key;
  } senders[] = {
      {"http://127.0.0.1:8080/", kKey},                    // another origin in the window
      {"kovra://localhost.evil/", kKey},                   // a look-alike host
      {"kovra://localhost:1/", kKey},                      // another port
      {"kovra://evil/", kKey},                             // another host of the scheme
      {"", kKey},                                          // nothing shown yet
      {"kovra://localhost/", ""},                          // no key: a frame without the injected script
      {"kovra://localhost/", "k3y0fTh1sRunOnly+/abcdeF"},  // a guessed key
  };
  for (const auto& sender : senders) {
    const auto got = send_text(call, sender.page, sender.key);
    ASSERT_TRUE(got) << sender.page;
    EXPECT_EQ(got->error, "桥接消息不是来自面板页面，已拒绝") << sender.page << " " << sender.key;
  }
  EXPECT_EQ(commands.count(), 0u);
}

TEST_F(Dispatch, RefusesOversizedAndDeeplyNestedMessagesAndKeepsAnswering) {
  // deep opens a million brackets inside args, far past 64 levels. wide carries kMaxMessageBytes
  // characters of text plus the framing, so it is over the size limit.
  const std::string deep = R"({"op":"dialog:message","args":{"text":"x","payload":)" + std::string(1'000'000, '[');
  const std::string wide =
      R"x({"op":"dialog:message","args":{"text":")x" + std::string(kMaxMessageBytes, 'x') + R"("}})";
  // The outer object is level 1, args level 2, and 62 brackets reach exactly 64, the limit, which
  // must still be accepted.
  std::string nested_64 = R"({"op":"dialog:message","args":{"text":"ok","p":)";
  for (int i = 0; i < 62; ++i) nested_64 += '[';
  for (int i = 0; i < 62; ++i) nested_64 += ']';
  nested_64 += "}}";
  const struct {
    const std::string& text;
    const char* refusal;
  } cases[] = {
      {deep, "桥接消息嵌套过深（上限 64 层），已拒绝"},
      {wide, "桥接消息过大（上限 8 MiB），已拒绝"},
  };
  for (const auto& c : cases) {
    const auto got = send_text(c.text);
    ASSERT_TRUE(got);
    EXPECT_EQ(got->error, c.refusal);
  }
  // Neither refused message reached the dialog handler, yet the next message is still answered.
  EXPECT_TRUE(operations.empty());
  const auto ok = send_text(nested_64);
  ASSERT_TRUE(ok);
  EXPECT_TRUE(ok->ok) << ok->error;
}

// Only the exact lower-case scheme and host "localhost" match, with no port or user part, followed
// by the end, /, ? or #.
TEST(PanelAddress, MatchesOnlyThePanelOrigin) {
  const struct {
    std::string_view uri;
    bool panel;
  } cases[] = {
      {"kovra://localhost", true},
      {"kovra://localhost/", true},
      {"kovra://localhost/tasks?x=1#top", true},
      {"kovra://localhost?x", true},
      {"kovra://localhost#x", true},
      {"kovra://localhost.evil/", false},
      {"kovra://localhost@evil/", false},
      {"kovra://localhost:80/", false},
      {"kovra://evil/kovra://localhost/", false},
      {"KOVRA://localhost/", false},
      {"kovra:/localhost/", false},
      {"http://localhost/", false},
      {"https://kovra://localhost/", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_panel_address(c.uri), c.panel) << c.uri;
}

// Brackets inside strings do not count, including after an escaped quote or an escaped backslash.
// [[1],[2],{"x":[3]}] reaches depth 3 at the [3], so a limit of 3 passes and 2 fails, and an
// unclosed [[[ counts 3.
TEST(MessageNesting, CountsOnlyBracketsOutsideStrings) {
  EXPECT_TRUE(nesting_within(R"({"a":"[[[[[[","b":"\\"})", 1));
  EXPECT_TRUE(nesting_within(R"([[1],[2],{"x":[3]}])", 3));
  EXPECT_FALSE(nesting_within(R"([[1],[2],{"x":[3]}])", 2));
  EXPECT_TRUE(nesting_within(R"("\"[[[")", 0));
  EXPECT_FALSE(nesting_within("[[[", 2));
}

// Each placeholder is replaced by a JSON-quoted string, so the quote in the key comes out escaped.
TEST(BridgeScript, CarriesTheKeyAndThePlatformAsQuotedTexts) {
  EXPECT_EQ(
      keyed_bridge_script("const key = __KOVRA_PAGE_KEY__\nplatform: __KOVRA_HOST_PLATFORM__,\n", "a\"b", "linux"),
      "const key = \"a\\\"b\"\nplatform: \"linux\",\n");
}

// The extra argument is ignored, and only the dialog handler ran.
TEST_F(Dispatch, RunsAllowedOperations) {
  const auto outcome = send({{"op", "dialog:message"}, {"args", {{"text", "你好"}, {"extra", 1}}}});
  ASSERT_TRUE(outcome);
  EXPECT_TRUE(outcome->ok);
  EXPECT_EQ(outcome->value, "你好");
  EXPECT_EQ(operations, std::vector<std::string>{"dialog:message"});
}

// Exactly four commands, so delete_everything from the fixture table stays outside the set.
TEST(PanelPermissions, AllowExactlyTheFourCommands) {
  const auto set = app::panel_permissions();
  EXPECT_EQ(set.identifier, "kovra-panel");
  EXPECT_EQ(set.description, "KOVRA desktop panel");
  EXPECT_EQ(set.commands,
            (std::set<std::string, std::less<>>{"get_default_download_dir", "export_processing_results",
                                                "discover_kovra_servers", "download_and_install_update"}));
}

}  // namespace
}  // namespace kovra::bridge
