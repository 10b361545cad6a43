// The window menu's settings entries on Windows: what is saved comes back
// into the choices; the file dialog is the system's own, and cancelling it
// changes nothing.

#include <cstdio>
#include <string>

#include "panel/dialog_template.h"
#include "panel/panel_resources.h"
#include "tests/win/window_fixture.h"

namespace quillon::test {
namespace {

using WinSettings = WindowFixture;

TEST_F(WinSettings, WhatIsSavedComesBackIntoTheChoices) {
  const std::string path = ::testing::TempDir() + "win-panel-settings.json";
  std::remove(path.c_str());
  StartAndRead();
  window->chooseSettingsFile = [&](HWND, bool) { return path; };
  MouseClick(IDC_COUNTER_1M);
  MouseClick(IDC_MONOSTABLE);
  FocusAndType(IDC_TRIM_ENTRY, "-12");
  Key(VK_TAB);
  SysCommand(IDM_SAVE_SETTINGS);
  ASSERT_TRUE(messages.empty()) << messages.front().text << "\n" << messages.front().detail;

  MouseClick(IDC_COUNTER_10);
  MouseClick(IDC_ASTABLE);
  MouseClick(IDC_TRIM_ZERO);
  SysCommand(IDM_LOAD_SETTINGS);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(Checked(IDC_COUNTER_1M));
  EXPECT_FALSE(Checked(IDC_COUNTER_10));
  EXPECT_TRUE(Checked(IDC_MONOSTABLE));
  EXPECT_EQ(Text(IDC_TRIM_ENTRY), " -12");
  // Loading writes nothing to the chip; Program Device does.
  EXPECT_EQ(kit->Config() & 0x7F, 0x00);
  Click(IDC_PROGRAM_DEVICE);
  EXPECT_EQ(kit->Config() & 0x7F, 0x0E);
  std::remove(path.c_str());
}

TEST_F(WinSettings, TheSystemsFileDialogOpensAndEscapeCancelsIt) {
  Start();
  MouseClick(IDC_COUNTER_1K);
  const ModalSeen asked = AnswerModal([&] { SysCommand(IDM_LOAD_SETTINGS); }, VK_ESCAPE);
  EXPECT_EQ(asked.title, "Open");
  EXPECT_FALSE(asked.children.empty());
  EXPECT_TRUE(::IsWindow(dialog));
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(Checked(IDC_COUNTER_1K));
}

}  // namespace
}  // namespace quillon::test
