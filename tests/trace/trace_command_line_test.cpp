// --trace FILE on the panel's command line: parsed, wrapped around whichever
// driver is chosen, and refused with exit code 2 before any window when the
// file cannot be written.

#include <gtest/gtest.h>
#ifdef QUILLON_PANEL_PROGRAM
#include <sys/wait.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "chip/kit.h"
#include "link/printable_text.h"
#include "options/make_driver.h"
#include "panel/command_line.h"
#include "tests/trace/trace_steps.h"
#include "tests/trace/vcd_reader.h"

namespace quillon {
namespace {

using test::ParseVcd;
using test::ReadWholeFile;
using test::TempTracePath;

TEST(TraceOption, TakesAFileInBothSpellingsWithAnyDriver) {
  struct Case {
    std::vector<std::string> args;
    std::string path;
  };
  const Case cases[] = {
      {{}, ""},
      {{"--trace", "bus.vcd"}, "bus.vcd"},
      {{"--trace=/tmp/a b.vcd", "--driver", "sim"}, "/tmp/a b.vcd"},
      {{"--driver=d2xx", "--trace", "-"}, "-"},
  };
  for (const Case& c : cases) {
    const ParseResult r = ParseCommandLine(c.args);
    ASSERT_EQ(r.action, ParseResult::Action::Run) << r.error;
    EXPECT_EQ(r.options.tracePath, c.path);
  }
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--trace"}, {"--trace="}}) {
    const ParseResult r = ParseCommandLine(bad);
    EXPECT_EQ(r.action, ParseResult::Action::Error);
    EXPECT_NE(r.error.find("--trace"), std::string::npos) << r.error;
  }
  EXPECT_NE(UsageText("quillon").find("--trace FILE"), std::string::npos);
}

TEST(TraceOption, WrapsTheChosenDriverAndRecordsItsCalls) {
  const std::string path = TempTracePath();
  KitOptions options;
  options.driver = "sim";
  options.tracePath = path;
  ManualClock clock;
  {
    MadeDriver choice = MakeDriver(options, clock);
    ASSERT_TRUE(choice.driver) << choice.error;
    EXPECT_EQ(choice.driver->Name(), "sim");
    Kit session(std::move(choice.driver), clock);
    ASSERT_TRUE(session.Open().Succeeded());
  }
  const test::VcdFile file = ParseVcd(ReadWholeFile(path));
  std::remove(path.c_str());
  ASSERT_EQ(file.error, "");
  EXPECT_EQ(file.ChangeCount("write"), 8);
  EXPECT_EQ(file.ChangeCount("bitmode"), 5);
}

TEST(TraceOption, AnUnwritableFileIsAnErrorBeforeTheDriverIsUsed) {
  KitOptions options;
  options.driver = "sim";
  options.tracePath = "/nonexistent-quillon/bus.vcd";
  ManualClock clock;
  const MadeDriver choice = MakeDriver(options, clock);
  EXPECT_FALSE(choice.driver);
  EXPECT_EQ(ShownText(choice.error), "Cannot write the trace file \"/nonexistent-quillon/bus.vcd\": No such file or directory");
}

#ifdef QUILLON_PANEL_PROGRAM
TEST(TraceOption, ThePanelStopsWithExitCode2BeforeAnyWindow) {
  // No display at all: had the panel got as far as a window, Qt would
  // have ended it another way.
  const std::string errors = TempTracePath(".stderr");
  const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM '" +
                              std::string(QUILLON_PANEL_PROGRAM) +
                              "' --driver sim --trace /nonexistent-quillon/bus.vcd 2>'" + errors + "'";
  const int status = std::system(command.c_str());
  const std::string text = ReadWholeFile(errors);
  std::remove(errors.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << text;
  EXPECT_EQ(WEXITSTATUS(status), 2) << text;
  EXPECT_NE(text.find("Cannot write the trace file \"/nonexistent-quillon/bus.vcd\": No such file or directory"),
            std::string::npos)
      << text;
}
#endif

}  // namespace
}  // namespace quillon
