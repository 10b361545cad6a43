#pragma once
// What the user is shown of an operation's messages: each once, in the
// order they came; one that came more than once says how often in its
// detail, under the detail it already has.

#include <string>
#include <vector>

#include "link/notices.h"

namespace quillon {

// "This happened 3 times during this operation."
std::string RepeatNote(int count);

std::vector<Message> MessagesToShow(const Notices& notices);

}  // namespace quillon
