#include "python/python_text.h"

#include <cstdint>
#include <cstdio>

#include "link/printable_text.h"

namespace quillon::python {
namespace {

// Characters Python does not print as they are (str.isprintable() is
// false): controls, separators other than the space, format characters.
bool Unprintable(std::uint32_t point) {
  struct Range {
    std::uint32_t low, high;
  };
  static constexpr Range kRanges[] = {
      {0x00, 0x1F},     {0x7F, 0xA0},     {0xAD, 0xAD},     {0x600, 0x605},   {0x61C, 0x61C},
      {0x6DD, 0x6DD},   {0x70F, 0x70F},   {0x1680, 0x1680}, {0x180E, 0x180E}, {0x2000, 0x200F},
      {0x2028, 0x202F}, {0x205F, 0x2064}, {0x2066, 0x206F}, {0x3000, 0x3000}, {0xFEFF, 0xFEFF},
      {0xFFF9, 0xFFFB}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
  };
  for (const Range& range : kRanges) {
    if (point >= range.low && point <= range.high) return true;
  }
  return false;
}

void AddEscape(std::string& out, std::uint32_t point) {
  char escape[16];
  if (point <= 0xFF) {
    std::snprintf(escape, sizeof escape, "\\x%02x", static_cast<unsigned>(point));
  } else if (point <= 0xFFFF) {
    std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(point));
  } else {
    std::snprintf(escape, sizeof escape, "\\U%08x", static_cast<unsigned>(point));
  }
  out += escape;
}

}  // namespace

std::string PythonQuoted(std::string_view text) {
  std::string out = "'";
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      switch (byte) {
        case '\\': out += "\\\\"; break;
        case '\'': out += "\\'"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
          if (Unprintable(byte)) {
            AddEscape(out, byte);
          } else {
            out += static_cast<char>(byte);
          }
      }
      ++at;
      continue;
    }
    std::uint32_t point = 0;
    const std::size_t length = Utf8Sequence(text, at, point);
    if (length == 0) {
      AddEscape(out, 0xDC00 + byte);  // os.fsdecode's surrogate for the byte
      ++at;
      continue;
    }
    if (Unprintable(point)) {
      AddEscape(out, point);
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out + "'";
}

}  // namespace quillon::python
