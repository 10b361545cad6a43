#pragma once
// The file dialog behind the window menu's settings entries.

#include <QString>

namespace quillon::app {

// Asks for a settings file to save to (save) or to load from; empty when
// the user cancels.
QString AskForSettingsFile(bool save);

// The window menu's "Bench...": this program again with the panel's own
// options and --bench, as a process of its own (the panel keeps its kit).
// A program that cannot be started is said in a message box.
void StartBenchProgram();

}  // namespace quillon::app
