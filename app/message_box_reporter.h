#pragma once
// The reporter the panel installs: every message in a modal message box
// with an OK button and the application's name as title.

#include "app/reporter.h"

namespace quillon::app {

void ShowMessageBox(const Message& message);

// The end of the panel after a failed bus write: output flushed, then exit.
[[noreturn]] void ExitProcess(int exitCode);

Reporter MakeMessageBoxReporter();

// After a stop request: the message boxes open now close as OK closes them,
// and later messages go to standard error, as nobody is there to answer a
// box any more.
void DismissMessageBoxes();

}  // namespace quillon::app
