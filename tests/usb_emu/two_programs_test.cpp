// Two programs on one kit: a quillonctl process holds the kit (program,
// then run until Ctrl+C) while the panel opens it in this process, through
// libftdi on the USB emulation or through the fake D2XX library, both
// shared between processes through a folder. The panel says "Error: Could
// not open a device" with the kit in use as its detail, its first write
// fails and it ends, with nothing of its own on the bus; the first program
// ends normally with its work intact.

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "link/clock.h"
#include "link/d2xx_library_driver.h"
#include "link/libftdi_driver.h"
#include "panel/quillon_panel.h"
#include "tests/cli/run_program.h"
#include "tests/panel/recording_host.h"
#include "tests/usb_emu/emu_bus.h"

namespace quillon::test {
namespace {

namespace fs = std::filesystem;

constexpr int kGuardSeconds = 60;

struct TwoProgramsCase {
  const char* name;
  const char* driver;
};

void PrintTo(const TwoProgramsCase& c, std::ostream* os) { *os << c.name; }

class TwoPrograms : public ::testing::TestWithParam<TwoProgramsCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(EmuBus::Loaded()) << "run with the emulation's folder first in LD_LIBRARY_PATH";
    share_ = fs::temp_directory_path() / ("quillon-two-programs-" + std::to_string(::getpid()));
    fs::create_directories(share_);
    EmuBus::Plug({{"KITS", "EMU001:ZT7410C"}, {"SHARE_DIR", share_.string()}});
    ::setenv("QUILLON_FAKE_D2XX_SHARE_DIR", share_.string().c_str(), 1);
    // The quillonctl started finds the fake D2XX library by its name.
    const char* path = std::getenv("LD_LIBRARY_PATH");
    libraryPath_ = path != nullptr ? path : "";
    ::setenv("LD_LIBRARY_PATH", (std::string(FAKE_D2XX_KIT_DIR) + ":" + libraryPath_).c_str(), 1);
  }
  void TearDown() override {
    EmuBus::Plug();
    ::unsetenv("QUILLON_FAKE_D2XX_SHARE_DIR");
    ::setenv("LD_LIBRARY_PATH", libraryPath_.c_str(), 1);
    fs::remove_all(share_);
  }

  // The panel's driver, in this process.
  static std::unique_ptr<Driver> PanelDriver(const std::string& name) {
    if (name == "libftdi") return MakeLibftdiDriver();
    return std::make_unique<D2xxLibraryDriver>(std::string(FAKE_D2XX_KIT_DIR) + "/libftd2xx.so");
  }

  fs::path share_;
  std::string libraryPath_;
};

TEST_P(TwoPrograms, ThePanelAsTheSecondFindsTheKitInUse) {
  const std::string driverName = GetParam().driver;
  Surroundings around;
  around.stdoutPipe = true;
  StartedProgram first(QUILLONCTL, {"--driver", driverName, "program", "--counter", "1K", "run"}, around);
  EXPECT_EQ(first.ReadLine(),
            "program: part=ZT7410C counter=1K mode=astable power=micro trip=standard config=0x03 verified=yes");
  EXPECT_EQ(first.ReadLine(), "run: the kit runs until Ctrl+C: supply on, Reset-B high, Trig-B high");

  RecordingHost window;
  ManualClock clock;
  const std::unique_ptr<Driver> driver = PanelDriver(driverName);
  int exitCode = -1;
  {
    QuillonPanel panel(window, *driver, clock);
    try {
      panel.OnInitDialog();
    } catch (const ProcessEnded& ended) {
      exitCode = ended.exitCode;
    }
  }
  EXPECT_EQ(exitCode, 1) << "the panel ends after its first write failed";
  ASSERT_EQ(window.messages.size(), 2u);
  EXPECT_EQ(window.messages[0].text, "Error: Could not open a device");
  EXPECT_EQ(window.messages[0].detail.rfind(
                "The kit is in use by another program: another Quillon panel, quillonctl run or script has it open.\n"
                "Wait until that program ends, or close it, and try again; or choose another kit.\n\n",
                0),
            0u)
      << window.messages[0].detail;
  EXPECT_EQ(window.messages[1].text, "Error writing data to target.") << "its first write found no kit open";
  if (driverName == "libftdi") {
    EXPECT_EQ(EmuBus::Writes("EMU001"), 0) << "no bus write of its own";
  }

  first.Signal(SIGINT);
  const ProgramRun run = first.Wait(kGuardSeconds);
  EXPECT_FALSE(run.guardHit);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(UsbEmulation, TwoPrograms,
                         ::testing::Values(TwoProgramsCase{"Libftdi", "libftdi"}, TwoProgramsCase{"D2xx", "d2xx"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quillon::test
