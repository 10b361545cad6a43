#include "tests/win/bench_fixture.h"

#include <commctrl.h>

#include <fstream>
#include <utility>

#include "options/kit_options.h"
#include "tests/win/dialog_pump.h"
#include "win/wide_text.h"

namespace quillon::test {
namespace {

LPARAM At(const RECT& area) { return MAKELPARAM((area.left + area.right) / 2, (area.top + area.bottom) / 2); }

// Generous: the kits run on threads of their own, on simulated clocks.
constexpr int kMostRounds = 1200;
constexpr ::DWORD kRoundMs = 50;

}  // namespace

void BenchFixture::SetUp() {
  dir = std::filesystem::temp_directory_path() /
        ("quillon-win-bench-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
}

void BenchFixture::TearDown() {
  window.reset();  // the window goes, and every kit stops with it
  Pump();
  dialog = nullptr;
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
}

void BenchFixture::Open(const Strings& simOptions, const std::string& reportPath) {
  KitOptions options;
  options.driver = "sim";
  for (std::size_t i = 0; i + 1 < simOptions.size(); i += 2) {
    ASSERT_EQ(ReadKitOption(simOptions[i], simOptions[i + 1], options), "") << simOptions[i];
  }
  BenchSetup setup{options, reportPath, true, 20};
  messages.clear();
  asked.clear();
  window = std::make_unique<win::BenchWindow>(setup);
  window->showMessage = [this](HWND, const std::string& text) { messages.push_back(text); };
  window->askPath = [this](HWND, win::BenchWindow::Ask what) {
    asked.push_back(what);
    return answer;
  };
  dialog = window->Create();
  ASSERT_NE(dialog, nullptr) << "the window could not be made: " << ::GetLastError();
  // Listed: the summary counts the kits.
  ASSERT_TRUE(PumpUntil([this] { return !Summary().empty(); })) << "no kits listed";
}

void BenchFixture::Pump() {
  PumpDialogMessages(dialog);
}

bool BenchFixture::PumpUntil(const std::function<bool()>& done) {
  for (int round = 0; round < kMostRounds; ++round) {
    Pump();
    if (done()) return true;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, kRoundMs, QS_ALLINPUT);
  }
  return false;
}

void BenchFixture::Settle() {
  ASSERT_TRUE(PumpUntil([this] { return window->Bench() != nullptr && !window->Bench()->Busy(); }))
      << "the action did not end: " << Summary();
}

HWND BenchFixture::Control(int id) const { return ::GetDlgItem(dialog, id); }

std::string BenchFixture::Text(int id) const { return WindowText(Control(id)); }

bool BenchFixture::Enabled(int id) const { return ::IsWindowEnabled(Control(id)) != FALSE; }

bool BenchFixture::Checked(int id) const { return ::IsDlgButtonChecked(dialog, id) == BST_CHECKED; }

int BenchFixture::FocusedId() const { return ::GetFocus() != nullptr ? ::GetDlgCtrlID(::GetFocus()) : 0; }

void BenchFixture::Click(int id) {
  ASSERT_NE(Control(id), nullptr) << id;
  ::SendMessageW(Control(id), BM_CLICK, 0, 0);
  Pump();
}

void BenchFixture::Key(UINT virtualKey) {
  HWND focus = ::GetFocus();
  ASSERT_NE(focus, nullptr) << "no control has the focus";
  ::PostMessageW(focus, WM_KEYDOWN, virtualKey, 1);
  ::PostMessageW(focus, WM_KEYUP, virtualKey, 0xC0000001);
  Pump();
}

void BenchFixture::AltKey(char letter) {
  HWND focus = ::GetFocus();
  ASSERT_NE(focus, nullptr) << "no control has the focus";
  // Bit 29: the Alt key is down.
  ::PostMessageW(focus, WM_SYSCHAR, static_cast<WPARAM>(letter), 1 | (1 << 29));
  Pump();
}

void BenchFixture::FocusAndType(int id, const std::string& text) {
  ::SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Control(id)), TRUE);
  Pump();
  ASSERT_EQ(::GetFocus(), Control(id)) << id;
  for (wchar_t c : win::Wide(text)) ::PostMessageW(Control(id), WM_CHAR, c, 1);
  Pump();
}

void BenchFixture::ClickRow(int row, bool control) {
  HWND list = Control(win::IDC_BENCH_KITS);
  RECT cell{};
  cell.top = kColumnSerial;
  cell.left = LVIR_BOUNDS;
  ASSERT_TRUE(::SendMessageW(list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell)));
  const WPARAM keys = MK_LBUTTON | (control ? MK_CONTROL : 0);
  ::PostMessageW(list, WM_LBUTTONDOWN, keys, At(cell));
  ::PostMessageW(list, WM_LBUTTONUP, keys & ~static_cast<WPARAM>(MK_LBUTTON), At(cell));
  Pump();
}

void BenchFixture::ClickHeader(int column) {
  HWND header = reinterpret_cast<HWND>(::SendMessageW(Control(win::IDC_BENCH_KITS), LVM_GETHEADER, 0, 0));
  RECT item{};
  ASSERT_TRUE(::SendMessageW(header, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&item)));
  ::PostMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, At(item));
  ::PostMessageW(header, WM_LBUTTONUP, 0, At(item));
  Pump();
}

std::string BenchFixture::Cell(int row, int column) const {
  wchar_t text[512] = {};
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = 512;
  ::SendMessageW(Control(win::IDC_BENCH_KITS), LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                 reinterpret_cast<LPARAM>(&item));
  return win::Utf8(text);
}

std::vector<Strings> BenchFixture::Rows() const {
  const int count = static_cast<int>(::SendMessageW(Control(win::IDC_BENCH_KITS), LVM_GETITEMCOUNT, 0, 0));
  std::vector<Strings> rows(static_cast<std::size_t>(count));
  for (int row = 0; row < count; ++row) {
    for (int column = 0; column < kColumnCount; ++column) rows[row].push_back(Cell(row, column));
  }
  return rows;
}

Strings BenchFixture::Column(int column) const {
  Strings cells;
  for (const Strings& row : Rows()) cells.push_back(row[static_cast<std::size_t>(column)]);
  return cells;
}

std::string BenchFixture::WriteFile(const std::string& name, const std::string& text) const {
  const std::filesystem::path path = dir / name;
  std::ofstream(path) << text;
  return path.string();
}

}  // namespace quillon::test
