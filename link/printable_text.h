#pragma once
// Text from outside the program (a kit's USB strings, a file's keys and
// values, a path) as it may be shown on a terminal or in a message: control
// characters (C0, DEL, C1), bytes that are not UTF-8 and the marks that
// reorder bidirectional text become visible escapes, "\x1B" or "\u202E".
// Such text can then neither move the cursor, recolour the terminal nor
// make one line pass for another. Everything else stays as it is.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

std::string PrintableText(std::string_view text);
// The same between double quotes, as a path is shown in a message.
std::string QuotedText(std::string_view text);

// The length of the well-formed UTF-8 sequence starting at text[at] and its
// code point; 0 when the bytes there are not UTF-8 (overlong forms,
// surrogates and points past U+10FFFF among them).
std::size_t Utf8Sequence(std::string_view text, std::size_t at, std::uint32_t& point);

}  // namespace quillon
