// The simulated board: handle, bit-bang mode, direction mask, line
// polarities and the pin read, through the entry points it hands out.

#include "sim/sim_kit.h"

#include <gtest/gtest.h>

#include "chip/config_register.h"
#include "chip/kit.h"
#include "link/d2xx_binding.h"
#include "link/pin_driver.h"

namespace quillon::test {
namespace {

struct Board : ::testing::Test {
  ManualClock clock;
  SimKit kit{SimKitOptions{}, clock};
  EntryPoints e = kit.Load().entries;
  FT_HANDLE h = nullptr;

  void SetUp() override { ASSERT_EQ(e.FT_Open(0, &h), FT_OK); }
  FT_STATUS Put(std::uint8_t byte) {
    DWORD written = 0;
    return e.FT_Write(h, &byte, 1, &written);
  }
  std::uint8_t Pins() {
    UCHAR pins = 0;
    EXPECT_EQ(e.FT_GetBitMode(h, &pins), FT_OK);
    return pins;
  }
};

TEST_F(Board, OffersAllTenEntryPointsUnderItsName) {
  LoadOutcome outcome = kit.Load();
  EXPECT_NE(outcome.library, nullptr);
  EXPECT_EQ(kit.Name(), "sim");
  const EntryPoints& x = outcome.entries;
  EXPECT_TRUE(x.FT_Write && x.FT_Read && x.FT_Open && x.FT_OpenEx && x.FT_ListDevices && x.FT_Close &&
              x.FT_ResetDevice && x.FT_Purge && x.FT_SetBitMode && x.FT_GetBitMode);
}

TEST_F(Board, OnlyDeviceZerosHandleWorks) {
  EXPECT_NE(h, nullptr);
  FT_HANDLE other = nullptr;
  EXPECT_EQ(e.FT_Open(1, &other), FT_DEVICE_NOT_FOUND);
  EXPECT_EQ(other, nullptr);
  EXPECT_NE(e.FT_Open(0, &other), FT_OK) << "already open";

  UCHAR pins = 0;
  std::uint8_t byte = 0;
  DWORD written = 7;
  for (FT_HANDLE bad : {static_cast<FT_HANDLE>(nullptr), static_cast<FT_HANDLE>(&pins)}) {
    EXPECT_EQ(e.FT_Write(bad, &byte, 1, &written), FT_INVALID_HANDLE);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(e.FT_SetBitMode(bad, 0xF7, 0xFF), FT_INVALID_HANDLE);
    EXPECT_EQ(e.FT_GetBitMode(bad, &pins), FT_INVALID_HANDLE);
    EXPECT_EQ(e.FT_Purge(bad, FT_PURGE_RX), FT_INVALID_HANDLE);
    EXPECT_EQ(e.FT_Close(bad), FT_INVALID_HANDLE);
  }
  EXPECT_EQ(kit.Counts().writes, 0);
  EXPECT_EQ(kit.LastError().code, static_cast<int>(FT_INVALID_HANDLE));

  EXPECT_EQ(e.FT_Close(h), FT_OK);
  EXPECT_EQ(Put(0x02), FT_INVALID_HANDLE);
  EXPECT_EQ(e.FT_Open(0, &other), FT_OK);
  EXPECT_EQ(other, h);
}

TEST_F(Board, BytesBeforeBitBangModeNeverReachTheLines) {
  EXPECT_EQ(Put(0x02), FT_OK);  // supply on, but the lines are not driven yet
  EXPECT_FALSE(kit.BitBang());
  EXPECT_FALSE(kit.Powered());
  EXPECT_EQ(e.FT_SetBitMode(h, kIdleDirectionMask, kBitBangMode), FT_OK);
  EXPECT_FALSE(kit.Powered()) << "the early byte was not latched";
  EXPECT_EQ(Put(0x02), FT_OK);
  EXPECT_TRUE(kit.Powered());
  // Mode 0 leaves bit-bang mode: nothing drives the lines any more.
  EXPECT_EQ(e.FT_SetBitMode(h, kIdleDirectionMask, 0x00), FT_OK);
  EXPECT_FALSE(kit.Powered());
}

TEST_F(Board, LinesFollowTheirBitsWithTheBoardsPolarity) {
  ASSERT_EQ(e.FT_SetBitMode(h, kIdleDirectionMask, kBitBangMode), FT_OK);
  struct Case {
    std::uint8_t byte;
    int supply, trig, reset, enable;
  };
  const Case cases[] = {
      {0x00, 0, 1, 1, 1}, {BitOf(BusLine::Power), 1, 1, 1, 1}, {BitOf(BusLine::TrigB), 0, 0, 1, 1},
      {BitOf(BusLine::ResetB), 0, 1, 0, 1}, {BitOf(BusLine::Enable), 0, 1, 1, 0}, {0xB6, 1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.byte));
    ASSERT_EQ(Put(c.byte), FT_OK);
    EXPECT_EQ(kit.Latch(), c.byte);
    EXPECT_EQ(kit.Powered() ? 1 : 0, c.supply);
    EXPECT_EQ(kit.TrigLevel(), c.trig);
    EXPECT_EQ(kit.ResetLevel(), c.reset);
    EXPECT_EQ(kit.EnableLevel(), c.enable);
  }
}

TEST_F(Board, PinReadGivesTheLatchOnOutputsAndTheChipOnD3) {
  ASSERT_EQ(e.FT_SetBitMode(h, kIdleDirectionMask, kBitBangMode), FT_OK);
  ASSERT_EQ(Put(0xFF), FT_OK);
  // D3 is an input: the chip shows sense level 0, which the board inverts.
  EXPECT_EQ(Pins(), 0xFF);
  ASSERT_EQ(Put(0x82), FT_OK);
  EXPECT_EQ(Pins(), 0x8A);
  // A line made an input is no longer driven.
  ASSERT_EQ(e.FT_SetBitMode(h, 0x75, kBitBangMode), FT_OK);
  EXPECT_EQ(Pins(), 0x08);
  EXPECT_FALSE(kit.Powered());
  EXPECT_EQ(kit.DirectionMask(), 0x75);
  EXPECT_EQ(kit.Counts().pinReads, 3);
}

TEST_F(Board, MultiByteWritesReachTheLinesInTurn) {
  ASSERT_EQ(e.FT_SetBitMode(h, kIdleDirectionMask, kBitBangMode), FT_OK);
  std::uint8_t bytes[] = {0x02, 0x06, 0x02};
  DWORD written = 0;
  ASSERT_EQ(e.FT_Write(h, bytes, 3, &written), FT_OK);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(kit.Latch(), 0x02);
  EXPECT_EQ(kit.Counts().writes, 1);
  EXPECT_EQ(kit.Counts().bytes, 3);
}

TEST(SimKit, ParsesThePartNames) {
  struct Case {
    const char* text;
    bool ok;
    ChipPart part;
  };
  const Case cases[] = {
      {"ZT7410", true, ChipPart::ZT7410}, {"ZT7410C", true, ChipPart::ZT7410C},
      {"zt7410c", true, ChipPart::ZT7410C}, {"ZT741", false, ChipPart::ZT7410C},
      {"ZT7410CX", false, ChipPart::ZT7410C}, {"", false, ChipPart::ZT7410C},
  };
  for (const auto& c : cases) {
    const std::optional<ChipPart> part = ParseChipPart(c.text);
    EXPECT_EQ(part.has_value(), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(*part, c.part) << c.text;
    }
  }
  EXPECT_EQ(NameOf(ChipPart::ZT7410), "ZT7410");
  EXPECT_EQ(NameOf(ChipPart::ZT7410C), "ZT7410C");
}

TEST(SimKit, StartsTheWayThePanelStartsABoard) {
  ManualClock clock;
  SimKit kit({.internalCap = false, .config = 0x9B, .trim = 3}, clock);
  Kit session(kit, clock);
  const Outcome<> open = session.Open();
  EXPECT_EQ(open.result, Result::Done);
  EXPECT_TRUE(open.notices.Empty());
  EXPECT_TRUE(kit.BitBang());
  EXPECT_EQ(kit.DirectionMask(), 0xF7);
  EXPECT_FALSE(kit.Powered());
  EXPECT_EQ(kit.Counts().writes, 8);
  EXPECT_EQ(kit.Counts().bitModes, 5);
  const Outcome<> power = session.Chip().SetPower(1);
  EXPECT_EQ(power.result, Result::Done);
  EXPECT_TRUE(power.notices.Empty());
  EXPECT_TRUE(kit.Powered());
  EXPECT_EQ(kit.Config(), 0x1B);
  EXPECT_EQ(kit.Trim(), 3);
  EXPECT_EQ(clock.NowMicros(), 50'000) << "only the link reset's sleep moved time";
}

TEST(SimKit, BoardFaultsFromTheOptions) {
  ManualClock clock;
  SimKit kit({.faults = {.failOpen = true}}, clock);
  Kit session(kit, clock);
  ASSERT_EQ(session.Bind().result, Result::Done);
  const Outcome<FT_STATUS> open = session.OpenDevice();
  EXPECT_EQ(open.result, Result::NotOpened);
  EXPECT_EQ(open.value, FT_IO_ERROR);
  EXPECT_EQ(session.Binding().DeviceHandle(), nullptr);
  ASSERT_NE(kit.Faults(), nullptr);
  EXPECT_EQ(kit.Faults()->Injected(), 1);
  EXPECT_EQ(kit.Counts().opens, 0);
  EXPECT_NE(kit.LastError().text.find("FT_Open"), std::string::npos);

  // The kit says why, in the open failure's detail.
  ASSERT_EQ(open.notices.List().size(), 1u);
  const Message& failure = open.notices.List()[0].message;
  EXPECT_EQ(failure.text, "Error: Could not open a device");
  EXPECT_NE(failure.detail.find("FT_Open"), std::string::npos) << failure.detail;

  // Without an open device the first write of the link start fails, and
  // the link ends.
  const Outcome<> start = session.StartLink();
  EXPECT_EQ(start.result, Result::LinkFailed);
  ASSERT_TRUE(start.linkFailure.has_value());
  EXPECT_EQ(start.linkFailure->message, "Error writing data to target.");
}

}  // namespace
}  // namespace quillon::test
