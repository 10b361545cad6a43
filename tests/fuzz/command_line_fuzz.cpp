// The panel's command line: any arguments give exactly one of run, help,
// version or a one-line usage error; a line that runs holds kit options
// within their rules and says the same again when written out afresh; and
// quillonctl, given the same kit options (after a step), answers alike:
// the same options, or the same error (the bench window's own words aside).
//
// Input: the arguments, separated by zero bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/step_parser.h"
#include "panel/command_line.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/kit_option_words.h"

namespace {

using quillon::ParseCommandLine;
using quillon::ParseResult;
using quillon::cli::Invocation;

bool Same(const ParseResult& a, const ParseResult& b) {
  return a.action == b.action && a.error == b.error && a.options == b.options;
}

// The errors of words the panel does not take; quillonctl may take them
// (its own options, its steps), so its answer is another.
bool PanelOnlyError(const std::string& error) {
  return error.rfind("unknown option '", 0) == 0 || error.rfind("unexpected argument '", 0) == 0;
}

// The bench window's own words (--bench, --report, --sim-no-wait, with or
// without '='): quillonctl reads them otherwise, or not at all.
bool BenchWord(const std::string& arg) {
  for (const char* word : {"--bench", "--report", "--sim-no-wait"}) {
    const std::string name = word;
    if (arg == name || arg.rfind(name + "=", 0) == 0) return true;
  }
  return false;
}

void CheckQuillonctlAgrees(const std::vector<std::string>& args, const ParseResult& panel) {
  if (std::any_of(args.begin(), args.end(), BenchWord)) return;
  std::vector<std::string> line = {"read"};
  line.insert(line.end(), args.begin(), args.end());
  const Invocation call = quillon::cli::ParseInvocation(line);
  switch (panel.action) {
    case ParseResult::Action::Help:
      FUZZ_CHECK(call.action == Invocation::Action::Help);
      break;
    case ParseResult::Action::Version:
      FUZZ_CHECK(call.action == Invocation::Action::Version);
      break;
    case ParseResult::Action::Run:
      FUZZ_CHECK(call.action == Invocation::Action::Run);
      FUZZ_CHECK(static_cast<const quillon::KitOptions&>(call.options) == panel.options);
      break;
    case ParseResult::Action::Error:
      if (PanelOnlyError(panel.error)) break;
      FUZZ_CHECK(call.action == Invocation::Action::Error);
      FUZZ_CHECK(call.error == panel.error);
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const std::vector<std::string> args = quillon::fuzz::SplitAtZeros(data, size, 16);
  const ParseResult result = ParseCommandLine(args);
  FUZZ_CHECK(Same(result, ParseCommandLine(args)));
  CheckQuillonctlAgrees(args, result);

  auto any = [&args](auto predicate) { return std::any_of(args.begin(), args.end(), predicate); };
  switch (result.action) {
    case ParseResult::Action::Error: {
      FUZZ_CHECK(!result.error.empty());
      // One line, unless an argument quoted in it brought a line break.
      const bool argBreaks = any([](const std::string& a) { return a.find('\n') != std::string::npos; });
      FUZZ_CHECK(argBreaks || result.error.find('\n') == std::string::npos);
      FUZZ_CHECK(!any([](const std::string& a) { return a == "--help" || a == "-h" || a == "--version"; }));
      break;
    }
    case ParseResult::Action::Help:
      FUZZ_CHECK(any([](const std::string& a) { return a == "--help" || a == "-h"; }));
      break;
    case ParseResult::Action::Version:
      FUZZ_CHECK(any([](const std::string& a) { return a == "--version"; }));
      FUZZ_CHECK(!any([](const std::string& a) { return a == "--help" || a == "-h"; }));
      break;
    case ParseResult::Action::Run: {
      FUZZ_CHECK(result.error.empty());
      quillon::fuzz::CheckKitChoice(result.options);
      // The same options written out in full read back as they were.
      const ParseResult reread = ParseCommandLine(quillon::fuzz::KitOptionWords(result.options));
      FUZZ_CHECK(reread.action == ParseResult::Action::Run);
      FUZZ_CHECK(quillon::fuzz::SameKitChoice(reread.options, result.options));
      break;
    }
  }
  return 0;
}
