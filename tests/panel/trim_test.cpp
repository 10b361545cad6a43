// The trim capacitor as the panel works it: the entry's rules, the presets
// and up-down steps within -127..+127, Trim Read's text, Trim Program on a
// part with and without the capacitor, and the trim panel that follows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/panel/panel_fixture.h"

namespace quillon::test {
namespace {

using Strings = std::vector<std::string>;

using TrimPanel = SimPanel;

struct TypedTrim {
  const char* typed;
  const char* shown;
  int value;
};

TEST_F(TrimPanel, TheEntryParsesClampsAndKeepsThePreviousValue) {
  Start();
  const TypedTrim cases[] = {
      {"12abc", "  12", 12},
      {"abc", "  12", 12},
      {"", "  12", 12},
      {"200", " 127", 127},
      {"-300", "-127", -127},
      {"+", "-127", -127},
      {"99999999999", " 127", 127},
      {"-99999999999", "-127", -127},
      {"  7", "   7", 7},
      {"-5", "  -5", -5},
      {" +0x10", "   0", 0},
  };
  for (const TypedTrim& c : cases) {
    TypeTrim(c.typed);
    EXPECT_EQ(window.Text(IDC_TRIM_ENTRY), c.shown) << '"' << c.typed << '"';
    EXPECT_EQ(panel->TrimValue, c.value) << '"' << c.typed << '"';
  }
  EXPECT_TRUE(window.messages.empty());
}

// A step of the trim: a click, or an up-down notification with its delta.
struct TrimStep {
  int id;
  int delta;  // for the up-down controls
  int before;
  int after;
};

TEST_F(TrimPanel, PresetsAndUpDownStepsStayWithinTheRange) {
  Start();
  const TrimStep steps[] = {
      {IDC_TRIM_PLUS_127, 0, 5, 127},   {IDC_TRIM_ZERO, 0, -40, 0},     {IDC_TRIM_MINUS_127, 0, 3, -127},
      {IDC_SPIN_1X, 1, 127, 127},       {IDC_SPIN_1X, 1, 5, 6},         {IDC_SPIN_1X, -1, 0, -1},
      {IDC_SPIN_1X, 0, 0, -1},  // a delta of 0 steps down
      {IDC_SPIN_10X, 1, 120, 127},      {IDC_SPIN_10X, -1, -120, -127}, {IDC_SPIN_10X, 7, 3, 13},
      {IDC_SPIN_10X, -100, -127, -127},
  };
  const int writes = kit->Counts().writes;
  for (const TrimStep& s : steps) {
    SCOPED_TRACE(testing::Message() << "control " << s.id << " from " << s.before);
    panel->TrimValue = s.before;
    if (s.id == IDC_SPIN_1X || s.id == IDC_SPIN_10X) {
      EXPECT_TRUE(panel->OnDeltaPos(s.id, s.delta));
    } else {
      Click(s.id);
    }
    EXPECT_EQ(panel->TrimValue, s.after);
    char shown[8];
    std::snprintf(shown, sizeof shown, "%4d", s.after);
    EXPECT_EQ(window.Text(IDC_TRIM_ENTRY), shown);
  }
  EXPECT_EQ(kit->Counts().writes, writes);  // none of these touches the chip
  EXPECT_TRUE(window.messages.empty());
}

TEST_F(TrimPanel, TrimReadShowsTheCodeLess127) {
  const std::pair<int, const char*> reads[] = {{127, "   0"}, {0, "-127"}, {255, " 128"}, {115, " -12"}};
  for (const auto& [code, text] : reads) {
    SCOPED_TRACE(code);
    Close();
    window = RecordingHost();
    StartPowered({.trim = static_cast<std::uint8_t>(code)});
    TypeTrim("33");
    Click(IDC_TRIM_READ);
    EXPECT_EQ(window.Text(IDC_TRIM_READOUT), text);
    EXPECT_EQ(kit->Chip().ReadAccesses(Zt7410Chip::kTrimAddress), 2);
    EXPECT_EQ(panel->TrimValue, 33);  // what to program stays
    EXPECT_EQ(window.Text(IDC_TRIM_ENTRY), "  33");
    EXPECT_EQ(window.cursorBegins, 1);
    EXPECT_EQ(window.cursorDepth, 0);
    EXPECT_TRUE(window.messages.empty());
  }
}

TEST_F(TrimPanel, TrimProgramWritesTheValuePlus127AndShowsTheReadBack) {
  const std::pair<const char*, int> programs[] = {{"0", 127}, {"-127", 0}, {"127", 254}, {"-5", 122}};
  for (const auto& [typed, code] : programs) {
    SCOPED_TRACE(typed);
    Close();
    window = RecordingHost();
    StartPowered({.internalCap = true, .trim = 3});
    TypeTrim(typed);
    Click(IDC_TRIM_PROGRAM);
    EXPECT_EQ(kit->Trim(), code);
    EXPECT_EQ(window.Text(IDC_TRIM_READOUT), window.Text(IDC_TRIM_ENTRY));
    EXPECT_TRUE(panel->HasInternalCap);
    EXPECT_EQ(window.cursorDepth, 0);
    EXPECT_TRUE(window.messages.empty());
  }
}

// Trim Read and Trim Program run their frames with the supply off too: an
// unpowered chip answers nothing, which reads as no 'C' suffix.
TEST_F(TrimPanel, NoPowerTestOnThisPanel) {
  Start({.internalCap = true, .trim = 0});
  const int pinReads = kit->Counts().pinReads;
  Click(IDC_TRIM_READ);
  EXPECT_GT(kit->Counts().pinReads, pinReads);
  EXPECT_EQ(window.Text(IDC_TRIM_READOUT), "-127");
  EXPECT_TRUE(window.messages.empty());
  Click(IDC_TRIM_PROGRAM);
  EXPECT_EQ(window.Texts(), (Strings{"Device has no 'C' suffix\r\n for internal CAP."}));
}

TEST_F(TrimPanel, TrimProgramTellsADifferenceAfterShowingTheReadBack) {
  SimKitOptions options;
  options.trimFaults.stuckMask = 0x01;
  options.trimFaults.stuckValue = 0x01;
  StartPowered(options);
  TypeTrim("1");  // code 128: bit 0 clear, read back as 129
  window.log.clear();
  Click(IDC_TRIM_PROGRAM);
  EXPECT_EQ(window.Texts(), (Strings{"Read data not equal Program data!"}));
  EXPECT_EQ(panel->TrimValue, 1);
  EXPECT_EQ(window.log, (Strings{"cursor on", "cursor off", "cursor on", "cursor off", "text 1051 '   2'",
                                 "message Read data not equal Program data!"}));
}

TEST_F(TrimPanel, APartWithoutTheCapacitorIsNotWrittenAndTheTrimPanelGoes) {
  Start({.internalCap = true});
  Click(IDC_POWER_ON);
  Click(IDC_READ_DEVICE);
  Repaint();
  for (int id : kTrimPanel) EXPECT_TRUE(window.Shown(id)) << id;
  EXPECT_FALSE(window.Shown(IDC_UPDATE));  // never

  // The next part has no 'C' suffix.
  SimKitOptions plain;
  plain.internalCap = false;
  SimKit other(plain, clock);
  kit->Chip() = other.Chip();
  const int stores = kit->Chip().Stores();
  window.log.clear();
  Click(IDC_TRIM_PROGRAM);
  EXPECT_EQ(kit->Chip().Stores(), stores);
  EXPECT_FALSE(panel->HasInternalCap);
  EXPECT_EQ(window.log, (Strings{"cursor on", "cursor off", "message Device has no 'C' suffix\r\n for internal CAP."}));
  for (int id : kTrimPanel) EXPECT_TRUE(window.Shown(id)) << id;  // until the next repaint
  Repaint();
  for (int id : kTrimPanel) EXPECT_FALSE(window.Shown(id)) << id;
  EXPECT_TRUE(window.Shown(IDC_PART_TYPE));
}

}  // namespace
}  // namespace quillon::test
