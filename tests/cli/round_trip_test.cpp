// Whatever read --save writes, program --from accepts and programs back bit
// for bit: every configuration a chip can hold (bits 0 to 6, on either
// part) and every trim code, from one simulated chip to another.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "chip/kit.h"
#include "chip/settings_file.h"
#include "session/step_runner.h"
#include "link/clock.h"
#include "sim/sim_kit.h"

namespace quillon::test {
namespace {

struct Chip {
  explicit Chip(const SimKitOptions& options) : sim(options, clock), kit(sim, clock) { opened = kit.Open().Succeeded(); }
  ~Chip() { kit.Close(); }
  ManualClock clock;
  SimKit sim;
  Kit kit;
  bool opened = false;
};

class SettingsRoundTrip : public ::testing::Test {
 protected:
  void TearDown() override { std::remove(path_.c_str()); }

  // Reads `from` into a settings file and programs that file into a chip
  // that holds something else; what the second chip then holds.
  struct Held {
    int config = -1;    // bits 0 to 6
    int trimCode = -1;
  };
  Held CopyThroughAFile(const SimKitOptions& from) {
    Chip source(from);
    EXPECT_TRUE(source.opened);
    StepRunner reader(source.kit);
    ReadStep read;
    read.savePath = path_;
    const StepResult saved = reader.Run(read);
    EXPECT_FALSE(saved.Failed()) << saved.failure.text;

    const SettingsParse loaded = LoadSettingsFile(path_);
    EXPECT_TRUE(loaded.settings) << loaded.error;
    if (!loaded.settings) return {};
    SimKitOptions other = from;
    other.config = static_cast<std::uint8_t>(~from.config & 0x7F);
    other.trim = static_cast<std::uint8_t>(~from.trim);
    Chip target(other);
    ProgramStep program;
    program.fromPath = path_;
    program.from = loaded.settings;
    StepRunner writer(target.kit);
    const StepResult programmed = writer.Run(program);
    EXPECT_FALSE(programmed.Failed()) << programmed.failure.text;
    EXPECT_EQ(programmed.verified, true);
    return {target.sim.Config() & 0x7F, target.sim.Trim()};  // bit 7: the part
  }

  std::string path_ = (std::filesystem::temp_directory_path() /
                       ("quillon-round-trip-" +
                        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".json"))
                          .string();
};

TEST_F(SettingsRoundTrip, EveryConfigurationOfEitherPart) {
  for (const bool internalCap : {false, true}) {
    for (int config = 0; config < 128; ++config) {
      SimKitOptions chip;
      chip.internalCap = internalCap;
      chip.config = static_cast<std::uint8_t>(config);
      chip.trim = 200;
      const Held held = CopyThroughAFile(chip);
      EXPECT_EQ(held.config, config) << (internalCap ? "ZT7410C " : "ZT7410 ") << config;
      if (internalCap) {
        EXPECT_EQ(held.trimCode, 200) << config;
      }
    }
  }
}

TEST_F(SettingsRoundTrip, EveryTrimCode) {
  for (int code = 0; code < 256; ++code) {
    SimKitOptions chip;
    chip.config = 0x2D;
    chip.trim = static_cast<std::uint8_t>(code);
    const Held held = CopyThroughAFile(chip);
    EXPECT_EQ(held.trimCode, code);
    EXPECT_EQ(held.config, 0x2D) << code;
  }
}

// A blank chip reads all ones, and is restored from its own backup.
TEST_F(SettingsRoundTrip, ABlankChip) {
  SimKitOptions blank;
  blank.config = 0x7F;
  blank.trim = 0xFF;
  const Held held = CopyThroughAFile(blank);
  EXPECT_EQ(held.config, 0x7F);
  EXPECT_EQ(held.trimCode, 0xFF);
}

}  // namespace
}  // namespace quillon::test
