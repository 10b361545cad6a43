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

// A message carries outside text as it came, between two marks, and the
// place that writes the message out escapes it there, once: ShownText() for a
// terminal, a log, a CSV report, an exception or a message box, RawText() for
// a JSON report, whose own escaping then keeps the text exact. The marks
// are the control characters SO and SI (a DLE before either, or before a
// DLE, inside the text), which the program's own words never hold.
std::string Outside(std::string_view text);
// Outside text between double quotes, as a path is named in a message.
std::string QuotedText(std::string_view text);
// The message as it is written out: outside text as PrintableText shows it,
// line breaks included; the program's own words as they are, except that a
// control character other than a line break ("\n", "\r\n") or a tab is
// escaped there too, so outside text added without its marks still cannot
// reach a terminal.
std::string ShownText(std::string_view message);
// The same on one line, as a message that is one line by its nature (a
// usage error quoting an argument as it was typed): its line breaks and
// tabs are escaped too.
std::string ShownLine(std::string_view message);
// The message up to its first line break, a line break of outside text not
// counted: that one is shown as an escape.
std::string FirstLine(std::string_view message);
// The message with its marks taken out, every byte as it came.
std::string RawText(std::string_view message);

// The length of the well-formed UTF-8 sequence starting at text[at] and its
// code point; 0 when the bytes there are not UTF-8 (overlong forms,
// surrogates and points past U+10FFFF among them).
std::size_t Utf8Sequence(std::string_view text, std::size_t at, std::uint32_t& point);

}  // namespace quillon
