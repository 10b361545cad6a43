#pragma once
// The About box: template 100 of the panel's tables, run modally over the
// main window. Its OK button (the default push button) or Escape closes it.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace quillon::win {

void RunAboutBox(HWND owner);

}  // namespace quillon::win
