/*
 * Asks the user for a path through the system's open or save dialog, looked up in comdlg32 at run
 * time, and returns it as UTF-8.
 */
#include "win/file_dialog.h"

#include <commdlg.h>

#include "win/wide_text.h"

namespace quillon::win {

std::string AskFileName(HWND owner, const FileQuestion& question) {
  using FileDialog = BOOL(WINAPI*)(LPOPENFILENAMEW);
  // Static, so the library is loaded once and a failed load is not tried again.
  static HMODULE dialogs = ::LoadLibraryExW(L"comdlg32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  const auto ask = dialogs == nullptr ? nullptr
                                      : reinterpret_cast<FileDialog>(reinterpret_cast<void*>(::GetProcAddress(
                                            dialogs, question.save ? "GetSaveFileNameW" : "GetOpenFileNameW")));
  if (ask == nullptr) return {};
  wchar_t path[MAX_PATH] = {};
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = question.filter;
  // The dialog also reads this buffer: starting empty, it proposes no file name.
  dialog.lpstrFile = path;
  dialog.nMaxFile = MAX_PATH;
  dialog.lpstrDefExt = question.defaultExtension;
  dialog.lpstrTitle = question.title;
  dialog.Flags = OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | (question.save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST);
  return ask(&dialog) ? Utf8(path) : std::string();
}

}  // namespace quillon::win
