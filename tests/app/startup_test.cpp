// Start-up of the main window: what it asks of the driver, what it shows,
// and the messages of a machine without library or board.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

#include "app/app_resources.h"
#include "app/message_box_reporter.h"
#include "sim/sim_kit.h"
#include "link/d2xx_library_driver.h"
#include "tests/app/dialog_fixture.h"

namespace quillon::test {
namespace {

using namespace quillon::app;

constexpr const char* kNoSuchLibrary = "libquillon-test-no-such-library.so";

using Startup = DialogFixture;

TEST_F(Startup, TitleReadOutsAndRadioDefaults) {
  Start();
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_EQ(dlg->windowTitle(), QStringLiteral("ZT 7410C Demo Kit  Ver:15.0729"));

  for (int id : {IDC_PART_TYPE, IDC_COUNTER, IDC_OP_MODE, IDC_POWER_MODE, IDC_TRIP_LEVEL, IDC_TRIM_READOUT}) {
    EXPECT_EQ(Text(id), QString()) << id;
  }
  EXPECT_EQ(Text(IDC_TRIM_ENTRY), QStringLiteral("   0"));
  EXPECT_EQ(dlg->Panel().TrimEntryText, "   0");

  const int checked[] = {IDC_COUNTER_1, IDC_ASTABLE, IDC_MICRO_POWER, IDC_STD_TRIP,
                         IDC_POWER_OFF, IDC_RESET_HI, IDC_TRIG_HI};
  for (int id = IDC_COUNTER_1; id <= IDC_TRIG_LO; ++id) {
    auto* button = qobject_cast<QAbstractButton*>(Item(id));
    if (button == nullptr || !button->isCheckable()) continue;
    EXPECT_EQ(button->isChecked(), std::find(std::begin(checked), std::end(checked), id) != std::end(checked))
        << id;
  }
  EXPECT_EQ(dlg->Panel().CounterChoice, 0);
  EXPECT_EQ(dlg->Panel().OpModeChoice, 0);
  EXPECT_EQ(dlg->Panel().PowerModeChoice, 0);
  EXPECT_EQ(dlg->Panel().TripLevelChoice, 0);
  EXPECT_EQ(dlg->Panel().DevicePowerChoice, 1);
  EXPECT_EQ(dlg->Panel().ResetPinChoice, 0);
  EXPECT_EQ(dlg->Panel().TrigPinChoice, 0);
  // The choices only show; the bus and its levels stay idle.
  EXPECT_EQ(dlg->Panel().Pins().Levels().PowerOn, 0);
}

TEST_F(Startup, OpensDeviceZeroThenBringsTheBusToIdle) {
  Start();
  ASSERT_FALSE(driver.calls.empty());
  EXPECT_EQ(driver.calls.front().name, "FT_Open");
  EXPECT_EQ(driver.calls.front().a, 0u);
  EXPECT_EQ(driver.Count("FT_Open"), 1);
  EXPECT_EQ(driver.Writes(), (std::vector<std::uint8_t>{0x00, 0x80, 0x80, 0x00, 0x00, 0x80, 0x80, 0x00}));
  EXPECT_EQ(driver.Count("FT_SetBitMode"), 5);
  EXPECT_EQ(clock.SleptMs(), 50);
  EXPECT_EQ(Purges(), 0);  // the link shuts down with the window only
}

TEST_F(Startup, SpinRangesIconsAndAboutEntry) {
  Start();
  for (int id : {IDC_SPIN_1X, IDC_SPIN_10X}) {
    auto* spin = qobject_cast<UpDownCtrl*>(Item(id));
    ASSERT_NE(spin, nullptr) << id;
    int lower = 0;
    int upper = 0;
    spin->GetRange32(lower, upper);
    EXPECT_EQ(lower, -100);
    EXPECT_EQ(upper, 100);
  }

  const QList<QSize> sizes = dlg->windowIcon().availableSizes();
  EXPECT_TRUE(sizes.contains(QSize(32, 32)));
  EXPECT_TRUE(sizes.contains(QSize(16, 16)));

  const auto& items = dlg->GetSystemMenu(false)->Items();
  ASSERT_EQ(items.size(), 5u);
  EXPECT_TRUE(items[0].separator);
  EXPECT_EQ(items[1].id, 0x0010u);
  EXPECT_EQ(items[1].text, QStringLiteral("&About Quillon..."));
  EXPECT_EQ(items[2].text, QStringLiteral("Save Settings..."));
  EXPECT_EQ(items[3].text, QStringLiteral("Load Settings..."));
  EXPECT_EQ(items[4].text, QStringLiteral("Bench..."));
}

TEST_F(Startup, WithoutTheLibraryFiveMessagesThenTheEnd) {
  D2xxLibraryDriver missing(kNoSuchLibrary);
  dlg = std::make_unique<RecordingDlg>(missing, messages, clock);
  EXPECT_THROW(dlg->Create(), ProcessEnded);
  EXPECT_EQ(messages.messages,
            (std::vector<std::string>{D2xxLibraryDriver::LoadFailureMessage(), "FT_Open is not valid!",
                                      "Error: Could not open a device", "FT_Write is not valid!",
                                      "Error writing data to target."}));
  EXPECT_EQ(messages.exitCode, 1);
  Finish();  // before the driver goes
}

TEST_F(Startup, WithoutABoardTheOpenFailsThenTheFirstWrite) {
  SimKitOptions options;
  options.faults.failOpen = true;
  SimKit kit(options, clock);
  dlg = std::make_unique<RecordingDlg>(kit, messages, clock);
  EXPECT_THROW(dlg->Create(), ProcessEnded);
  ASSERT_EQ(messages.messages.size(), 2u);
  EXPECT_EQ(messages.messages[0], "Error: Could not open a device");
  EXPECT_EQ(messages.messages[1], "Error writing data to target.");
  EXPECT_EQ(messages.exitCode, 1);
  // The open failure comes with the driver's own reason, when it gives one.
  EXPECT_NE(messages.details[0].find("FT_Open"), std::string::npos) << messages.details[0];
  EXPECT_EQ(messages.details[1], "");
  Finish();  // before the kit goes
}

SimBench TwoSimKits() {
  SimBench bench;
  SimKitOptions kit;
  kit.serial = "LAB-A";
  bench.kits.push_back(kit);
  kit.serial = "LAB-B";
  bench.kits.push_back(kit);
  return bench;
}

TEST_F(Startup, OpensTheKitChosenBySerial) {
  SimKit kit(TwoSimKits(), clock);
  dlg = std::make_unique<RecordingDlg>(kit, messages, clock);
  dlg->Panel().Selector.serial = "LAB-B";
  dlg->Create();
  EXPECT_TRUE(messages.messages.empty());
  EXPECT_EQ(kit.Serial(), "LAB-B");
  EXPECT_TRUE(kit.IsOpen());
  Finish();  // before the kit goes
}

TEST_F(Startup, AnUnknownSerialNamesTheKitsThereThenTheFirstWriteFails) {
  SimKit kit(TwoSimKits(), clock);
  dlg = std::make_unique<RecordingDlg>(kit, messages, clock);
  dlg->Panel().Selector.serial = "LAB-C";
  EXPECT_THROW(dlg->Create(), ProcessEnded);
  ASSERT_EQ(messages.messages.size(), 2u);
  EXPECT_EQ(messages.messages[0], "Error: Could not open a device");
  EXPECT_EQ(messages.details[0],
            "No kit with the serial number LAB-C is attached.\n"
            "The kits attached: LAB-A, LAB-B (index 0 to 1).");
  EXPECT_EQ(messages.messages[1], "Error writing data to target.");
  Finish();  // before the kit goes
}

// The real end: each message in a modal box titled "Quillon" with an OK
// button, then exit code 1. A timer stands in for the user pressing OK.
TEST(StartupDeathTest, WithoutTheLibraryTheProcessEndsWithCode1) {
  EXPECT_EXIT(
      {
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [] {
          auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
          if (box == nullptr) return;
          const bool okOnly = box->standardButtons() == QMessageBox::Ok;
          std::fprintf(stderr, "[%s%s: %s]\n", qPrintable(box->windowTitle()), okOnly ? " OK" : "",
                       qPrintable(box->text().simplified()));
          box->done(QMessageBox::Ok);
        });
        user.start(5);
        D2xxLibraryDriver missing(kNoSuchLibrary);
        const Reporter reporter = MakeMessageBoxReporter();
        ManualClock clock;
        CQuillonDlg dlg(missing, reporter, clock);
        dlg.Create();
      },
      ::testing::ExitedWithCode(1),
      "\\[Quillon OK: Error: Can't Load[^]]*\\](.|\n)*"
      "\\[Quillon OK: FT_Open is not valid!\\](.|\n)*"
      "\\[Quillon OK: Error: Could not open a device\\](.|\n)*"
      "\\[Quillon OK: FT_Write is not valid!\\](.|\n)*"
      "\\[Quillon OK: Error writing data to target.\\]");
}

TEST(MessageBoxes, ExactTextOkButtonAppNameAndOneLineBreak) {
  QString title, text, detail;
  QMessageBox::StandardButtons buttons;
  QTimer user;
  user.setSingleShot(true);
  QObject::connect(&user, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    title = box->windowTitle();
    text = box->text();
    detail = box->informativeText();
    buttons = box->standardButtons();
    box->done(QMessageBox::Ok);
  });
  user.start(0);
  ShowMessageBox(Message{"Device has no 'C' suffix\r\n for internal CAP.", "why, and what to do"});
  EXPECT_EQ(title, QStringLiteral("Quillon"));
  EXPECT_EQ(text, QStringLiteral("Device has no 'C' suffix\n for internal CAP."));
  EXPECT_EQ(detail, QStringLiteral("why, and what to do"));
  EXPECT_EQ(buttons, QMessageBox::Ok);
}

TEST(WaitCursor, CoversTheOperationAndEnds) {
  CDialog::BeginWaitCursor();
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  CDialog::EndWaitCursor();
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  CDialog::EndWaitCursor();  // one end too many changes nothing
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

}  // namespace
}  // namespace quillon::test
