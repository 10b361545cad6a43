#pragma once
// What both window fixtures do with a window of their own loop: its
// messages handled as a program's loop handles them, and a control's text.

#include <windows.h>

#include <string>

namespace quillon::test {

// Every waiting message handled (through IsDialogMessage while dialog is
// a window), then the window painted, three rounds.
void PumpDialogMessages(HWND dialog);

std::string WindowText(HWND window);

}  // namespace quillon::test
