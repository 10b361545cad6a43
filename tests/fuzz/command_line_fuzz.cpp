// The panel's command line: any arguments give exactly one of run, help,
// version or a one-line usage error; a line that runs names a driver of the
// table and a chip part, and says the same again when written out afresh.
//
// Input: the arguments, separated by zero bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "options/driver_table.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using quillon::app::Options;
using quillon::app::ParseCommandLine;
using quillon::app::ParseResult;

bool SameOptions(const Options& a, const Options& b) {
  return a.driver == b.driver && a.simPart == b.simPart && a.simPartGiven == b.simPartGiven &&
         a.tracePath == b.tracePath;
}

bool Same(const ParseResult& a, const ParseResult& b) {
  return a.action == b.action && a.error == b.error && SameOptions(a.options, b.options);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const std::vector<std::string> args = quillon::fuzz::SplitAtZeros(data, size, 16);
  const ParseResult result = ParseCommandLine(args);
  FUZZ_CHECK(Same(result, ParseCommandLine(args)));

  auto any = [&args](auto predicate) { return std::any_of(args.begin(), args.end(), predicate); };
  switch (result.action) {
    case ParseResult::Action::Error: {
      FUZZ_CHECK(!result.error.empty());
      // One line, unless an argument quoted in it brought a line break.
      const bool argBreaks = any([](const std::string& a) { return a.find('\n') != std::string::npos; });
      FUZZ_CHECK(argBreaks || result.error.find('\n') == std::string::npos);
      break;
    }
    case ParseResult::Action::Help:
      FUZZ_CHECK(any([](const std::string& a) { return a == "--help" || a == "-h"; }));
      break;
    case ParseResult::Action::Version:
      FUZZ_CHECK(any([](const std::string& a) { return a == "--version"; }));
      break;
    case ParseResult::Action::Run: {
      const Options& o = result.options;
      FUZZ_CHECK(result.error.empty());
      FUZZ_CHECK(quillon::FindDriver(o.driver) != nullptr);
      FUZZ_CHECK(o.simPart == "ZT7410" || o.simPart == "ZT7410C");
      FUZZ_CHECK(!o.simPartGiven || o.driver == "sim");
      // The same options written out in full (both spellings) read back as they were.
      std::vector<std::string> again = {"--driver", o.driver};
      if (o.simPartGiven) again.push_back("--sim-part=" + o.simPart);
      if (!o.tracePath.empty()) again.insert(again.end(), {"--trace", o.tracePath});
      const ParseResult reread = ParseCommandLine(again);
      FUZZ_CHECK(reread.action == ParseResult::Action::Run);
      FUZZ_CHECK(SameOptions(reread.options, o));
      break;
    }
  }
  return 0;
}
