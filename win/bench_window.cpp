#include "win/bench_window.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "link/printable_text.h"
#include "panel/dialog_template.h"
#include "win/dialog_builder.h"
#include "win/wide_text.h"

namespace quillon::win {
namespace {

constexpr UINT kWakeMessage = WM_APP + 1;   // the logic has something new
constexpr UINT kStartMessage = WM_APP + 2;  // the window shows: the listing starts
constexpr UINT kStopMessage = WM_APP + 3;   // a stop signal: wParam its number
constexpr UINT_PTR kRefreshTimer = 1;
constexpr UINT kRefreshMs = 200;  // in case a wake goes missing (a full queue)

constexpr char kTitle[] = "Quillon Bench";
constexpr int kEndOfSessionSignal = 15;  // as SIGTERM ends it on Linux

// Everything but Stop: offered only while no action runs.
constexpr int kActions[] = {IDC_BENCH_READ_ALL, IDC_BENCH_PROGRAM_ALL, IDC_BENCH_VERIFY_ALL,
                            IDC_BENCH_BACK_UP,  IDC_BENCH_SAVE_REPORT, IDC_BENCH_LOOP};

std::string Trimmed(std::string text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.back())) text.pop_back();
  const auto first = std::find_if_not(text.begin(), text.end(), blank);
  return std::string(first, text.end());
}

}  // namespace

BenchWindow::BenchWindow(BenchSetup setup)
    : showMessage(&ShowBenchMessage),
      askPath(&AskBenchPath),
      setup_(std::move(setup)),
      bench_(std::make_unique<BenchPanel>(setup_, *this)),
      controls_(BenchControls()),
      icon_(::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME))) {}

BenchWindow::~BenchWindow() {
  if (hwnd_ != nullptr) ::DestroyWindow(hwnd_);
  bench_.reset();  // a window never made: the bench still ends before the host it wakes
}

std::vector<WORD> BenchWindow::MakeTemplate() {
  const INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES};
  ::InitCommonControlsEx(&classes);
  // An empty dialog of the panel's font; the controls are made in
  // WM_INITDIALOG, as the list view has no place in a template's table.
  const DialogTemplate dialog{0, kTitle, kBenchWidth, kBenchHeight, "MS Sans Serif", 8, true, {}};
  DialogFrame frame = MainDialogFrame();
  frame.style = (frame.style & ~static_cast<::DWORD>(DS_MODALFRAME)) | WS_THICKFRAME;
  return BuildDialogTemplate(dialog, frame);
}

INT_PTR BenchWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      OnCommand(LOWORD(wParam), HIWORD(wParam));
      return TRUE;
    case WM_NOTIFY:
      return OnNotify(*reinterpret_cast<const NMHDR*>(lParam));
    case WM_TIMER:
      if (wParam != kRefreshTimer) return FALSE;
      Update();
      return TRUE;
    case kWakeMessage:
      Update();
      return TRUE;
    case kStartMessage:
      if (bench_) bench_->StartListing();
      Update();
      return TRUE;
    case kStopMessage:
      EndByStop(static_cast<int>(wParam));
      return TRUE;
    case WM_SIZE:
      OnSize();
      return TRUE;
    case WM_GETMINMAXINFO:
      OnMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(lParam));
      return Answer(0);
    case WM_QUERYENDSESSION:
      return Answer(TRUE);  // never held up: the bench ends with the session
    case WM_ENDSESSION:
      if (wParam) EndByStop(kEndOfSessionSignal);
      return Answer(0);
    case WM_NCDESTROY:
      OnNcDestroy();
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR BenchWindow::OnInitDialog() {
  ::SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  ::SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
  const auto font = static_cast<WPARAM>(::SendMessageW(hwnd_, WM_GETFONT, 0, 0));
  RECT client{};
  ::GetClientRect(hwnd_, &client);
  // In tab order: the order they are made in.
  for (const BenchControl& control : controls_) {
    const RECT place = PlaceFor(control, hwnd_, SIZE{client.right, client.bottom});
    const ::DWORD exStyle = control.id == IDC_BENCH_KITS ? WS_EX_CLIENTEDGE : 0;
    HWND made = ::CreateWindowExW(exStyle, control.className, Wide(control.text).c_str(), control.style, place.left,
                                  place.top, place.right - place.left, place.bottom - place.top, hwnd_,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(control.id)),
                                  ::GetModuleHandleW(nullptr), nullptr);
    if (made == nullptr) return FALSE;
    ::SendMessageW(made, WM_SETFONT, font, FALSE);
  }
  table_.Attach(::GetDlgItem(hwnd_, IDC_BENCH_KITS));
  // The panel's defaults: the first button of each group.
  for (int first : BenchRadioGroups()) ::CheckDlgButton(hwnd_, first, BST_CHECKED);
  ShowBusy(false);
  table_.ShowSort(bench_->SortColumn(), bench_->SortAscending());
  wakeTarget_.store(hwnd_);
  ::SetTimer(hwnd_, kRefreshTimer, kRefreshMs, nullptr);
  // Once the window shows, the driver is asked for its kits.
  ::PostMessageW(hwnd_, kStartMessage, 0, 0);
  // A stop that came while the window was being made.
  if (const int signal = stopPending_.load(); signal != 0) ::PostMessageW(hwnd_, kStopMessage, signal, 0);
  ::SetFocus(table_.Window());
  return FALSE;  // the focus is set: the table
}

void BenchWindow::OnCommand(int id, int code) {
  if (result_ != 0 || !bench_) return;  // ending: the controls go without telling
  if (id == IDCANCEL) {
    End(IDCANCEL);  // Escape, the close box, Alt+F4
  } else if (code == BN_CLICKED && id != IDOK) {
    // Enter in the table (IDOK) does nothing: the window closes only when asked.
    Act(id);
  }
}

INT_PTR BenchWindow::OnNotify(const NMHDR& header) {
  if (!bench_ || header.idFrom != IDC_BENCH_KITS) return FALSE;
  if (header.code == LVN_COLUMNCLICK) {
    bench_->SortBy(reinterpret_cast<const NMLISTVIEW&>(header).iSubItem);
    table_.ShowAll(bench_->Rows());
    table_.ShowSort(bench_->SortColumn(), bench_->SortAscending());
    return Answer(0);
  }
  if (header.code == LVN_KEYDOWN && reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey == 'A' &&
      ::GetKeyState(VK_CONTROL) < 0) {
    // Ctrl+A: every row.
    LVITEMW all{};
    all.stateMask = all.state = LVIS_SELECTED;
    ::SendMessageW(table_.Window(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&all));
    return Answer(0);
  }
  LRESULT result = 0;
  return table_.OnNotify(header, bench_->Rows(), result) ? Answer(result) : FALSE;
}

void BenchWindow::OnSize() {
  RECT client{};
  ::GetClientRect(hwnd_, &client);
  if (client.right == 0 || ::GetDlgItem(hwnd_, IDC_BENCH_KITS) == nullptr) return;  // minimised, or not made yet
  // Every control moved first, then the whole window drawn once: moved one
  // by one, a control drawn early is wiped by the background drawn later.
  ::SendMessageW(hwnd_, WM_SETREDRAW, FALSE, 0);
  for (const BenchControl& control : controls_) {
    const RECT place = PlaceFor(control, hwnd_, SIZE{client.right, client.bottom});
    ::MoveWindow(::GetDlgItem(hwnd_, control.id), place.left, place.top, place.right - place.left,
                 place.bottom - place.top, FALSE);
  }
  table_.FitStateColumn();
  ::SendMessageW(hwnd_, WM_SETREDRAW, TRUE, 0);
  ::RedrawWindow(hwnd_, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}

void BenchWindow::OnMinMaxInfo(MINMAXINFO& info) const {
  if (hwnd_ == nullptr) return;
  // Never smaller than it opens: every control keeps its room.
  RECT least{0, 0, kBenchWidth, kBenchHeight};
  ::MapDialogRect(hwnd_, &least);
  ::AdjustWindowRectEx(&least, static_cast<::DWORD>(::GetWindowLongW(hwnd_, GWL_STYLE)), FALSE,
                       static_cast<::DWORD>(::GetWindowLongW(hwnd_, GWL_EXSTYLE)));
  info.ptMinTrackSize = POINT{least.right - least.left, least.bottom - least.top};
}

// The actions.

void BenchWindow::Act(int id) {
  if (id == IDC_BENCH_BROWSE) {
    const std::string path = AskFor(Ask::SettingsFile);
    if (!path.empty() && hwnd_ != nullptr) ::SetDlgItemTextW(hwnd_, IDC_BENCH_FILE, Wide(path).c_str());
    return;
  }
  if (id == IDC_BENCH_STOP) {
    bench_->Stop();
    Update();
    return;
  }
  if (std::find(std::begin(kActions), std::end(kActions), id) == std::end(kActions)) return;  // a radio button
  lastAction_ = id;
  const StepResult result = RunAction(id, table_.SelectedKeys());
  // A dialog that asked may have outlived the window (a stop signal).
  if (!bench_) return;
  Update();
  if (result.Failed()) showMessage(hwnd_, ShownText(result.failure.text));
}

StepResult BenchWindow::RunAction(int id, const std::vector<std::string>& keys) {
  StepResult nothing;  // a dialog cancelled: nothing started, nothing to say
  switch (id) {
    case IDC_BENCH_READ_ALL:
      return bench_->ReadAll(keys);
    case IDC_BENCH_PROGRAM_ALL: {
      const std::string file = SettingsFileText();
      return file.empty() ? bench_->ProgramAll(keys, Choice()) : bench_->ProgramAllFrom(keys, file);
    }
    case IDC_BENCH_VERIFY_ALL: {
      const std::string file = SettingsFileOrAsk();
      return file.empty() || !bench_ ? nothing : bench_->VerifyAll(keys, file);
    }
    case IDC_BENCH_BACK_UP: {
      const std::string folder = AskFor(Ask::BackupFolder);
      return folder.empty() || !bench_ ? nothing : bench_->BackUpAll(keys, folder);
    }
    case IDC_BENCH_SAVE_REPORT: {
      const std::string path = AskFor(Ask::ReportFile);
      return path.empty() || !bench_ ? nothing : bench_->SaveReport(path);
    }
    case IDC_BENCH_LOOP: {
      const std::string file = SettingsFileOrAsk();
      return file.empty() || !bench_ ? nothing : bench_->ProgramEachPlugged(file);
    }
    default:
      return nothing;
  }
}

std::string BenchWindow::SettingsFileText() const {
  HWND edit = ::GetDlgItem(hwnd_, IDC_BENCH_FILE);
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(edit)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
  return Trimmed(Utf8(text));
}

std::string BenchWindow::SettingsFileOrAsk() {
  const std::string typed = SettingsFileText();
  return typed.empty() ? AskFor(Ask::SettingsFile) : typed;
}

std::string BenchWindow::AskFor(Ask what) { return askPath ? askPath(hwnd_, what) : std::string(); }

ProgramChoice BenchWindow::Choice() const {
  // Each group's checked button by its place; the groups' orders are the enums'.
  const auto index = [this](int first) {
    const std::vector<int> ids = RadioGroupIds(MainDialogTemplate(), first);
    for (std::size_t i = 0; i < ids.size(); ++i) {
      if (::IsDlgButtonChecked(hwnd_, ids[i]) == BST_CHECKED) return static_cast<int>(i);
    }
    return 0;
  };
  ProgramChoice choice;
  choice.counter = static_cast<Counter>(index(IDC_COUNTER_1));
  choice.mode = static_cast<OpMode>(index(IDC_ASTABLE));
  choice.power = static_cast<PowerMode>(index(IDC_MICRO_POWER));
  choice.trip = static_cast<TripLevels>(index(IDC_STD_TRIP));
  return choice;
}

// What the logic has new.

void BenchWindow::Wake() {
  if (wakePosted_.exchange(true)) return;  // one message is enough for every change before it
  HWND target = wakeTarget_.load();
  if (target == nullptr || !::PostMessageW(target, kWakeMessage, 0, 0)) wakePosted_.store(false);
}

void BenchWindow::Update() {
  wakePosted_.store(false);  // a change from now on posts again
  if (!bench_ || hwnd_ == nullptr) return;
  const BenchChanges changes = bench_->Refresh();
  if (changes.rows) {
    table_.ShowAll(bench_->Rows());
  } else {
    table_.ShowChanged(changes.changed);
  }
  if (changes.summary) ::SetDlgItemTextW(hwnd_, IDC_BENCH_SUMMARY, Wide(ShownText(bench_->Summary())).c_str());
  ShowBusy(bench_->Busy());
}

void BenchWindow::ShowBusy(bool busy) {
  if (busy == shownBusy_) return;
  shownBusy_ = busy;
  HWND focus = ::GetFocus();
  HWND stop = ::GetDlgItem(hwnd_, IDC_BENCH_STOP);
  const auto moveFocus = [this](HWND to) {
    ::SendMessageW(hwnd_, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(to), TRUE);
  };
  // The focus never stays on a button being disabled: Stop takes it while
  // an action runs, and gives it back to the action's button after.
  if (busy) {
    ::EnableWindow(stop, TRUE);
    bool focusOnAction = false;
    for (int id : kActions) focusOnAction = focusOnAction || focus == ::GetDlgItem(hwnd_, id);
    if (focusOnAction) moveFocus(stop);
    for (int id : kActions) ::EnableWindow(::GetDlgItem(hwnd_, id), FALSE);
  } else {
    for (int id : kActions) ::EnableWindow(::GetDlgItem(hwnd_, id), TRUE);
    if (focus == stop) moveFocus(::GetDlgItem(hwnd_, lastAction_));
    ::EnableWindow(stop, FALSE);
  }
}

// How it ends.

void BenchWindow::End(int result) {
  result_ = result;
  if (modal_) {
    ::EndDialog(hwnd_, result);
  } else {
    ::DestroyWindow(hwnd_);
  }
}

void BenchWindow::PostStop(int signal) {
  int none = 0;
  stopPending_.compare_exchange_strong(none, signal);
  if (HWND target = wakeTarget_.load(); target != nullptr) ::PostMessageW(target, kStopMessage, signal, 0);
}

void BenchWindow::EndByStop(int signal) {
  // At once, even from within a message box's or a file dialog's loop: the
  // window goes with whatever it owns, and the bench with it.
  if (stopSignal_ == 0) stopSignal_ = signal;
  if (hwnd_ == nullptr) return;
  if (result_ == 0) result_ = IDCANCEL;
  if (modal_) ::EndDialog(hwnd_, result_);
  ::DestroyWindow(hwnd_);
}

void BenchWindow::OnNcDestroy() {
  if (gone_) return;
  gone_ = true;
  if (result_ == 0) result_ = IDCANCEL;  // destroyed from outside
  wakeTarget_.store(nullptr);
  hwnd_ = nullptr;
  // Every kit stopped, its supply off, its session closed: the kits'
  // threads end here, and nothing wakes a window that has gone.
  bench_.reset();
}

}  // namespace quillon::win
