#pragma once
// The names a value may take, as a message lists them: "1, 10, 100 or none".

#include <span>
#include <string>
#include <string_view>

namespace quillon {

std::string ChoiceList(std::span<const std::string_view> names);

}  // namespace quillon
