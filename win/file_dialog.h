#pragma once
// The common file dialog, for every window of ours that asks for a file.
// Its library (comdlg32) is loaded when a file is first asked for: loading
// it with the program would slow every start for rarely used entries.

#include <windows.h>

#include <string>

namespace quillon::win {

struct FileQuestion {
  bool save = false;                         // a file to write (asks before replacing one)
  const wchar_t* filter = nullptr;           // "Name (*.x)\0*.x\0...\0"
  const wchar_t* defaultExtension = nullptr;  // without the dot
  const wchar_t* title = nullptr;            // null: the dialog's own
};

// The path chosen, or empty when the user cancels (or no dialog could be shown).
std::string AskFileName(HWND owner, const FileQuestion& question);

}  // namespace quillon::win
