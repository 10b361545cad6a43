#pragma once
// What quillonctl says about its configuration file: 'quillonctl config'
// (the file's path and what it sets, or that there is none), and the note
// that names the file's lines behind a call's defaults.

#include <optional>
#include <string>
#include <vector>

#include "session/steps.h"

namespace quillon::cli {

// The text of 'quillonctl config'. config: the file as read; none with
// --no-config. path: where the file is looked for (empty: no folder known).
std::string FormatUserConfig(const std::optional<UserConfig>& config, const std::string& path);

// "/home/me/.config/quillon/quillonctl.conf gives backup (line 3), log (line 4)";
// empty when the file gave nothing.
std::string ConfigUseText(const std::string& path, const std::vector<ConfigUse>& uses);

}  // namespace quillon::cli
