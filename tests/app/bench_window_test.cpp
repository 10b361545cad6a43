// The bench window as a person uses it, on simulated kits that wait for
// nothing (--sim-no-wait): clicks at the places of the controls, table
// rows and column headers, and keys, all through the window; the file
// dialogs and message boxes answered by the test.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/bench_window.h"
#include "panel/command_line.h"

namespace quillon::test {
namespace {

using namespace quillon::app;

std::string TempPath(const std::string& name) { return ::testing::TempDir() + "bench_window_" + name; }

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

struct BenchWindowTest : ::testing::Test {
  std::unique_ptr<BenchWindow> window;
  std::vector<std::string> failures;  // the message boxes
  // What the file dialogs answer, and how often they were asked.
  QString settingsAnswer, folderAnswer, reportAnswer;
  int asked = 0;

  // The window with the command line's kits, shown and active, their rows listed.
  void Open(std::vector<std::string> args, int kits) {
    args.insert(args.begin(), {"--bench", "--driver", "sim", "--sim-no-wait"});
    const ParseResult parsed = ParseCommandLine(args);
    ASSERT_EQ(parsed.action, ParseResult::Action::Run) << parsed.error;
    window = std::make_unique<BenchWindow>(BenchSetup{parsed.options, parsed.reportPath, parsed.simNoWait});
    window->ShowFailure = [this](const std::string& text) { failures.push_back(text); };
    window->ChooseSettingsFile = [this] { return ++asked, settingsAnswer; };
    window->ChooseBackupFolder = [this] { return ++asked, folderAnswer; };
    window->ChooseReportFile = [this] { return ++asked, reportAnswer; };
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Model().rowCount() == kits; }, 20000));
  }
  void TearDown() override { window.reset(); }

  // The kits' sessions run on threads of their own: the action has ended
  // once the window no longer offers Stop.
  void WaitUntilDone() {
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->Bench() != nullptr && !window->Bench()->Busy(); }, 60000))
        << Summary();
  }

  QPushButton* Button(const QString& text) const {
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
      if (button->text() == text) return button;
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
  }
  QRadioButton* Radio(const QString& text) const {
    for (QRadioButton* radio : window->findChildren<QRadioButton*>()) {
      if (radio->text() == text) return radio;
    }
    ADD_FAILURE() << "no radio button " << text.toStdString();
    return nullptr;
  }

  // A press and release at a point of a control, given to the window as
  // the platform gives it: the window finds what is under the point.
  void ClickAt(QWidget* control, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, modifiers, control->mapTo(window.get(), at));
  }
  void Click(QWidget* control) { ClickAt(control, control->rect().center()); }
  void ClickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTableView* table = window->Table();
    const QRect cell = table->visualRect(table->model()->index(row, kColumnSerial));
    ClickAt(table->viewport(), cell.center(), modifiers);
  }
  void ClickHeader(int column) {
    QHeaderView* header = window->Table()->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    ClickAt(header->viewport(), at);
  }
  void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window->windowHandle(), key, modifiers);
  }

  // A column as the table shows it, top to bottom.
  std::vector<std::string> Column(int column) const {
    const QAbstractItemModel* model = window->Table()->model();
    std::vector<std::string> cells;
    for (int row = 0; row < model->rowCount(); ++row) {
      cells.push_back(model->index(row, column).data().toString().toStdString());
    }
    return cells;
  }
  // What a screen reader is told of a row: its first cell's name.
  std::string RowName(int row) const {
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(window->Table());
    QAccessibleInterface* cell = table->tableInterface()->cellAt(row, 0);
    return cell != nullptr ? cell->text(QAccessible::Name).toStdString() : std::string("(no cell)");
  }
  std::string Summary() const { return window->SummaryLabel()->text().toStdString(); }
  std::vector<QString> Enabled() const {
    std::vector<QString> enabled;
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
      if (button->isEnabled()) enabled.push_back(button->text());
    }
    return enabled;
  }
};

const std::vector<QString> kIdleButtons = {
    "Browse...",  "&Read All",         "&Program All", "&Verify All", "&Back Up...",
    "Save Repor&t...", "Program each kit as it is plugged &in",
};

TEST_F(BenchWindowTest, ShowsEveryKitTheSettingsAndTheActions) {
  Open({"--sim-kits", "3"}, 3);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Quillon Bench"));

  std::vector<std::string> titles;
  for (int c = 0; c < window->Table()->model()->columnCount(); ++c) {
    titles.push_back(window->Table()->model()->headerData(c, Qt::Horizontal).toString().toStdString());
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"#", "Serial", "USB Path", "Part", "Counter", "Mode", "Power", "Trip",
                                              "Trim", "State"}));
  EXPECT_EQ(Column(kColumnIndex), (std::vector<std::string>{"0", "1", "2"}));  // the driver's numbers
  EXPECT_EQ(Column(kColumnSerial), (std::vector<std::string>{"QSIM0001", "QSIM0002", "QSIM0003"}));
  EXPECT_EQ(RowName(1), "QSIM0002");
  EXPECT_EQ(Summary(), "3 kits");

  // The panel's four groups, its texts, its defaults checked.
  const struct {
    const char* title;
    std::vector<QString> buttons;
  } groups[] = {
      {"Counter Setting", {"1 (Standard 555)", "10", "100", "1K", "10K", "100K", "1M"}},
      {"Operating Mode", {"Astable", "Monostable"}},
      {"Power Setting", {"Micro", "Low"}},
      {"Trip Levels", {"Std. 33% - 66%", "Low 10% - 90%"}},
  };
  std::vector<QString> boxTitles;
  for (QGroupBox* box : window->findChildren<QGroupBox*>()) boxTitles.push_back(box->title());
  ASSERT_EQ(boxTitles.size(), 4u);
  for (std::size_t g = 0; g < 4; ++g) {
    SCOPED_TRACE(groups[g].title);
    EXPECT_EQ(boxTitles[g], QString::fromLatin1(groups[g].title));
    QGroupBox* box = window->findChildren<QGroupBox*>()[static_cast<qsizetype>(g)];
    std::vector<QString> texts;
    std::vector<QString> checked;
    for (QRadioButton* radio : box->findChildren<QRadioButton*>()) {
      texts.push_back(radio->text());
      if (radio->isChecked()) checked.push_back(radio->text());
    }
    EXPECT_EQ(texts, groups[g].buttons);
    EXPECT_EQ(checked, std::vector<QString>{groups[g].buttons.front()});
  }
  // While nothing runs, there is nothing to stop.
  EXPECT_EQ(Enabled(), kIdleButtons);
  EXPECT_FALSE(Button("&Stop")->isEnabled());
}

TEST_F(BenchWindowTest, ProgramAllProgramsTheChoiceIntoEveryKitAndShowsTheOneThatFailed) {
  const std::string report = TempPath("program.jsonl");
  std::remove(report.c_str());
  Open({"--sim-kits", "8", "--sim-kit", "QSIM0005,fail-write=800", "--report", report}, 8);
  Click(Radio("10K"));
  Click(Radio("Monostable"));
  EXPECT_TRUE(Radio("10K")->isChecked());
  Click(Button("&Program All"));
  WaitUntilDone();

  EXPECT_EQ(Summary(), "8 kits: 7 verified, 1 failed; not verified: QSIM0005");
  const std::vector<std::string> states = Column(kColumnState);
  for (int row = 0; row < 8; ++row) {
    SCOPED_TRACE(row);
    if (row == 4) {
      EXPECT_EQ(states[4].rfind("failed: program: ", 0), 0u) << states[4];
      continue;
    }
    EXPECT_EQ(states[static_cast<std::size_t>(row)], "verified");
    EXPECT_EQ(Column(kColumnCounter)[static_cast<std::size_t>(row)], "10K");
    EXPECT_EQ(Column(kColumnMode)[static_cast<std::size_t>(row)], "monostable");
  }
  EXPECT_EQ(RowName(2), "QSIM0003, ZT7410C, verified");
  EXPECT_EQ(Enabled(), kIdleButtons);
  EXPECT_TRUE(failures.empty());

  // Each kit's record, as it finished.
  const std::vector<std::string> records = Lines(report);
  ASSERT_EQ(records.size(), 8u);
  int verified = 0;
  for (const std::string& record : records) {
    if (record.find("\"verified\":true") != std::string::npos) ++verified;
    if (record.find("QSIM0005") != std::string::npos) {
      EXPECT_NE(record.find("\"failed_step\":\"program\""), std::string::npos) << record;
    }
  }
  EXPECT_EQ(verified, 7);
  std::remove(report.c_str());
}

TEST_F(BenchWindowTest, TheSelectedRowsAreTheKitsAndAHeaderSortsThem) {
  Open({"--sim-kits", "4"}, 4);
  ClickRow(1);
  ClickRow(3, Qt::ControlModifier);
  Click(Button("&Read All"));
  WaitUntilDone();
  EXPECT_EQ(Column(kColumnState), (std::vector<std::string>{"", "read", "", "read"}));
  EXPECT_EQ(Column(kColumnPart), (std::vector<std::string>{"", "ZT7410C", "", "ZT7410C"}));
  EXPECT_EQ(Summary(), "2 kits: 2 done");

  // Serial, then Serial again: the other way round, the selection with its kits.
  ClickHeader(kColumnSerial);
  EXPECT_EQ(Column(kColumnSerial), (std::vector<std::string>{"QSIM0001", "QSIM0002", "QSIM0003", "QSIM0004"}));
  ClickHeader(kColumnSerial);
  EXPECT_EQ(Column(kColumnSerial), (std::vector<std::string>{"QSIM0004", "QSIM0003", "QSIM0002", "QSIM0001"}));
  EXPECT_EQ(window->Table()->horizontalHeader()->sortIndicatorSection(), kColumnSerial);
  EXPECT_EQ(window->Table()->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);
  std::vector<int> selected;
  for (const QModelIndex& index : window->Table()->selectionModel()->selectedRows()) selected.push_back(index.row());
  std::sort(selected.begin(), selected.end());
  EXPECT_EQ(selected, (std::vector<int>{0, 2}));  // QSIM0004 and QSIM0002
}

TEST_F(BenchWindowTest, TheKeysReachTheTableAndEveryActionAndEscapeCloses) {
  Open({"--sim-kits", "2"}, 2);
  // Tab goes round once through everything that takes it, from the table.
  ASSERT_EQ(window->focusWidget(), window->Table());
  std::vector<QWidget*> reached;
  for (int i = 0; i < 30 && (reached.empty() || window->focusWidget() != reached.front()); ++i) {
    reached.push_back(window->focusWidget());
    Key(Qt::Key_Tab);
  }
  const auto reaches = [&](QWidget* widget) {
    return std::find(reached.begin(), reached.end(), widget) != reached.end();
  };
  EXPECT_TRUE(reaches(window->Table()));
  EXPECT_TRUE(reaches(window->SettingsFileEdit()));
  for (const QString& text : kIdleButtons) EXPECT_TRUE(reaches(Button(text))) << text.toStdString();

  // Enter starts nothing from the table; on a button it presses the button.
  EXPECT_EQ(window->focusWidget(), window->Table());
  Key(Qt::Key_Return);
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(window->Bench()->Busy());
  Button("&Verify All")->setFocus(Qt::TabFocusReason);
  Key(Qt::Key_Return);
  EXPECT_EQ(asked, 1);  // it asks for a settings file (cancelled)

  // A mnemonic: Alt+R reads every kit (the button clicks itself a moment later).
  Key(Qt::Key_R, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Column(kColumnState) == std::vector<std::string>{"read", "read"}; }, 60000))
      << Summary();

  Key(Qt::Key_Escape);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(window->Bench(), nullptr);  // every kit's session closed with it
}

TEST_F(BenchWindowTest, ASettingsFileStandsForTheChoicesAndIsAskedForWhenNeeded) {
  // What a simulated kit holds at start, and other settings.
  const std::string held = TempPath("held.json");
  WriteFile(held, R"({"format": "quillon-settings", "version": 1, "part": "ZT7410C", "counter": "1",
                      "mode": "astable", "power": "micro", "trip": "standard", "trim": 0})");
  const std::string other = TempPath("other.json");
  WriteFile(other, R"({"format": "quillon-settings", "version": 1, "part": "ZT7410C", "counter": "100K",
                       "mode": "monostable", "power": "low", "trip": "low", "trim": -12})");
  Open({"--sim-kits", "2"}, 2);

  // Verify All without a file asks for one; cancelled, nothing happens.
  Click(Button("&Verify All"));
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(window->Bench()->Busy());
  EXPECT_EQ(Column(kColumnState), (std::vector<std::string>{"", ""}));

  // A file typed in: Verify All compares with it, and asks for nothing.
  Click(window->SettingsFileEdit());
  QTest::keyClicks(window->SettingsFileEdit(), QString::fromStdString(held));
  Click(Button("&Verify All"));
  WaitUntilDone();
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(Column(kColumnState), (std::vector<std::string>{"verified", "verified"}));

  // Program All programs the file, not the choices (which are greyed).
  window->SettingsFileEdit()->selectAll();
  QTest::keyClicks(window->SettingsFileEdit(), QString::fromStdString(other));
  EXPECT_FALSE(Radio("10K")->isEnabled());
  Click(Button("&Program All"));
  WaitUntilDone();
  EXPECT_EQ(Column(kColumnCounter), (std::vector<std::string>{"100K", "100K"}));
  EXPECT_EQ(Column(kColumnTrim), (std::vector<std::string>{"-12", "-12"}));
  EXPECT_EQ(Column(kColumnState), (std::vector<std::string>{"verified", "verified"}));

  // A file that is not there: the message says so, and nothing starts.
  window->SettingsFileEdit()->clear();
  EXPECT_TRUE(Radio("10K")->isEnabled());
  settingsAnswer = QString::fromStdString(TempPath("missing.json"));
  Click(Button("&Verify All"));
  EXPECT_EQ(asked, 2);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("missing.json"), std::string::npos) << failures[0];
  EXPECT_FALSE(window->Bench()->Busy());
  std::remove(held.c_str());
  std::remove(other.c_str());
}

TEST_F(BenchWindowTest, SaveReportAndBackUpAskWhereAndWriteThere) {
  Open({"--sim-kits", "2"}, 2);
  // Nothing to report before an action: said at once, no file asked for.
  reportAnswer = QString::fromStdString(TempPath("report.csv"));
  std::remove(reportAnswer.toStdString().c_str());
  Click(Button("Save Repor&t..."));
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0], "there is nothing to report yet: run an action first");

  folderAnswer = QString::fromStdString(::testing::TempDir());
  Click(Button("&Back Up..."));
  WaitUntilDone();
  for (const std::string& state : Column(kColumnState)) EXPECT_EQ(state.rfind("backed up: ", 0), 0u) << state;

  Click(Button("Save Repor&t..."));
  EXPECT_EQ(failures.size(), 1u);
  const std::vector<std::string> csv = Lines(reportAnswer.toStdString());
  ASSERT_EQ(csv.size(), 3u);  // the header, one line per kit
  EXPECT_EQ(csv[0].rfind("index,serial,", 0), 0u) << csv[0];

  // Cancelled: nothing.
  folderAnswer.clear();
  Click(Button("&Back Up..."));
  EXPECT_FALSE(window->Bench()->Busy());
  EXPECT_EQ(asked, 3);
  std::remove(reportAnswer.toStdString().c_str());
}

TEST_F(BenchWindowTest, WhileTheProductionLoopRunsOnlyStopIsOfferedAndEndsIt) {
  const std::string settings = TempPath("loop.json");
  WriteFile(settings, R"({"format": "quillon-settings", "version": 1, "counter": "1K", "mode": "astable",
                          "power": "micro", "trip": "standard"})");
  Open({"--sim-kits", "2"}, 2);
  window->SettingsFileEdit()->setText(QString::fromStdString(settings));
  Click(Button("Program each kit as it is plugged &in"));
  ASSERT_TRUE(window->Bench()->Busy());
  EXPECT_EQ(Enabled(), (std::vector<QString>{"Browse...", "&Stop"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Column(kColumnState) == std::vector<std::string>{"verified", "verified"}; },
                              60000))
      << Summary();
  EXPECT_EQ(Summary().rfind("Programmed as plugged in: 2 kits: 2 verified", 0), 0u) << Summary();
  Click(Button("&Stop"));
  WaitUntilDone();
  EXPECT_EQ(Enabled(), kIdleButtons);
  EXPECT_EQ(asked, 0);
  std::remove(settings.c_str());
}

}  // namespace
}  // namespace quillon::test
