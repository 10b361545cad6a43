// What the Windows panel tells the user: modal message boxes with the
// panel's texts and one OK button, a failure at start-up shown before the
// window is used, and the end of the process after a failed write.

#include <string>
#include <vector>

#include "link/d2xx_library_driver.h"
#include "panel/dialog_template.h"
#include "tests/win/window_fixture.h"

namespace quillon::test {
namespace {

using WinMessages = WindowFixture;
using Strings = std::vector<std::string>;

Strings TextsOf(const std::vector<Message>& messages) {
  Strings texts;
  for (const Message& m : messages) texts.push_back(m.text);
  return texts;
}

TEST_F(WinMessages, AMessageBoxWithTheTextAndOneOKButton) {
  Start();
  UseRealMessageBoxes();
  const ModalSeen box = AnswerModal([&] { Click(IDC_READ_DEVICE); });
  EXPECT_EQ(box.title, "Quillon");
  EXPECT_EQ(box.Texts("Static"), Strings{"Turn Device Power ON first !"});
  EXPECT_EQ(box.Texts("Button"), Strings{"OK"});
  EXPECT_TRUE(::IsWindow(dialog));
}

TEST_F(WinMessages, WhatEachOperationTellsWhenItCannotDoItsWork) {
  struct Case {
    const char* label;
    SimKitOptions kit;
    std::vector<int> clicks;
    Strings told;
  };
  const Case cases[] = {
      {"Read Device without power", {}, {IDC_READ_DEVICE}, {"Turn Device Power ON first !"}},
      {"Program Device without power", {}, {IDC_PROGRAM_DEVICE}, {"Turn Device Power ON first !"}},
      {"a chip that keeps bit 6 set",
       {.configFaults = {.stuckMask = 0x40, .stuckValue = 0x40}},
       {IDC_POWER_ON, IDC_PROGRAM_DEVICE},
       {"Read data not equal Program data!"}},
      {"a trim register that keeps its lowest bit set",
       {.trimFaults = {.stuckMask = 0x01, .stuckValue = 0x01}},
       {IDC_POWER_ON, IDC_READ_DEVICE, IDC_TRIM_ZERO, IDC_TRIM_PLUS_127, IDC_TRIM_PROGRAM},
       {"Read data not equal Program data!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Start(c.kit);
    for (int id : c.clicks) Click(id);
    EXPECT_EQ(TextsOf(messages), c.told);
    EXPECT_EQ(exitCode, -1);
    TearDown();
  }
}

// No D2XX library beside the program: the start-up says so, says why the
// kit could not be opened, then meets the first write with no library
// behind it, and the panel ends with exit code 1.
TEST_F(WinMessages, NoD2xxLibraryIsToldInOrderThenThePanelEnds) {
  D2xxLibraryDriver missing("quillon-no-such-library.dll");
  Start({}, [&](SimKit&) -> Driver& { return missing; });
  const Strings told = TextsOf(messages);
  ASSERT_EQ(told.size(), 5u);
  EXPECT_EQ(told[0].rfind("Error: Can't Load ftd2xx.dll drivers.  \n\n        Connect a DLP-USB245M board", 0), 0u)
      << told[0];
  EXPECT_EQ((Strings{told.begin() + 1, told.end()}),
            (Strings{"FT_Open is not valid!", "Error: Could not open a device", "FT_Write is not valid!",
                     "Error writing data to target."}));
  EXPECT_EQ(exitCode, 1);
  EXPECT_EQ(Title(), "ZT 7410C Demo Kit  Ver:15.0729");
}

// A write that fails: its message, then the end with exit code 1, and no
// bus call after it whatever the user does next.
TEST_F(WinMessages, AFailedWriteEndsTheProcessWithExitCode1) {
  Start({.faults = {.writes = {.at = 12}}});
  Click(IDC_POWER_ON);
  Click(IDC_READ_DEVICE);
  EXPECT_EQ(TextsOf(messages), Strings{"Error writing data to target."});
  EXPECT_EQ(exitCode, 1);
  const int writes = kit->Counts().writes;
  Click(IDC_READ_DEVICE);
  Click(IDC_POWER_OFF);
  EXPECT_EQ(kit->Counts().writes, writes);
}

}  // namespace
}  // namespace quillon::test
