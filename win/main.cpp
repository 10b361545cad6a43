/*
 * Runs the panel on the program's arguments and returns its exit code.
 */
#include "win/panel_program.h"

int main() { return quillon::win::RunPanel(quillon::win::ProgramArguments()); }
