// The bench window's message box and its file and folder dialogs. The
// common dialogs' library and COM are loaded when a dialog is first asked
// for, as the panel loads them: quillon.exe starts without them.
#include "win/bench_window.h"

#include <shlobj.h>

#include "win/file_dialog.h"
#include "win/panel_window.h"
#include "win/wide_text.h"

namespace quillon::win {
namespace {

constexpr wchar_t kBenchTitle[] = L"Quillon Bench";

std::string AskReportFile(HWND owner) {
  // The name's ending chooses the report's form: .csv CSV, else JSON Lines.
  return AskFileName(owner, {true, L"JSON Lines (*.jsonl)\0*.jsonl\0CSV (*.csv)\0*.csv\0All files (*.*)\0*.*\0",
                             L"jsonl", L"Save Report"});
}

// The shell's folder dialog wants COM on the thread that shows it.
void ComOnThisThread() {
  using Initialise = HRESULT(WINAPI*)(LPVOID, ::DWORD);
  static HMODULE com = ::LoadLibraryExW(L"ole32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  const auto initialise = com == nullptr ? nullptr
                                         : reinterpret_cast<Initialise>(
                                               reinterpret_cast<void*>(::GetProcAddress(com, "CoInitializeEx")));
  static const bool once = initialise != nullptr &&
                           SUCCEEDED(initialise(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
  (void)once;
}

std::string AskBackupFolder(HWND owner) {
  ComOnThisThread();
  wchar_t path[MAX_PATH] = {};
  BROWSEINFOW browse{};
  browse.hwndOwner = owner;
  browse.lpszTitle = L"The folder for the kits' backups (one file per kit):";
  browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderW(&browse);
  if (chosen == nullptr) return {};
  const bool found = ::SHGetPathFromIDListW(chosen, path) != FALSE;
  ::ILFree(chosen);
  return found ? Utf8(path) : std::string();
}

}  // namespace

void ShowBenchMessage(HWND owner, const std::string& text) {
  ::MessageBoxW(owner, Wide(text).c_str(), kBenchTitle, MB_OK | MB_ICONWARNING);
}

std::string AskBenchPath(HWND owner, BenchWindow::Ask what) {
  switch (what) {
    case BenchWindow::Ask::SettingsFile:
      return AskForSettingsFile(owner, false);
    case BenchWindow::Ask::BackupFolder:
      return AskBackupFolder(owner);
    case BenchWindow::Ask::ReportFile:
      return AskReportFile(owner);
  }
  return {};
}

}  // namespace quillon::win
