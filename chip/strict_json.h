#pragma once
// A small JSON document as a file holds it (a settings or state file), read
// strictly: besides what the JSON grammar refuses (bytes after the
// document among them), a zero byte anywhere and a key given twice in one
// object are refused too. The JSON library would stop reading at a zero
// byte and keep the last of two equal keys, taking a file that was cut,
// joined or edited twice for a good one.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace quillon {

struct StrictJson {
  enum class Fault { None, Syntax, ZeroByte, DuplicateKey };

  nlohmann::ordered_json doc;  // when fault is None
  Fault fault = Fault::None;
  int line = 0;        // ZeroByte, DuplicateKey: the line it stands on
  std::string key;     // DuplicateKey: the key given twice
  std::string syntax;  // Syntax: the parser's own words, with line and column
};

StrictJson ParseStrictJson(const std::string& text);

// The line on which key stands as a key ("key" followed by ':') for the
// occurrence-th time; 1 when it is not written out so.
int LineOfKey(const std::string& text, std::string_view key, int occurrence = 1);

}  // namespace quillon
