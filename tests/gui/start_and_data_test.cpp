// Start-up's choice of the first windows.
#include <gtest/gtest.h>

#include "frontend/app/start_windows.hpp"

namespace vk::fe {
namespace {

TEST(StartWindows, AutoloadOfTheLastWorkspace) {
  struct Case {
    int autoload;
    const char* path;
    bool exists;
    bool panes, message;
    const char* open;
    bool stop;
  } cases[] = {
      {0, "/w/a.vkw", true, false, false, "", false},
      {1, "", false, true, true, "", false},                 // message, then on to the welcome
      {1, "/w/a.vkw", true, true, false, "/w/a.vkw", true},  // opened: nothing else
      {1, "/w/gone.vkw", false, true, false, "", false},     // missing: no message
      {2, "/w/a.vkw", true, false, false, "", true},         // other values: no windows
      {1, "/w/Demo.VKW", true, false, false, "", false},     // never the demonstration's
      {2, "/x/demo.vkw", true, false, false, "", false},
  };
  for (const auto& c : cases) {
    const AutoloadPlan p = PlanAutoload(c.autoload, c.path, c.exists);
    const QString what = QString("%1 %2").arg(c.autoload).arg(c.path);
    EXPECT_EQ(p.show_panes, c.panes) << what.toStdString();
    EXPECT_EQ(p.missing_message, c.message) << what.toStdString();
    EXPECT_EQ(p.open, QString(c.open)) << what.toStdString();
    EXPECT_EQ(p.stop, c.stop) << what.toStdString();
  }
}

TEST(StartWindows, WelcomeConsoleOrScript) {
  using O = StartOutcome;
  using W = FirstWindows;
  struct Case {
    O outcome;
    bool shown, taken, install;
    int window_mode;
    W expected;
  } cases[] = {
      {O::None, false, false, false, 0, W::Welcome},
      {O::None, true, true, false, 0, W::Nothing},  // the user started from the welcome
      {O::None, true, false, false, 0, W::ScriptAndOutput},
      {O::None, true, false, false, 1, W::Console},
      {O::None, true, false, true, 1, W::ScriptAndOutput},  // $install never opens the console
      {O::Document, false, false, false, 1, W::Nothing},    // a file given: no default windows
      {O::Workspace, false, false, false, 0, W::Nothing},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PlanFirstWindows(c.outcome, c.shown, c.taken, c.install, c.window_mode), c.expected)
        << int(c.outcome) << c.shown << c.taken << c.install << c.window_mode;
  // The demonstration: first start only, not after $install or inside a demonstration.
  EXPECT_TRUE(RunsFirstDemo(0, 1, false, true));
  EXPECT_FALSE(RunsFirstDemo(1, 1, false, true));
  EXPECT_FALSE(RunsFirstDemo(0, 1, true, true));
  EXPECT_FALSE(RunsFirstDemo(0, 5, false, true));
  EXPECT_FALSE(RunsFirstDemo(0, 1, false, false));
}

}  // namespace
}  // namespace vk::fe
