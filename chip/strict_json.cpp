#include "chip/strict_json.h"

#include <map>
#include <set>
#include <vector>

namespace quillon {
namespace {

using Json = nlohmann::ordered_json;

int LineAt(const std::string& text, std::size_t at) {
  int line = 1;
  for (std::size_t i = 0; i < at && i < text.size(); ++i) line += text[i] == '\n';
  return line;
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

int LineOfKey(const std::string& text, std::string_view key, int occurrence) {
  // The key as the document spells it: quotes, and escapes where needed.
  const std::string spelled = Json(std::string(key)).dump(-1, ' ', false, Json::error_handler_t::replace);
  int seen = 0;
  for (std::size_t at = text.find(spelled); at != std::string::npos; at = text.find(spelled, at + 1)) {
    if (at > 0 && text[at - 1] == '\\') continue;  // inside another string
    std::size_t after = at + spelled.size();
    while (after < text.size() && Blank(text[after])) ++after;
    if (after >= text.size() || text[after] != ':') continue;
    if (++seen == occurrence) return LineAt(text, at);
  }
  return 1;
}

StrictJson ParseStrictJson(const std::string& text) {
  StrictJson result;
  if (const std::size_t zero = text.find('\0'); zero != std::string::npos) {
    result.fault = StrictJson::Fault::ZeroByte;
    result.line = LineAt(text, zero);
    return result;
  }
  // The keys of each open object; the first key given twice, and how often
  // that key text had come as a key by then (to find its line).
  std::vector<std::set<std::string>> open;
  std::map<std::string, int> keysSeen;
  std::string twice;
  int twiceOccurrence = 0;
  const Json::parser_callback_t watch = [&](int, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        open.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        if (!open.empty()) open.pop_back();
        break;
      case Json::parse_event_t::key: {
        const std::string key = parsed.get<std::string>();
        const int occurrence = ++keysSeen[key];
        if (!open.empty() && !open.back().insert(key).second && twiceOccurrence == 0) {
          twice = key;
          twiceOccurrence = occurrence;
        }
        break;
      }
      default:
        break;
    }
    return true;
  };
  try {
    result.doc = Json::parse(text, watch);
  } catch (const Json::exception& e) {
    // A syntax error names the line and column; a number too large for any
    // type (1e400) says so. The library's "[json.exception...]" tag goes.
    std::string what = e.what();
    if (const auto at = what.find("] "); what.rfind("[json.exception.", 0) == 0 && at != std::string::npos) {
      what.erase(0, at + 2);
    }
    result.fault = StrictJson::Fault::Syntax;
    result.syntax = what;
    result.doc = Json();
    return result;
  }
  if (twiceOccurrence > 0) {
    result.fault = StrictJson::Fault::DuplicateKey;
    result.key = twice;
    result.line = LineOfKey(text, twice, twiceOccurrence);
    result.doc = Json();
  }
  return result;
}

}  // namespace quillon
