#pragma once
// Text as Python's repr() shows it, for the module's reprs: a serial
// number, a USB string or a path (its bytes as os.fsdecode takes them),
// in single quotes, with backslashes and quotes escaped, control
// characters, C1 controls and the characters that print nothing or
// reorder text (separators, zero-width and bidirectional marks) as \xNN or
// \uNNNN, and a byte that is not UTF-8 as the surrogate os.fsdecode makes
// of it, \udcNN. What it shows reads back as the same str in Python and
// can neither move a terminal's cursor nor make one line pass for another.

#include <string>
#include <string_view>

namespace quillon::python {

std::string PythonQuoted(std::string_view text);

}  // namespace quillon::python
