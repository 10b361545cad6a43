#pragma once
// quillon.exe --bench: the bench window instead of the panel, with the
// panel's command line. Exit codes: 0 the window closed; 1 no window could
// be made; 128 + the signal's number when a stop (Ctrl+C: 130, Ctrl+Break:
// 131, the console's closing: 129, log-off or shut-down: 143) closed it.

#include "panel/command_line.h"

namespace quillon::win {

int RunBench(const ParseResult& parsed);

}  // namespace quillon::win
