#pragma once
// The Windows panel's program: the command line (the panel's, as on Linux)
// is read before any window exists, then the window runs modally and the
// process ends when it has closed. Exit codes: 0 the window closed (or
// --help, --version); 1 a failed write to the kit ended the panel, or no
// window could be made; 2 a bad command line or a trace file that cannot
// be written. With --bench the bench window runs instead (bench_program.h).

#include <string>
#include <vector>

namespace quillon::win {

// args excludes the program's name; returns the exit code.
int RunPanel(const std::vector<std::string>& args);

// The program's arguments, as UTF-8, without its name.
std::vector<std::string> ProgramArguments();

// Text for the person who started the program: on the output (or error)
// stream when it goes somewhere, else on the console the program was
// started from, else in a message box.
void TellUser(const std::string& text, bool error);

}  // namespace quillon::win
