// The window menu's settings entries as the panel works them: saving
// writes what Program Device would program (and the trim of a part read
// with the capacitor), loading fills the choices and writes nothing to the
// chip, a bad file is shown and changes nothing.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "panel/panel_resources.h"
#include "tests/panel/panel_fixture.h"

namespace quillon::test {
namespace {

using Strings = std::vector<std::string>;

std::string ReadFile(const std::string& path) {
  std::ostringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

using Settings = SimPanel;

TEST_F(Settings, SavedChoicesLoadIntoAnotherPanelAndProgramThere) {
  StartPowered({.internalCap = true});
  Click(IDC_READ_DEVICE);
  Click(IDC_COUNTER_1M);
  Click(IDC_MONOSTABLE);
  Click(IDC_LOW_TRIP);
  TypeTrim("-12");
  window.settingsAnswer = ::testing::TempDir() + "panel-settings.json";
  const std::string path = window.settingsAnswer;
  ASSERT_TRUE(panel->OnSysCommand(IDM_SAVE_SETTINGS));
  EXPECT_EQ(ReadFile(path),
            "{\n  \"format\": \"quillon-settings\",\n  \"version\": 1,\n  \"part\": \"ZT7410C\",\n"
            "  \"counter\": \"1M\",\n  \"mode\": \"monostable\",\n  \"power\": \"micro\",\n"
            "  \"trip\": \"low\",\n  \"trim\": -12\n}\n");

  // Another panel, another kit: the file fills the choices, the chip waits
  // for Program Device.
  Close();
  window = RecordingHost();
  StartPowered({.internalCap = true, .config = 0x00, .trim = 127});
  window.settingsAnswer = path;
  const int writes = kit->Counts().writes;
  ASSERT_TRUE(panel->OnSysCommand(IDM_LOAD_SETTINGS));
  EXPECT_TRUE(window.messages.empty());
  EXPECT_EQ(kit->Counts().writes, writes);
  for (int id : {IDC_COUNTER_1M, IDC_MONOSTABLE, IDC_MICRO_POWER, IDC_LOW_TRIP}) EXPECT_TRUE(window.Checked(id)) << id;
  EXPECT_EQ(window.Text(IDC_TRIM_ENTRY), " -12");
  Click(IDC_PROGRAM_DEVICE);
  EXPECT_EQ(kit->Config() & 0x7F, 0x2E);
  Click(IDC_TRIM_PROGRAM);
  EXPECT_EQ(kit->Trim(), 127 - 12);
  EXPECT_TRUE(window.messages.empty());
  std::remove(path.c_str());
}

TEST_F(Settings, ABadFileIsShownAndChangesNothing) {
  Start();
  window.settingsAnswer = ::testing::TempDir() + "panel-bad.json";
  std::ofstream(window.settingsAnswer) << "{\n  \"format\": \"quillon-settings\",\n  \"version\": 1,\n"
                                          "  \"counter\": \"2K\\u001b[2J\\n\"\n}\n";
  const std::vector<std::string> before = window.log;
  ASSERT_TRUE(panel->OnSysCommand(IDM_LOAD_SETTINGS));
  ASSERT_EQ(window.Texts(), Strings{"Could not load the settings."});
  // The file's value is shown with its control characters escaped.
  EXPECT_NE(window.messages[0].detail.find("line 4: field \"counter\": unknown value \"2K\\x1B[2J\\x0A\""),
            std::string::npos)
      << window.messages[0].detail;
  EXPECT_EQ(window.log.size(), before.size() + 1);  // the message, and no control changed
  EXPECT_EQ(panel->ConfigByte, 0);
  std::remove(window.settingsAnswer.c_str());

  // A file that cannot be written is shown too.
  window.settingsAnswer = ::testing::TempDir() + "no-such-folder/settings.json";
  ASSERT_TRUE(panel->OnSysCommand(IDM_SAVE_SETTINGS));
  EXPECT_EQ(window.Texts(), (Strings{"Could not load the settings.", "Could not save the settings."}));
}

}  // namespace
}  // namespace quillon::test
