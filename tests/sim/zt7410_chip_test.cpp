// The chip model on its own: pin levels in, sense level out.

#include "sim/zt7410_chip.h"

#include <gtest/gtest.h>

namespace quillon {
namespace {

// Drives the chip's pins one change at a time, 10 us apart.
struct Hand {
  Zt7410Chip chip;
  ChipLevels pins{.supply = 1};
  std::int64_t now = 0;

  explicit Hand(ChipOptions options = {}) : chip(options) { chip.Drive(pins, now); }

  void Set(int ChipLevels::*line, int level, std::int64_t after = 10) {
    pins.*line = level;
    now += after;
    chip.Drive(pins, now);
  }
  void Open() {
    Set(&ChipLevels::enable, 1);
    Set(&ChipLevels::trig, 0);
    Set(&ChipLevels::reset, 1);
    Set(&ChipLevels::enable, 0);
  }
  void Close() { Set(&ChipLevels::enable, 1); }
  void Bit(int level) {
    Set(&ChipLevels::reset, level);
    Set(&ChipLevels::trig, 0);
    Set(&ChipLevels::trig, 1);
  }
  void Header(int opcode, int address) {
    for (int i = 0; i < 4; ++i) Bit((opcode >> i) & 1);
    for (int i = 0; i < 4; ++i) Bit((address >> i) & 1);
  }
  // A whole read access; the byte from the sense levels, sampled while
  // Trig-B is low.
  int Read(int address) {
    Open();
    Header(1, address);
    int value = 0;
    for (int i = 0; i < 8; ++i) {
      Set(&ChipLevels::trig, 0);
      value |= chip.SenseLevel() << i;
      Set(&ChipLevels::trig, 1);
      EXPECT_EQ(chip.SenseLevel(), 0) << "sense shown only while Trig-B is low";
    }
    Close();
    return value;
  }
  // Header and data bits of a write access, up to the programming pulse.
  void WriteBits(int address, int data) {
    Open();
    Header(2, address);
    for (int i = 0; i < 8; ++i) Bit((data >> i) & 1);
  }
  void Pulse(std::int64_t micros) {
    Set(&ChipLevels::reset, 0);
    Set(&ChipLevels::trig, 0);
    Set(&ChipLevels::trig, 1, micros);
    Set(&ChipLevels::reset, 1);
  }
  void Write(int address, int data, std::int64_t pulseMicros = 100'000) {
    WriteBits(address, data);
    Pulse(pulseMicros);
    Close();
  }
};

TEST(Zt7410Chip, ReadAccessShowsTheRegisterBitZeroFirst) {
  Hand hand({.config = 0x35, .trim = 0xA6});
  EXPECT_EQ(hand.Read(1), 0xB5);
  EXPECT_EQ(hand.Read(2), 0xA6);
  EXPECT_EQ(hand.chip.ReadAccesses(1), 1);
  EXPECT_EQ(hand.chip.ReadAccesses(2), 1);
  EXPECT_FALSE(hand.chip.AccessOpen());
}

TEST(Zt7410Chip, PartDecidesConfigurationBitSeven) {
  Hand c({.internalCap = true});
  Hand plain({.internalCap = false});
  c.Write(1, 0x00);
  plain.Write(1, 0xFF);
  EXPECT_EQ(c.Read(1), 0x80);
  EXPECT_EQ(plain.Read(1), 0x7F);
}

TEST(Zt7410Chip, ProgrammingPulseMustLastTheMinimum) {
  struct Case {
    std::int64_t pulse;
    bool stored;
  };
  for (const Case c : {Case{19'999, false}, Case{20'000, true}, Case{100'000, true}, Case{0, false}}) {
    SCOPED_TRACE(c.pulse);
    Hand hand({.trim = 1, .programPulseMinMicros = 20'000});
    hand.Write(2, 0xC3, c.pulse);
    EXPECT_EQ(hand.chip.Register(2), c.stored ? 0xC3 : 0x01);
    EXPECT_EQ(hand.chip.Stores(), c.stored ? 1 : 0);
  }
}

TEST(Zt7410Chip, AccessThatEndsEarlyStoresNothing) {
  struct Case {
    const char* how;
    void (*cut)(Hand&);
  };
  const Case cases[] = {
      {"closed after the data bits", [](Hand& h) { h.Close(); }},
      {"closed during the pulse",
       [](Hand& h) {
         h.Set(&ChipLevels::reset, 0);
         h.Set(&ChipLevels::trig, 0);
         h.Set(&ChipLevels::enable, 1, 100'000);
       }},
      {"power lost during the pulse",
       [](Hand& h) {
         h.Set(&ChipLevels::reset, 0);
         h.Set(&ChipLevels::trig, 0);
         h.Set(&ChipLevels::supply, 0, 100'000);
       }},
      {"a seventeenth bit of 1 instead of the pulse",
       [](Hand& h) {
         h.Set(&ChipLevels::reset, 1);
         h.Set(&ChipLevels::trig, 0);
         h.Set(&ChipLevels::trig, 1, 100'000);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    Hand hand({.config = 0x11});
    hand.WriteBits(1, 0x6E);
    c.cut(hand);
    // Whatever comes after the cut cannot store either.
    hand.Pulse(100'000);
    hand.Set(&ChipLevels::supply, 1);
    hand.Close();
    EXPECT_EQ(hand.chip.Stores(), 0);
    EXPECT_EQ(hand.chip.Register(1), 0x91);
  }
}

TEST(Zt7410Chip, AccessOpensOnlyWithTrigBLowAndResetBHigh) {
  struct Case {
    int trig, reset;
    bool opens;
  };
  for (const Case c : {Case{0, 1, true}, Case{1, 1, false}, Case{0, 0, false}, Case{1, 0, false}}) {
    Hand hand;
    hand.Set(&ChipLevels::trig, c.trig);
    hand.Set(&ChipLevels::reset, c.reset);
    hand.Set(&ChipLevels::enable, 0);
    EXPECT_EQ(hand.chip.AccessOpen(), c.opens) << "trig " << c.trig << " reset " << c.reset;
  }
}

TEST(Zt7410Chip, UnpoweredChipIgnoresThePinsAndKeepsItsRegisters) {
  Hand hand({.trim = 0x5A});
  hand.Set(&ChipLevels::supply, 0);
  hand.Write(2, 0x11);
  EXPECT_EQ(hand.Read(2), 0x00);
  EXPECT_EQ(hand.chip.Stores(), 0);
  hand.Set(&ChipLevels::supply, 1);
  EXPECT_EQ(hand.Read(2), 0x5A);
  hand.Write(2, 0x11);
  hand.Set(&ChipLevels::supply, 0);
  hand.Set(&ChipLevels::supply, 1);
  EXPECT_EQ(hand.Read(2), 0x11);
}

TEST(Zt7410Chip, OtherOpcodesAndAddressesDoNothing) {
  Hand hand({.config = 0x01, .trim = 0x02});
  hand.Open();
  hand.Header(3, 1);  // no such opcode
  for (int i = 0; i < 8; ++i) hand.Bit(1);
  hand.Pulse(100'000);
  hand.Close();
  hand.Write(5, 0xFF);  // no such register
  EXPECT_EQ(hand.chip.Stores(), 0);
  EXPECT_EQ(hand.Read(5), 0x00);
  EXPECT_EQ(hand.Read(1), 0x81);
  EXPECT_EQ(hand.Read(2), 0x02);
}

TEST(Zt7410Chip, StuckBitsReadTheirValueWhateverIsWritten) {
  Hand hand({.trim = 0x00, .configFaults = {.stuckMask = 0x40, .stuckValue = 0x40},
             .trimFaults = {.stuckMask = 0x81, .stuckValue = 0x01}});
  hand.Write(2, 0x80);
  hand.Write(1, 0x00);
  EXPECT_EQ(hand.Read(2), 0x01);
  EXPECT_EQ(hand.Read(1), 0xC0);
}

TEST(Zt7410Chip, FlickeringBitsMakeConsecutiveReadsDiffer) {
  Hand hand({.config = 0x05, .configFaults = {.flickerMask = 0x02}});
  int previous = -1;
  for (int i = 0; i < 10; ++i) {
    const int value = hand.Read(1);
    EXPECT_NE(value, previous);
    EXPECT_EQ(value, i % 2 == 0 ? 0x87 : 0x85);
    previous = value;
  }
}

}  // namespace
}  // namespace quillon
