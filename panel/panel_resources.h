#pragma once
// The panel's texts and commands that are no control of the dialog
// template: the application's name, the title, the window menu's entries.

#include <string>

namespace quillon {

inline constexpr char kAppName[] = "Quillon";  // also the message boxes' title
// Shown in the window title; independent of the file version.
inline constexpr char kVersionText[] = "15.0729";
inline constexpr char kTitleFormat[] = "ZT 7410C Demo Kit  Ver:%s";

inline constexpr unsigned IDS_ABOUTBOX = 101;
inline constexpr unsigned IDM_ABOUTBOX = 0x0010;  // system command of the About entry
// The window menu's settings entries (system commands, low four bits 0).
inline constexpr unsigned IDM_SAVE_SETTINGS = 0x0200;
inline constexpr unsigned IDM_LOAD_SETTINGS = 0x0210;
// The window menu's entry that opens the bench window beside the panel.
inline constexpr unsigned IDM_BENCH = 0x0220;

inline constexpr char kSaveSettingsText[] = "Save Settings...";
inline constexpr char kLoadSettingsText[] = "Load Settings...";
inline constexpr char kBenchText[] = "Bench...";

// The string with the identifier; empty when there is none.
std::string ResourceString(unsigned id);

// The title: the format filled with the version text.
std::string PanelTitle();

}  // namespace quillon
