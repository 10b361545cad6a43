#pragma once
// One quillonctl call from its arguments to its exit code: parse and check
// everything, open the kit, run the steps, close the kit.

#include <cstdio>
#include <string>
#include <vector>

namespace quillon::cli {

// args excludes the program name. Reports go to out, errors to err.
int RunQuillonctl(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace quillon::cli
