// The window menu's "Save Settings..." and "Load Settings..." on the
// simulated kit: a file fills the choices and writes nothing until Program
// Device; saving writes what Program Device would program.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/app_resources.h"
#include "app/quillon_dlg.h"
#include "tests/app/sim_panel.h"

namespace quillon::test {
namespace {

using namespace quillon::app;

std::string TempPath(const char* name) { return ::testing::TempDir() + name; }

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }
std::string ReadFile(const std::string& path) {
  std::ostringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

// The file dialog answers with chosenPath.
struct SettingsMenu : CreatedSimPanel {
  std::string chosenPath;

  void Start(SimKitOptions options = {}) {
    CreatedSimPanel::Start(options);
    dlg->ChooseSettingsFile = [this](bool) { return QString::fromStdString(chosenPath); };
  }
};

TEST_F(SettingsMenu, TheWindowMenuOffersBothEntries) {
  Start();
  std::vector<QString> texts;
  for (const auto& item : dlg->GetSystemMenu(false)->Items()) texts.push_back(item.text);
  EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("Save Settings...")), texts.end());
  EXPECT_NE(std::find(texts.begin(), texts.end(), QStringLiteral("Load Settings...")), texts.end());
}

TEST_F(SettingsMenu, LoadFillsTheChoicesAndProgramDeviceWritesThem) {
  Start({.internalCap = true, .config = 0x00, .trim = 127});
  chosenPath = TempPath("load.json");
  WriteFile(chosenPath,
            R"({"format": "quillon-settings", "version": 1, "part": "ZT7410C", "counter": "10K",
                "mode": "monostable", "power": "low", "trip": "low", "trim": -12})");
  const int writesBefore = kit->Counts().writes;
  dlg->OnSysCommand(IDM_LOAD_SETTINGS, 0);
  EXPECT_TRUE(messages.messages.empty()) << messages.details.front();
  EXPECT_EQ(kit->Counts().writes, writesBefore);  // nothing reaches the chip yet
  EXPECT_TRUE(Checked(IDC_COUNTER_10K));
  EXPECT_TRUE(Checked(IDC_MONOSTABLE));
  EXPECT_TRUE(Checked(IDC_LOW_POWER));
  EXPECT_TRUE(Checked(IDC_LOW_TRIP));
  EXPECT_EQ(Text(IDC_TRIM_ENTRY), " -12");
  EXPECT_EQ(kit->Config() & 0x7F, 0x00);

  Click(IDC_POWER_ON);
  Click(IDC_PROGRAM_DEVICE);
  EXPECT_EQ(kit->Config() & 0x7F, 0x3C);
  Click(IDC_TRIM_PROGRAM);
  EXPECT_EQ(kit->Trim(), 127 - 12);
  EXPECT_TRUE(messages.messages.empty());
  std::remove(chosenPath.c_str());
}

TEST_F(SettingsMenu, SaveWritesTheChoicesAndTheTrimOfAReadZT7410C) {
  Start({.internalCap = true});
  Click(IDC_POWER_ON);
  Click(IDC_READ_DEVICE);
  Click(IDC_COUNTER_1M);
  Click(IDC_MONOSTABLE);
  Click(IDC_TRIM_PLUS_127);
  chosenPath = TempPath("save.json");
  dlg->OnSysCommand(IDM_SAVE_SETTINGS, 0);
  EXPECT_EQ(ReadFile(chosenPath),
            "{\n  \"format\": \"quillon-settings\",\n  \"version\": 1,\n  \"part\": \"ZT7410C\",\n"
            "  \"counter\": \"1M\",\n  \"mode\": \"monostable\",\n  \"power\": \"micro\",\n"
            "  \"trip\": \"standard\",\n  \"trim\": 127\n}\n");
  std::remove(chosenPath.c_str());
}

TEST_F(SettingsMenu, ABadFileIsShownAndChangesNothing) {
  Start();
  chosenPath = TempPath("bad.json");
  WriteFile(chosenPath, "{\n  \"format\": \"quillon-settings\",\n  \"version\": 1,\n  \"counter\": \"2K\"\n}\n");
  dlg->OnSysCommand(IDM_LOAD_SETTINGS, 0);
  ASSERT_EQ(messages.messages, std::vector<std::string>{"Could not load the settings."});
  EXPECT_NE(messages.details[0].find("line 4: field \"counter\": unknown value \"2K\""), std::string::npos)
      << messages.details[0];
  EXPECT_TRUE(Checked(IDC_COUNTER_1));  // the start-up choice stays
  std::remove(chosenPath.c_str());
}

TEST_F(SettingsMenu, CancellingTheFileDialogDoesNothing) {
  Start();
  chosenPath.clear();
  dlg->OnSysCommand(IDM_LOAD_SETTINGS, 0);
  dlg->OnSysCommand(IDM_SAVE_SETTINGS, 0);
  EXPECT_TRUE(messages.messages.empty());
}

}  // namespace
}  // namespace quillon::test
