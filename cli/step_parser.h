#pragma once
// The command line, parsed as a plain function of its words (and of the
// configuration file, when a reader of it is given): nothing else is read
// and nothing touches the kit. Every step and value is checked here, so a
// bad argument stops the call before the kit is opened.
//
// Grammar: quillonctl [OPTION...] STEP [STEP...]; options may stand
// anywhere. A step's own options (--save, --counter, --from, ...) follow
// it. Options take their value as the next word or after '='.
//
// The configuration file (options/user_config.h) gives what the command
// line does not: the driver, --backup, --log and, for --all, --report; an
// alias given to --device stands for its serial number. An option on the
// command line always wins; --no-config leaves the file unread.

#include <functional>
#include <string>
#include <vector>

#include "cli/invocation.h"

namespace quillon::cli {

using ConfigReader = std::function<UserConfigRead()>;

// args excludes the program name. readConfig is called once the words are
// read, unless --no-config is among them; without it no file is read.
Invocation ParseInvocation(const std::vector<std::string>& args, const ConfigReader& readConfig = {});

}  // namespace quillon::cli
