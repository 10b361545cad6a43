#pragma once
// Text is UTF-8 everywhere in Quillon; Windows shows UTF-16. These convert
// at the boundary, where a text goes to or comes from a Win32 call.

#include <string>
#include <string_view>

namespace quillon::win {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

}  // namespace quillon::win
