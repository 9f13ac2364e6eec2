// The window:* operations as both hosts wire them: what a live and a closed window answer, and
// that close and destroy answer the page before they act.
#include "bridge/window_operations.h"

#include <gtest/gtest.h>

#include <deque>

#include "app/permissions.h"

namespace kovra::bridge {
namespace {

using nlohmann::json;

// Every message handed to the dispatcher starts with this key, the same one given to the
// dispatcher's constructor.
constexpr std::string_view kKey = "window-operations-key";

struct FakeWindow {
  bool alive = true;
  bool maximized = false;
  std::vector<std::string> done;
  std::deque<std::function<void()>> later;  // the main queue, run by the test

  // Each action callback only appends its name to done and each query reads a field of the fake,
  // so a test sees what was done and in what order; the lambdas hold this, so the fake must
  // outlive the controls it hands out.
  WindowControls controls() {
    WindowControls c;
    c.alive = [this] { return alive; };
    const auto record = [this](const char* what) { return [this, what] { done.emplace_back(what); }; };
    c.show = record("show");
    c.minimize = record("minimize");
    c.maximize = record("maximize");
    c.unmaximize = record("unmaximize");
    c.toggle_maximize = record("toggle-maximize");
    c.start_dragging = record("start-dragging");
    c.request_close = record("request-close");
    c.destroy = record("destroy");
    c.is_maximized = [this] { return maximized; };
    c.is_visible = [] { return true; };
    c.title = [] { return std::string("KOVRA"); };
    return c;
  }
};

struct Answer {
  bool ok;
  json value;
  std::string error;
};

class WindowOperations : public ::testing::Test {
 protected:
  // The last constructor argument and the poster given to add_window_operations both push onto
  // window.later and report success, so any work either one defers waits until run_queued.
  WindowOperations()
      : permissions(app::panel_permissions()),
        dispatcher(
            permissions, "main", std::string(kKey), {}, [](auto) { return false; }, [](auto) { return false; },
            [this](auto task) {
              window.later.push_back(std::move(task));
              return true;
            }) {
    add_window_operations(dispatcher, window.controls(), [this](std::function<void()> task) {
      window.later.push_back(std::move(task));
      return true;
    });
  }

  // An answer given while handle runs is kept; the result is empty when no answer came before
  // handle returned.
  std::optional<Answer> call(const std::string& op) {
    std::optional<Answer> got;
    dispatcher.handle("kovra://localhost/", std::string(kKey) + json{{"op", op}}.dump(),
                      [&got](const Outcome& outcome) {
                        got = Answer{outcome.ok, outcome.value, outcome.error};
                      });
    return got;
  }
  // Each task is taken off the queue before it runs, so a task that queues another keeps the loop
  // going until nothing is left.
  void run_queued() {
    while (!window.later.empty()) {
      auto task = std::move(window.later.front());
      window.later.pop_front();
      task();
    }
  }

  // Declared first, so it is built before the dispatcher, whose constructor arguments and window
  // operations reach it through this.
  FakeWindow window;
  app::PermissionSet permissions;
  Dispatcher dispatcher;
};

// For each movement the live window acts at once, with nothing queued; the closed one fails with
// the closed-window message and does nothing.
TEST_F(WindowOperations, ALiveWindowActsAndAClosedOneSaysSo) {
  const struct {
    const char* op;
    const char* action;  // what the window did, at once
  } cases[] = {
      {"window:show", "show"},
      {"window:minimize", "minimize"},
      {"window:maximize", "maximize"},
      {"window:unmaximize", "unmaximize"},
      {"window:toggle-maximize", "toggle-maximize"},
      {"window:start-dragging", "start-dragging"},
  };
  for (const auto& c : cases) {
    window.alive = true;
    window.done.clear();
    auto answer = call(c.op);
    ASSERT_TRUE(answer) << c.op;
    EXPECT_TRUE(answer->ok) << c.op << ": " << answer->error;
    EXPECT_EQ(window.done, std::vector<std::string>{c.action}) << c.op;

    window.alive = false;
    window.done.clear();
    answer = call(c.op);
    ASSERT_TRUE(answer) << c.op;
    EXPECT_FALSE(answer->ok) << c.op;
    EXPECT_EQ(answer->error, "窗口已关闭") << c.op;
    EXPECT_TRUE(window.done.empty()) << c.op;
  }
}

TEST_F(WindowOperations, CloseAndDestroyAnswerBeforeTheyAct) {
  for (const auto& [op, action] :
       {std::pair{"window:close", "request-close"}, std::pair{"window:destroy", "destroy"}}) {
    window.alive = true;
    window.done.clear();
    const auto answer = call(op);
    ASSERT_TRUE(answer) << op;
    EXPECT_TRUE(answer->ok) << op;
    // The page has its answer while the window is still there.
    EXPECT_TRUE(window.done.empty()) << op;
    // Only running the queue performs the close request or the destruction, after the page already
    // has its ok.
    run_queued();
    EXPECT_EQ(window.done, std::vector<std::string>{action}) << op;
  }
  // A close queued while the window goes away asks nobody.
  window.done.clear();
  // The close is answered and queued while the window lives; it dies before the queue runs, so the
  // queued task must check alive again, and it does nothing.
  ASSERT_TRUE(call("window:close"));
  window.alive = false;
  run_queued();
  EXPECT_TRUE(window.done.empty());
}

TEST_F(WindowOperations, QueriesOfAClosedWindowAnswerNothingIsThere) {
  const struct {
    const char* op;
    bool alive;
    json value;
  } cases[] = {
      {"window:is-maximized", true, true}, {"window:is-maximized", false, false}, {"window:is-visible", true, true},
      {"window:is-visible", false, false}, {"window:title", true, "KOVRA"},       {"window:title", false, ""},
  };
  // With maximized set, a live window answers true, which tells it apart from the false a closed
  // one gives; queries on a closed window still answer ok, with false or an empty title.
  window.maximized = true;
  for (const auto& c : cases) {
    window.alive = c.alive;
    const auto answer = call(c.op);
    ASSERT_TRUE(answer) << c.op;
    EXPECT_TRUE(answer->ok) << c.op;
    EXPECT_EQ(answer->value, c.value) << c.op << (c.alive ? " alive" : " closed");
  }
}

}  // namespace
}  // namespace kovra::bridge
