#pragma once
// A chip's settings kept before a session changes them, so that every
// change can be undone by programming the file back: a settings file in a
// folder of the user's, named by the kit's serial number and the time,
// "FT3ABC12-20261217-153012.json", written as a kept file. A name already
// taken (the same kit in the same second, or two kits that share a serial
// number) gets "-2", "-3", ...: a backup never replaces another.

#include <ctime>
#include <string>
#include <string_view>

#include "chip/settings_file.h"

namespace quillon {

// A serial number as part of a file name: letters, digits, '-' and '_'
// stay (a leading '-' does not), every other byte is "%XX"; no serial
// number is "no-serial".
std::string FileNamePartOf(std::string_view serial);

// "SERIAL-YYYYMMDD-HHMMSS" in local time, without the ".json".
std::string BackupStem(std::string_view serial, std::time_t when);

// Saves the settings into folder under a name of their own; the path, or
// empty and the reason naming the file.
std::string SaveBackup(const std::string& folder, std::string_view serial, std::time_t when,
                       const ChipSettings& settings, std::string& error);

// Why a folder cannot take backups ("the folder "X" does not exist"), or
// empty when it can; for the check before anything is done.
std::string BackupFolderProblem(const std::string& folder);

}  // namespace quillon
