#include "link/printable_text.h"

#include <cstdint>
#include <cstdio>

namespace quillon {
namespace {

void AddByteEscape(std::string& out, unsigned char byte) {
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\x%02X", byte);
  out += escape;
}

// C1 controls, and the marks that embed, override or isolate a direction.
bool HiddenPoint(std::uint32_t point) {
  return (point >= 0x80 && point <= 0x9F) || point == 0x200E || point == 0x200F ||
         (point >= 0x202A && point <= 0x202E) || (point >= 0x2066 && point <= 0x2069);
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7F) {
        AddByteEscape(out, byte);
      } else {
        out += static_cast<char>(byte);
      }
      ++at;
      continue;
    }
    std::uint32_t point = 0;
    const std::size_t length = Utf8Sequence(text, at, point);
    if (length == 0) {
      AddByteEscape(out, byte);
      ++at;
      continue;
    }
    if (HiddenPoint(point)) {
      char escape[12];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(point));
      out += escape;
    } else {
      out.append(text.substr(at, length));
    }
    at += length;
  }
  return out;
}

namespace {

constexpr char kOutsideStarts = '\x0E';  // SO
constexpr char kOutsideEnds = '\x0F';    // SI
constexpr char kLiteral = '\x10';        // DLE: the next byte is the text's own

bool IsMark(char c) { return c == kOutsideStarts || c == kOutsideEnds || c == kLiteral; }

// Calls own(piece) for each run of the program's words and outside(piece)
// for each outside text, unmarked; a text whose end mark is missing (cut
// by a substr) runs to the end of the message.
template <typename Own, typename Foreign>
void EachPart(std::string_view message, Own own, Foreign outside) {
  std::size_t at = 0;
  while (at < message.size()) {
    const std::size_t start = message.find(kOutsideStarts, at);
    own(message.substr(at, start == std::string_view::npos ? std::string_view::npos : start - at));
    if (start == std::string_view::npos) return;
    std::string text;
    for (at = start + 1; at < message.size() && message[at] != kOutsideEnds; ++at) {
      if (message[at] == kLiteral && at + 1 < message.size()) ++at;
      text += message[at];
    }
    outside(text);
    if (at < message.size()) ++at;
  }
}

}  // namespace

std::string Outside(std::string_view text) {
  std::string marked(1, kOutsideStarts);
  marked.reserve(text.size() + 2);
  for (const char c : text) {
    if (IsMark(c)) marked += kLiteral;
    marked += c;
  }
  return marked + kOutsideEnds;
}

std::string QuotedText(std::string_view text) { return "\"" + Outside(text) + "\""; }

std::string ShownText(std::string_view message) {
  std::string shown;
  shown.reserve(message.size());
  EachPart(
      message,
      [&](std::string_view own) {
        std::size_t at = 0;
        while (at < own.size()) {
          std::size_t end = own.find_first_of("\n\t\r", at);
          // A carriage return stays only as the first half of a line break.
          while (end != std::string_view::npos && own[end] == '\r' && (end + 1 == own.size() || own[end + 1] != '\n')) {
            end = own.find_first_of("\n\t\r", end + 1);
          }
          shown += PrintableText(own.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
          if (end == std::string_view::npos) break;
          shown += own[end];
          at = end + 1;
        }
      },
      [&](std::string_view outside) { shown += PrintableText(outside); });
  return shown;
}

std::string ShownLine(std::string_view message) {
  std::string line;
  for (const char c : ShownText(message)) {
    if (c == '\n' || c == '\r' || c == '\t') {
      AddByteEscape(line, static_cast<unsigned char>(c));
    } else {
      line += c;
    }
  }
  return line;
}

std::string FirstLine(std::string_view message) {
  bool outside = false;
  for (std::size_t at = 0; at < message.size(); ++at) {
    const char c = message[at];
    if (outside && c == kLiteral) {
      ++at;
    } else if (c == kOutsideStarts || c == kOutsideEnds) {
      outside = c == kOutsideStarts;
    } else if (!outside && c == '\n') {
      return std::string(message.substr(0, at));
    }
  }
  return std::string(message);
}

std::string RawText(std::string_view message) {
  std::string raw;
  raw.reserve(message.size());
  EachPart(message, [&](std::string_view own) { raw += own; }, [&](std::string_view outside) { raw += outside; });
  return raw;
}

std::size_t Utf8Sequence(std::string_view text, std::size_t at, std::uint32_t& point) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 0;
  std::uint32_t min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, point = lead & 0x1F, min = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, point = lead & 0x0F, min = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, point = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    point = (point << 6) | (next & 0x3F);
  }
  // Overlong forms, UTF-16 surrogates and points past U+10FFFF are not UTF-8.
  if (point < min || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) return 0;
  return length;
}


}  // namespace quillon
