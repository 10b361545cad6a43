#pragma once
// The file dialog behind the window menu's settings entries.

#include <QString>

namespace quillon::app {

// Asks for a settings file to save to (save) or to load from; empty when
// the user cancels.
QString AskForSettingsFile(bool save);

}  // namespace quillon::app
