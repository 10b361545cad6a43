// The names a trace file carries (its top scope, the scopes and signals
// declared, the header comment that names the driver): whatever strings
// they are, the file stays a valid VCD that declares every signal once,
// and each name reads back as given once its escapes are undone.
//
// Input, split at zero bytes: the top scope, the comment, then a scope and
// a name for each signal.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "link/vcd_writer.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/trace/vcd_reader.h"

namespace {

// Undoes the writer's escapes: "\hh" is the byte hh, "\_" an empty name.
bool Unescape(const std::string& text, std::string& out) {
  out.clear();
  if (text == "\\_") return true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    const std::string hex = text.substr(i + 1, 2);
    if (hex.size() != 2 || hex.find_first_not_of("0123456789abcdef") != std::string::npos) return false;
    out += static_cast<char>(std::stoi(hex, nullptr, 16));
    i += 2;
  }
  return true;
}

// Blank runs as one blank, none at either end: what a reader's tokens give.
std::string Collapsed(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == ' ') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  if (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string ScratchPath() {
  return (std::filesystem::temp_directory_path() / ("quillon-vcd-fuzz-" + std::to_string(::getpid()) + ".vcd"))
      .string();
}

struct Declared {
  std::string scope, name;
  int index;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quillon::VcdWriter;
  if (size > 4096) return 0;
  const std::vector<std::string> pieces = quillon::fuzz::SplitAtZeros(data, size, 2 + 2 * 12);
  const std::string top = pieces[0];
  const std::string comment = pieces.size() > 1 ? pieces[1] : std::string();

  static const std::string path = ScratchPath();
  std::string error;
  std::unique_ptr<VcdWriter> writer = VcdWriter::Open(path, error);
  FUZZ_CHECK(writer != nullptr);

  // Declaring the same signal twice is the caller's mistake, not input.
  std::vector<Declared> declared;
  std::set<std::tuple<std::string, std::string, int>> seen;
  for (std::size_t i = 2; i + 1 < pieces.size(); i += 2) {
    const int index = (i / 2) % 3 == 0 ? -1 : static_cast<int>(i / 2) % 8;
    if (!seen.insert({pieces[i], pieces[i + 1], index}).second) continue;
    declared.push_back({pieces[i], pieces[i + 1], index});
    const char initial = "01x"[declared.size() % 3];
    FUZZ_CHECK(writer->Declare(pieces[i], pieces[i + 1], index, initial) == static_cast<int>(declared.size()) - 1);
  }
  FUZZ_CHECK(writer->WriteHeader(top, comment));
  for (int step = 1; step <= 2; ++step) {
    for (std::size_t s = 0; s < declared.size(); ++s) writer->Set(static_cast<int>(s), "01x"[(s + step) % 3]);
    FUZZ_CHECK(writer->Step(step));
  }
  writer.reset();

  const quillon::test::VcdFile file = quillon::test::ParseVcd(quillon::test::ReadWholeFile(path));
  std::filesystem::remove(path);
  if (!file.error.empty()) std::fprintf(stderr, "reader: %s\n", file.error.c_str());
  FUZZ_CHECK(file.error.empty());
  FUZZ_CHECK(file.vars.size() == declared.size());
  FUZZ_CHECK(file.times.size() == 3);

  // Declarations come grouped by scope: each signal is looked up by its names.
  std::string unescaped;
  for (const quillon::test::VcdVar& var : file.vars) {
    const std::size_t dot = var.scope.find('.');
    FUZZ_CHECK(dot != std::string::npos && var.scope.find('.', dot + 1) == std::string::npos);
    FUZZ_CHECK(Unescape(var.scope.substr(0, dot), unescaped) && unescaped == top);
    std::string scope;
    FUZZ_CHECK(Unescape(var.scope.substr(dot + 1), scope));
    const std::size_t bracket = var.name.find('[');
    std::string name;
    FUZZ_CHECK(Unescape(var.name.substr(0, bracket), name));
    const int index = bracket == std::string::npos ? -1 : std::stoi(var.name.substr(bracket + 1));
    bool found = false;
    for (const Declared& d : declared) found = found || (d.scope == scope && d.name == name && d.index == index);
    FUZZ_CHECK(found);
  }

  if (comment.empty()) {
    FUZZ_CHECK(file.sections.count("comment") == 0);
  } else {
    FUZZ_CHECK(file.sections.count("comment") == 1);
    FUZZ_CHECK(Unescape(file.sections.at("comment"), unescaped) && unescaped == Collapsed(comment));
  }
  return 0;
}
