#pragma once
// quillonctl --help and --version.

#include <string>

namespace quillon::cli {

std::string UsageText();
std::string VersionText();

}  // namespace quillon::cli
