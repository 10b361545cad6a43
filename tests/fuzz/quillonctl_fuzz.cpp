// quillonctl's command line: any words give exactly one of run, help,
// version or an error; a call that runs holds only valid values (a driver
// of the table, trims within -127..127, register values within their bits,
// at most 64 simulated kits, a program or verify step with either a file or
// fields, a run without a time only as the last step)
// and reads back the same when written out afresh; a whole number it
// accepts reads back as itself.
//
// Input: the words, separated by zero bytes.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "chip/trim_text.h"
#include "cli/step_parser.h"
#include "cli/invocation.h"
#include "link/printable_text.h"
#include "options/driver_table.h"
#include "options/whole_number.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/kit_option_words.h"

namespace {

using namespace quillon;
using namespace quillon::cli;

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
// Spelled out for compilers without aggregate deduction (clang 14).
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

template <typename T>
void AddField(std::vector<std::string>& words, const char* option, const std::optional<T>& field) {
  if (field) words.insert(words.end(), {option, std::string(NameOf(*field))});
}

// The step as words, worked out here rather than taken from DescribeStep.
// To be parsed again a path is joined to its option by "=", as a path may
// begin with "-"; as shown to a person it is a word of its own.
enum class PathWords { Shown, Parsed };

std::vector<std::string> Words(const Step& step, PathWords paths = PathWords::Shown) {
  std::vector<std::string> words;
  auto addPath = [&](const char* option, const std::string& path) {
    if (path.empty()) return;
    if (paths == PathWords::Parsed) {
      words.push_back(std::string(option) + "=" + path);
    } else {
      words.insert(words.end(), {option, path});
    }
  };
  std::visit(Overloaded{
                 [&](const ReadStep& read) {
                   words = {"read"};
                   addPath("--save", read.savePath);
                 },
                 [&](const ProgramStep& program) {
                   words = {"program"};
                   AddField(words, "--counter", program.counter);
                   AddField(words, "--mode", program.mode);
                   AddField(words, "--power", program.power);
                   AddField(words, "--trip", program.trip);
                   addPath("--from", program.fromPath);
                 },
                 [&](const TrimStep& trim) { words = {"trim", std::to_string(trim.value)}; },
                 [&](const TrimReadStep&) { words = {"trim", "read"}; },
                 [&](const PowerStep& power) { words = {"power", power.on ? "on" : "off"}; },
                 [&](const PinStep& pin) {
                   words = {pin.pin == Pin::ResetB ? "reset" : "trig",
                            pin.action == PinAction::High ? "hi" : pin.action == PinAction::Low ? "lo" : "pulse"};
                 },
                 [&](const VerifyStep& verify) {
                   words = {"verify"};
                   AddField(words, "--counter", verify.counter);
                   AddField(words, "--mode", verify.mode);
                   AddField(words, "--power", verify.power);
                   AddField(words, "--trip", verify.trip);
                   addPath("--from", verify.fromPath);
                 },
                 [&](const RunStep& run) {
                   words = {"run"};
                   if (run.duration) words.push_back(std::to_string(run.duration->count()) + "ms");
                 },
             },
             step);
  return words;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

// The whole call written out again: every option in full, then the steps.
std::vector<std::string> WrittenOut(const Invocation& call) {
  const Options& o = call.options;
  std::vector<std::string> words = fuzz::KitOptionWords(o);
  if (o.json) words.push_back("--json");
  if (o.quiet) words.push_back("--quiet");
  if (o.all) words.push_back("--all");
  if (!o.reportPath.empty()) words.push_back("--report=" + o.reportPath);
  if (o.reportFormat == ReportFormat::Csv) words.push_back("--report-format=csv");
  if (!o.simStatePath.empty()) words.push_back("--sim-state=" + o.simStatePath);
  if (o.simNoWait) words.push_back("--sim-no-wait");
  if (o.dryRun) words.push_back("--dry-run");
  if (o.verbose) words.push_back("-v");
  if (!o.backupDir.empty()) words.push_back("--backup=" + o.backupDir);
  if (!o.logPath.empty()) words.push_back("--log=" + o.logPath);
  if (o.retry > 0) words.insert(words.end(), {"--retry", std::to_string(o.retry)});
  if (o.noConfig) words.push_back("--no-config");
  if (call.action == Invocation::Action::List) words.push_back("list");
  if (call.action == Invocation::Action::Config) words.push_back("config");
  for (const Step& step : call.steps) {
    const std::vector<std::string> stepWords = Words(step, PathWords::Parsed);
    words.insert(words.end(), stepWords.begin(), stepWords.end());
  }
  return words;
}

bool SameCall(const Invocation& a, const Invocation& b) {
  return a.action == b.action && a.error == b.error && WrittenOut(a) == WrittenOut(b) &&
         fuzz::SameKitChoice(a.options, b.options);
}

bool Identical(const Invocation& a, const Invocation& b) {
  return SameCall(a, b) && a.options.firstSimOption == b.options.firstSimOption;
}

void CheckValid(const Invocation& call) {
  const Options& o = call.options;
  FUZZ_CHECK(call.error.empty());
  FUZZ_CHECK(!call.steps.empty());
  FUZZ_CHECK(!(o.json && o.quiet));
  fuzz::CheckKitChoice(o);
  const bool anySim = !(o.sim == SimOptions{}) || !o.simStatePath.empty() || o.simNoWait;
  FUZZ_CHECK(!anySim || !o.firstSimOption.empty());
  FUZZ_CHECK(o.simStatePath.empty() || !o.sim.SeveralKits());

  FUZZ_CHECK(o.retry == 0 || (o.all && o.retry <= 10));
  bool supplyOn = true;
  for (const Step& step : call.steps) {
    if (const auto* run = std::get_if<RunStep>(&step)) {
      FUZZ_CHECK(run->duration || &step == &call.steps.back());
      FUZZ_CHECK(!run->duration || (run->duration->count() > 0 && *run->duration <= std::chrono::hours(168)));
      continue;  // its words give the time in milliseconds, not as written
    }
    FUZZ_CHECK(quillon::RawText(DescribeStep(step)) == Joined(Words(step)));
    if (const auto* trim = std::get_if<TrimStep>(&step)) {
      FUZZ_CHECK(trim->value >= kTrimMin && trim->value <= kTrimMax);
    }
    if (const auto* program = std::get_if<ProgramStep>(&step)) {
      FUZZ_CHECK(program->fromPath.empty() != !program->AnyFieldGiven());
    }
    if (const auto* verify = std::get_if<VerifyStep>(&step)) {
      FUZZ_CHECK(verify->fromPath.empty() != !verify->AnyFieldGiven());
    }
    if (const auto* power = std::get_if<PowerStep>(&step)) supplyOn = power->on;
    const bool needsSupply = !std::holds_alternative<PowerStep>(step) && !std::holds_alternative<PinStep>(step);
    FUZZ_CHECK(supplyOn || !needsSupply);
  }
}

// A trim step's number is written in decimal, as the help says.
void CheckTrimWords(const std::vector<std::string>& args, const Invocation& call) {
  std::size_t trims = 0;
  for (const Step& step : call.steps) trims += std::holds_alternative<TrimStep>(step);
  std::size_t decimal = 0;
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] != "trim") continue;
    const std::string& w = args[i + 1];
    const std::size_t digits = w.find_first_not_of("+-") == 1 ? 1 : 0;
    if (w.size() > digits && w.find_first_not_of("0123456789", digits) == std::string::npos) ++decimal;
  }
  FUZZ_CHECK(trims <= decimal);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const std::vector<std::string> args = fuzz::SplitAtZeros(data, size, 24);

  // A whole number that is accepted reads back the same in decimal, and
  // was nothing but a sign, digits and 0x, within the length.
  long long number = 0;
  if (ParseWholeNumber(args[0], number)) {
    long long again = 0;
    FUZZ_CHECK(ParseWholeNumber(std::to_string(number), again) && again == number);
    FUZZ_CHECK(args[0].find_first_not_of("+-0123456789abcdefABCDEFxX") == std::string::npos);
    FUZZ_CHECK(args[0].size() <= kMaxNumberLength);
  }

  const Invocation call = ParseInvocation(args);
  FUZZ_CHECK(Identical(call, ParseInvocation(args)));
  auto any = [&args](const char* a, const char* b) {
    return std::any_of(args.begin(), args.end(), [&](const std::string& w) { return w == a || w == b; });
  };
  switch (call.action) {
    case Invocation::Action::Help:
      FUZZ_CHECK(any("--help", "-h"));
      break;
    case Invocation::Action::Version:
      FUZZ_CHECK(any("--version", "--version") && !any("--help", "-h"));
      break;
    case Invocation::Action::Error:
      FUZZ_CHECK(!call.error.empty());
      FUZZ_CHECK(!any("--help", "-h") && !any("--version", "--version"));
      break;
    case Invocation::Action::List: {
      FUZZ_CHECK(call.error.empty() && call.steps.empty());
      FUZZ_CHECK(FindDriver(call.options.driver) != nullptr);
      const Invocation again = ParseInvocation(WrittenOut(call));
      FUZZ_CHECK(again.action == Invocation::Action::List);
      FUZZ_CHECK(SameCall(again, call));
      break;
    }
    case Invocation::Action::Config: {
      // Without a reader of the file none is read.
      FUZZ_CHECK(call.error.empty() && call.steps.empty() && !call.config && !call.options.json);
      const Invocation again = ParseInvocation(WrittenOut(call));
      FUZZ_CHECK(again.action == Invocation::Action::Config);
      FUZZ_CHECK(SameCall(again, call));
      break;
    }
    case Invocation::Action::Run: {
      CheckValid(call);
      CheckTrimWords(args, call);
      const Invocation again = ParseInvocation(WrittenOut(call));
      FUZZ_CHECK(again.action == Invocation::Action::Run);
      FUZZ_CHECK(SameCall(again, call));
      break;
    }
  }
  return 0;
}
