#pragma once
// The command line, parsed as a plain function of its words: no file is
// read and nothing touches the kit. Every step and value is checked here,
// so a bad argument stops the call before the kit is opened.
//
// Grammar: quillonctl [OPTION...] STEP [STEP...]; options may stand
// anywhere. A step's own options (--save, --counter, --from, ...) follow
// it. Options take their value as the next word or after '='.

#include <string>
#include <vector>

#include "cli/steps.h"

namespace quillon::cli {

// args excludes the program name.
Invocation ParseInvocation(const std::vector<std::string>& args);

}  // namespace quillon::cli
