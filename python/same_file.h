#pragma once
// Whether two paths name one file: the same file when both exist, else the
// same absolute path once what exists of it is resolved (links, "..", ".").

#include <string>

namespace quillon::python {

bool SameFile(const std::string& a, const std::string& b);

}  // namespace quillon::python
