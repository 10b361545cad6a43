// The Windows bench window worked as a person works it, on simulated
// kits: what it shows when it opens and in which order Tab reaches it,
// Program All with the groups' choices, the rows selected and sorted by
// a header, the settings file typed, chosen or asked for, the production
// loop offering only Stop while it runs, and the kits' threads waking the
// window with one message however often they call.

#include <commctrl.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "panel/dialog_template.h"
#include "sim/sim_kit.h"
#include "tests/win/bench_fixture.h"

namespace quillon::test {
namespace {

using namespace win;
using WinBench = BenchFixture;

Strings TextsOf(const WinBench& f, const std::vector<int>& ids) {
  Strings texts;
  for (int id : ids) texts.push_back(f.Text(id));
  return texts;
}

Strings Lines(const std::string& path) {
  std::ifstream in(path);
  Strings lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The serial numbers of the rows selected, in the order shown.
Strings SelectedSerials(const WinBench& f) {
  Strings serials;
  HWND list = f.Control(IDC_BENCH_KITS);
  int at = -1;
  while ((at = static_cast<int>(::SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(at), LVNI_SELECTED))) >= 0) {
    serials.push_back(f.Cell(at, kColumnSerial));
  }
  return serials;
}

int SortFormat(const WinBench& f, int column) {
  HWND header = reinterpret_cast<HWND>(::SendMessageW(f.Control(IDC_BENCH_KITS), LVM_GETHEADER, 0, 0));
  HDITEMW item{};
  item.mask = HDI_FORMAT;
  ::SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item));
  return item.fmt & (HDF_SORTUP | HDF_SORTDOWN);
}

constexpr char kGolden[] =
    R"({"format":"quillon-settings","version":1,"part":"ZT7410C","counter":"100","mode":"astable",)"
    R"("power":"low","trip":"standard","trim":5})";

TEST_F(WinBench, OpensWithTheKitsTheSettingsAndTheActionsInTabOrder) {
  Open({"--sim-kits", "3"});
  wchar_t title[64] = {};
  ::GetWindowTextW(dialog, title, 64);
  EXPECT_EQ(Utf8(title), "Quillon Bench");

  // The table: a report of every listed kit, several rows selectable.
  HWND list = Control(IDC_BENCH_KITS);
  const LONG style = ::GetWindowLongW(list, GWL_STYLE);
  EXPECT_EQ(style & LVS_TYPEMASK, LVS_REPORT);
  EXPECT_EQ(style & LVS_SINGLESEL, 0);
  EXPECT_NE(::SendMessageW(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_FULLROWSELECT, 0);
  HWND header = reinterpret_cast<HWND>(::SendMessageW(list, LVM_GETHEADER, 0, 0));
  Strings titles;
  for (int column = 0; column < static_cast<int>(::SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)); ++column) {
    wchar_t text[64] = {};
    HDITEMW item{};
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = 64;
    ::SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item));
    titles.push_back(Utf8(text));
  }
  EXPECT_EQ(titles, (Strings{"#", "Serial", "USB Path", "Part", "Counter", "Mode", "Power", "Trip", "Trim", "State"}));
  EXPECT_EQ(Rows(), (std::vector<Strings>{{"0", "QSIM0001", "1-1", "", "", "", "", "", "", ""},
                                          {"1", "QSIM0002", "1-2", "", "", "", "", "", "", ""},
                                          {"2", "QSIM0003", "1-3", "", "", "", "", "", "", ""}}));
  EXPECT_EQ(Summary(), "3 kits");
  EXPECT_EQ(Text(IDC_BENCH_KITS_LABEL), "&Kits:");

  // The panel's four groups, its texts, its defaults checked.
  EXPECT_EQ(TextsOf(*this, {IDC_BENCH_COUNTER_GROUP, IDC_BENCH_MODE_GROUP, IDC_BENCH_POWER_GROUP,
                            IDC_BENCH_TRIP_GROUP}),
            (Strings{"Counter Setting", "Operating Mode", "Power Setting", "Trip Levels"}));
  EXPECT_EQ(TextsOf(*this, {IDC_COUNTER_1, IDC_COUNTER_10, IDC_COUNTER_100, IDC_COUNTER_1K, IDC_COUNTER_10K,
                            IDC_COUNTER_100K, IDC_COUNTER_1M, IDC_ASTABLE, IDC_MONOSTABLE, IDC_MICRO_POWER,
                            IDC_LOW_POWER, IDC_STD_TRIP, IDC_LOW_TRIP}),
            (Strings{"1 (Standard 555)", "10", "100", "1K", "10K", "100K", "1M", "Astable", "Monostable", "Micro",
                     "Low", "Std. 33% - 66%", "Low 10% - 90%"}));
  for (int id : {IDC_COUNTER_1, IDC_ASTABLE, IDC_MICRO_POWER, IDC_STD_TRIP}) EXPECT_TRUE(Checked(id)) << id;
  for (int id : {IDC_COUNTER_10K, IDC_MONOSTABLE, IDC_LOW_POWER, IDC_LOW_TRIP}) EXPECT_FALSE(Checked(id)) << id;

  // The settings file and the actions; Stop only while an action runs.
  const std::vector<int> actions = {IDC_BENCH_READ_ALL, IDC_BENCH_PROGRAM_ALL, IDC_BENCH_VERIFY_ALL,
                                    IDC_BENCH_BACK_UP,  IDC_BENCH_STOP,        IDC_BENCH_SAVE_REPORT,
                                    IDC_BENCH_LOOP};
  EXPECT_EQ(TextsOf(*this, actions),
            (Strings{"&Read All", "&Program All", "&Verify All", "&Back Up...", "&Stop", "Save Repor&t...",
                     "Program each kit as it is plugged &in"}));
  EXPECT_EQ(TextsOf(*this, {IDC_BENCH_FILE_LABEL, IDC_BENCH_FILE, IDC_BENCH_BROWSE}),
            (Strings{"Settings &file:", "", "Browse..."}));
  for (int id : actions) EXPECT_EQ(Enabled(id), id != IDC_BENCH_STOP) << id;

  // Tab: from the table through each group, the file, the actions, round again.
  EXPECT_EQ(FocusedId(), IDC_BENCH_KITS);
  std::vector<int> reached;
  for (int i = 0; i < 13; ++i) {
    Key(VK_TAB);
    reached.push_back(FocusedId());
  }
  EXPECT_EQ(reached, (std::vector<int>{IDC_COUNTER_1, IDC_ASTABLE, IDC_MICRO_POWER, IDC_STD_TRIP, IDC_BENCH_FILE,
                                       IDC_BENCH_BROWSE, IDC_BENCH_READ_ALL, IDC_BENCH_PROGRAM_ALL,
                                       IDC_BENCH_VERIFY_ALL, IDC_BENCH_BACK_UP, IDC_BENCH_SAVE_REPORT,
                                       IDC_BENCH_LOOP, IDC_BENCH_KITS}));
}

TEST_F(WinBench, ProgramAllWritesTheChoicesClickedIntoEveryKit) {
  const std::string report = (dir / "bench.jsonl").string();
  Open({"--sim-kits", "4", "--sim-kit", "QSIM0003,fail-write=700"}, report);
  Click(IDC_COUNTER_10K);
  Click(IDC_MONOSTABLE);
  AltKey('p');  // &Program All
  Settle();

  EXPECT_EQ(Summary(), "4 kits: 3 verified, 1 failed; not verified: QSIM0003");
  for (const Strings& row : Rows()) {
    SCOPED_TRACE(row[kColumnSerial]);
    if (row[kColumnSerial] == "QSIM0003") {
      EXPECT_EQ(row[kColumnState].rfind("failed: ", 0), 0u) << row[kColumnState];
      EXPECT_NE(row[kColumnState].find("Error writing data to target."), std::string::npos) << row[kColumnState];
      continue;
    }
    EXPECT_EQ(row[kColumnState], "verified");
    EXPECT_EQ(row[kColumnCounter], "10K");
    EXPECT_EQ(row[kColumnMode], "monostable");
    EXPECT_EQ(row[kColumnPart], "ZT7410C");
  }
  EXPECT_EQ(Lines(report).size(), 4u);
  EXPECT_TRUE(messages.empty());

  // What a screen reader says of a row: the tip the list view asks its window for.
  wchar_t text[256] = {};
  NMLVGETINFOTIPW tip{};
  tip.hdr = {Control(IDC_BENCH_KITS), static_cast<UINT_PTR>(IDC_BENCH_KITS), LVN_GETINFOTIPW};
  tip.pszText = text;
  tip.cchTextMax = 256;
  tip.iItem = 1;
  ::SendMessageW(dialog, WM_NOTIFY, IDC_BENCH_KITS, reinterpret_cast<LPARAM>(&tip));
  EXPECT_EQ(Utf8(text), "QSIM0002, ZT7410C, verified");
}

TEST_F(WinBench, TheSelectedRowsAloneAreReadAndStaySelectedWhenAHeaderSorts) {
  Open({"--sim-kits", "4"});
  ClickRow(1, false);
  ClickRow(3, true);  // Ctrl: added
  EXPECT_EQ(SelectedSerials(*this), (Strings{"QSIM0002", "QSIM0004"}));
  AltKey('r');  // &Read All
  Settle();
  EXPECT_EQ(Column(kColumnState), (Strings{"", "read", "", "read"}));
  EXPECT_EQ(Summary(), "2 kits: 2 done");

  // The Serial header: ascending, then the other way round.
  EXPECT_EQ(SortFormat(*this, kColumnIndex), HDF_SORTUP);
  ClickHeader(kColumnSerial);
  EXPECT_EQ(Column(kColumnSerial), (Strings{"QSIM0001", "QSIM0002", "QSIM0003", "QSIM0004"}));
  ClickHeader(kColumnSerial);
  EXPECT_EQ(Column(kColumnSerial), (Strings{"QSIM0004", "QSIM0003", "QSIM0002", "QSIM0001"}));
  EXPECT_EQ(SortFormat(*this, kColumnSerial), HDF_SORTDOWN);
  EXPECT_EQ(SortFormat(*this, kColumnIndex), 0);
  EXPECT_EQ(SelectedSerials(*this), (Strings{"QSIM0004", "QSIM0002"}));
  // The State column sorts the kits read after the others.
  ClickHeader(kColumnState);
  EXPECT_EQ(Column(kColumnState), (Strings{"", "", "read", "read"}));
}

// A dialog cancelled starts nothing and says nothing.
TEST_F(WinBench, AnActionWhoseDialogIsCancelledStartsNothing) {
  Open({"--sim-kits", "2"});
  struct Case {
    int id;
    BenchWindow::Ask asked;
  };
  const Case cases[] = {
      {IDC_BENCH_VERIFY_ALL, BenchWindow::Ask::SettingsFile},  // no file typed: one is asked for
      {IDC_BENCH_LOOP, BenchWindow::Ask::SettingsFile},
      {IDC_BENCH_BACK_UP, BenchWindow::Ask::BackupFolder},
      {IDC_BENCH_SAVE_REPORT, BenchWindow::Ask::ReportFile},
      {IDC_BENCH_BROWSE, BenchWindow::Ask::SettingsFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    asked.clear();
    Click(c.id);
    EXPECT_EQ(asked, (std::vector<BenchWindow::Ask>{c.asked}));
    EXPECT_FALSE(window->Bench()->Busy());
    EXPECT_EQ(Column(kColumnState), (Strings{"", ""}));
    EXPECT_EQ(Text(IDC_BENCH_FILE), "");
  }
  EXPECT_TRUE(messages.empty());
}

TEST_F(WinBench, TheSettingsFileChosenIsWhatProgramAllAndVerifyAllTake) {
  Open({"--sim-kits", "2"});
  answer = WriteFile("golden.json", kGolden);
  Click(IDC_BENCH_BROWSE);
  EXPECT_EQ(Text(IDC_BENCH_FILE), answer);
  // The file, not the groups: counter 100, low power, trim 5.
  Click(IDC_BENCH_PROGRAM_ALL);
  Settle();
  EXPECT_EQ(Column(kColumnCounter), (Strings{"100", "100"}));
  EXPECT_EQ(Column(kColumnPower), (Strings{"low", "low"}));
  EXPECT_EQ(Column(kColumnTrim), (Strings{"5", "5"}));
  asked.clear();
  Click(IDC_BENCH_VERIFY_ALL);
  Settle();
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(Column(kColumnState), (Strings{"verified", "verified"}));

  // Save Report...: the name chooses the form.
  answer = (dir / "bench.csv").string();
  Click(IDC_BENCH_SAVE_REPORT);
  const Strings csv = Lines(answer);
  ASSERT_EQ(csv.size(), 3u);
  EXPECT_EQ(csv[0].rfind("index,serial,", 0), 0u) << csv[0];
  EXPECT_TRUE(messages.empty());
}

TEST_F(WinBench, AFileThatCannotBeReadIsToldInAMessageBox) {
  Open({"--sim-kits", "2"});
  const std::string missing = (dir / "none.json").string();
  FocusAndType(IDC_BENCH_FILE, missing);
  Click(IDC_BENCH_PROGRAM_ALL);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("cannot read ", 0), 0u) << messages[0];
  EXPECT_FALSE(window->Bench()->Busy());
  EXPECT_EQ(Column(kColumnState), (Strings{"", ""}));
}

TEST_F(WinBench, TheProductionLoopOffersOnlyStopWhileItRuns) {
  const long long now = MicrosSinceProgramStart() / 1000;
  Open({"--sim-kit", "QSIM0001", "--sim-kit", "QSIM0002,plug=" + std::to_string(now + 200) + "ms"});
  FocusAndType(IDC_BENCH_FILE, WriteFile("golden.json", kGolden));
  // Space on the focused button, as a person presses it.
  ::SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(IDC_BENCH_LOOP)), TRUE);
  Key(VK_SPACE);
  ASSERT_TRUE(PumpUntil([this] {
      return Summary() == "Programmed as plugged in: 2 kits: 2 verified; waiting for the next kit (Stop ends the loop)";
    }))
      << Summary();
  for (int id : {IDC_BENCH_READ_ALL, IDC_BENCH_PROGRAM_ALL, IDC_BENCH_VERIFY_ALL, IDC_BENCH_BACK_UP,
                 IDC_BENCH_SAVE_REPORT, IDC_BENCH_LOOP}) {
    EXPECT_FALSE(Enabled(id)) << id;
  }
  EXPECT_TRUE(Enabled(IDC_BENCH_STOP));
  EXPECT_EQ(FocusedId(), IDC_BENCH_STOP);  // not lost with the button that had it
  EXPECT_EQ(Column(kColumnState), (Strings{"verified", "verified"}));

  Key(VK_SPACE);  // Stop
  Settle();
  EXPECT_EQ(Summary(), "Programmed as plugged in: 2 kits: 2 verified");
  EXPECT_TRUE(Enabled(IDC_BENCH_LOOP));
  EXPECT_FALSE(Enabled(IDC_BENCH_STOP));
  EXPECT_EQ(FocusedId(), IDC_BENCH_LOOP);
  EXPECT_TRUE(messages.empty());
}

// However many kits call at once, one message waits in the window's queue.
TEST_F(WinBench, WakesFromTheKitsThreadsPostOneMessageUntilItIsTaken) {
  Open({"--sim-kits", "1"});
  const auto wakeMessages = [this] {
    int count = 0;
    MSG message;
    while (::PeekMessageW(&message, dialog, WM_APP + 1, WM_APP + 1, PM_REMOVE)) ++count;
    return count;
  };
  for (int round = 0; round < 2; ++round) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([this] {
        for (int i = 0; i < 250; ++i) window->Wake();
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wakeMessages(), 1) << round;
    // Taken: the next wake posts again.
    ::SendMessageW(dialog, WM_APP + 1, 0, 0);
  }
}

}  // namespace
}  // namespace quillon::test
