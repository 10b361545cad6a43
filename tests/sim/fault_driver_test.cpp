// Faults in front of a recording driver: which calls fail, what they
// return, and that failing calls never reach the driver behind.

#include "sim/fault_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/recording_driver.h"

namespace quillon::test {
namespace {

// Puts a FaultDriver with the given plan in front of a RecordingDriver. The tests call through e
// as a program would, then compare the status returned with what inner recorded: a call that
// failed by plan is missing there.
struct Faulted {
  // Members are initialised in the order declared, so inner must stay before driver, which wraps
  // it, and driver before e, which comes from its Load().
  RecordingDriver inner;
  FaultDriver driver;
  EntryPoints e;
  // Stays null unless a test opens the device; the recording driver accepts calls with a null
  // handle.
  FT_HANDLE h = nullptr;

  explicit Faulted(FaultPlan plan) : driver(inner, plan), e(driver.Load().entries) {}

  // Sends 0x42 so that a test can find this byte again in the recorded call.
  FT_STATUS Write() {
    std::uint8_t byte = 0x42;
    DWORD written = 9;
    return e.FT_Write(h, &byte, 1, &written);
  }
  FT_STATUS BitMode() { return e.FT_SetBitMode(h, 0xF7, 0xFF); }
  FT_STATUS PinRead() {
    UCHAR pins = 0;
    return e.FT_GetBitMode(h, &pins);
  }
  // Which of n calls failed, as a string of '.' and 'x'.
  template <typename Call>
  std::string Pattern(int n, Call call) {
    std::string s;
    for (int i = 0; i < n; ++i) s += call() == FT_OK ? '.' : 'x';
    return s;
  }
};

TEST(FaultDriver, EmptyPlanPassesEverythingThrough) {
  Faulted f({});
  EXPECT_EQ(f.driver.Name(), "recording+faults");
  ASSERT_EQ(f.e.FT_Open(0, &f.h), FT_OK);
  EXPECT_NE(f.h, nullptr);
  // A failure of the inner driver itself, at its first purge. It must come back unchanged and not
  // count as injected, hence the 0 from Injected() and LastError() below.
  f.inner.failAt["FT_Purge"][1] = FT_OTHER_ERROR;
  EXPECT_EQ(f.e.FT_Purge(f.h, FT_PURGE_RX), FT_OTHER_ERROR);
  EXPECT_EQ(f.Pattern(20, [&] { return f.Write(); }), std::string(20, '.'));
  EXPECT_EQ(f.Pattern(20, [&] { return f.BitMode(); }), std::string(20, '.'));
  f.inner.pins = 0x5A;
  UCHAR pins = 0;
  EXPECT_EQ(f.e.FT_GetBitMode(f.h, &pins), FT_OK);
  EXPECT_EQ(pins, 0x5A);
  EXPECT_EQ(f.e.FT_Read(f.h, nullptr, 0, nullptr), FT_OK);
  EXPECT_EQ(f.e.FT_OpenEx(nullptr, 0, nullptr), FT_OK);
  EXPECT_EQ(f.e.FT_ListDevices(nullptr, nullptr, 0), FT_OK);
  EXPECT_EQ(f.e.FT_ResetDevice(f.h), FT_OK);
  EXPECT_EQ(f.e.FT_Close(f.h), FT_OK);
  // One open, one purge, 20 writes, 20 bit-mode calls, one pin read and the five calls after it:
  // 48.
  EXPECT_EQ(f.inner.calls.size(), 48u);
  EXPECT_EQ(f.inner.calls[1].name, "FT_Purge");
  EXPECT_EQ(f.inner.calls[2].a, 0x42u);
  EXPECT_EQ(f.driver.Faults().Injected(), 0);
  EXPECT_EQ(f.driver.LastError().code, 0);
}

TEST(FaultDriver, FailingWritePullsTheBoardOut) {
  // unplugOnWriteFailure is left at its default, which turns one failed write into a lasting loss
  // of the board.
  Faulted f({.status = FT_DEVICE_NOT_FOUND, .writes = {.at = 3}});
  EXPECT_EQ(f.Pattern(2, [&] { return f.Write(); }), "..");
  std::uint8_t byte = 1;
  // Starts nonzero so that the 0 expected below shows the failing write sets the count itself.
  DWORD written = 5;
  EXPECT_EQ(f.e.FT_Write(f.h, &byte, 1, &written), FT_DEVICE_NOT_FOUND);
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(f.driver.Faults().Unplugged());
  // From now on nothing gets through.
  EXPECT_EQ(f.Write(), FT_DEVICE_NOT_FOUND);
  EXPECT_EQ(f.BitMode(), FT_DEVICE_NOT_FOUND);
  EXPECT_EQ(f.PinRead(), FT_DEVICE_NOT_FOUND);
  EXPECT_EQ(f.e.FT_Purge(f.h, FT_PURGE_RX), FT_DEVICE_NOT_FOUND);
  EXPECT_EQ(f.inner.Count("FT_Write"), 2);
  // Only the two good writes got through; neither the failed write nor any later call of another
  // kind was recorded.
  EXPECT_EQ(f.inner.calls.size(), 2u);
  EXPECT_EQ(f.driver.LastError().code, static_cast<int>(FT_DEVICE_NOT_FOUND));
  // LastError() describes the latest failed call, here the purge, not the write that began it.
  EXPECT_NE(f.driver.LastError().text.find("FT_Purge"), std::string::npos);
}

TEST(FaultDriver, FailingWriteCanStayAlone) {
  Faulted f({.writes = {.at = 2}, .unplugOnWriteFailure = false});
  EXPECT_EQ(f.Pattern(5, [&] { return f.Write(); }), ".x...");
  // Five calls less the one failed by plan; the count goes on past it, so calls 3 to 5 succeed.
  EXPECT_EQ(f.inner.Count("FT_Write"), 4);
}

TEST(FaultDriver, BitModeFailuresByCountAlwaysOrChance) {
  {
    Faulted f({.bitModes = {.at = 4}});
    EXPECT_EQ(f.Pattern(6, [&] { return f.BitMode(); }), "...x..");
    EXPECT_EQ(f.inner.Count("FT_SetBitMode"), 5);
  }
  {
    Faulted f({.bitModes = {.always = true}});
    EXPECT_EQ(f.Pattern(4, [&] { return f.BitMode(); }), "xxxx");
    EXPECT_EQ(f.Pattern(3, [&] { return f.Write(); }), "...") << "other entry points go on";
  }
  {
    // The same seed fails the same calls; another seed others; the share
    // of failures is near the chance asked for.
    auto pattern = [](std::uint64_t seed) {
      // A new driver for each pattern starts the random sequence afresh, which makes two runs with
      // one seed comparable.
      Faulted f({.seed = seed, .bitModes = {.probability = 0.25}});
      return f.Pattern(2000, [&] { return f.BitMode(); });
    };
    const std::string a = pattern(7);
    EXPECT_EQ(a, pattern(7));
    EXPECT_NE(a, pattern(8));
    const auto failures = std::count(a.begin(), a.end(), 'x');
    // A chance of 0.25 over 2000 calls gives about 500 failures; the limits leave 100 either way,
    // and the fixed seed keeps the result repeatable.
    EXPECT_GT(failures, 400);
    EXPECT_LT(failures, 600);
  }
}

TEST(FaultDriver, ChanceFailuresDoNotDependOnOtherEntryPoints) {
  Faulted quiet({.seed = 3, .pinReads = {.probability = 0.5}});
  Faulted busy({.seed = 3, .pinReads = {.probability = 0.5}});
  std::string a, b;
  for (int i = 0; i < 50; ++i) {
    a += quiet.PinRead() == FT_OK ? '.' : 'x';
    // The extra calls come before each pin read, so if they used up or shifted its random draws, b
    // would drift from a.
    busy.Write();
    busy.BitMode();
    b += busy.PinRead() == FT_OK ? '.' : 'x';
  }
  EXPECT_EQ(a, b);
}

TEST(FaultDriver, FailingOpenLeavesTheHandleAlone) {
  Faulted f({.status = FT_DEVICE_NOT_OPENED, .failOpen = true});
  FT_HANDLE handle = nullptr;
  EXPECT_EQ(f.e.FT_Open(0, &handle), FT_DEVICE_NOT_OPENED);
  EXPECT_EQ(handle, nullptr);
  // The open is refused before the inner driver sees it, so nothing there needs closing.
  EXPECT_EQ(f.inner.Count("FT_Open"), 0);
}

TEST(FaultDriver, PinReadFailsAtItsCall) {
  Faulted f({.pinReads = {.at = 2}});
  EXPECT_EQ(f.Pattern(3, [&] { return f.PinRead(); }), ".x.");
  EXPECT_EQ(f.inner.Count("FT_GetBitMode"), 2);
}

TEST(FaultDriver, KeepsWhatTheInnerDriverLacks) {
  RecordingDriver inner;
  inner.missing = {"FT_Read", "FT_GetBitMode"};
  // The plan fails every pin read, yet the entry must stay empty: a fault does not stand in for a
  // function the inner driver lacks.
  FaultDriver driver(inner, {.pinReads = {.always = true}});
  const LoadOutcome outcome = driver.Load();
  EXPECT_FALSE(outcome.entries.FT_Read);
  EXPECT_FALSE(outcome.entries.FT_GetBitMode);
  EXPECT_TRUE(outcome.entries.FT_Write);

  RecordingDriver refusing;
  refusing.loadFails = true;
  FaultDriver wrapped(refusing, {});
  const LoadOutcome failed = wrapped.Load();
  // A failed load passes through with its null library and its message unaltered.
  EXPECT_EQ(failed.library, nullptr);
  EXPECT_EQ(failed.failureMessage, "recording driver: load refused");
}

}  // namespace
}  // namespace quillon::test
