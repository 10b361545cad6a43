#include "session/steps.h"

#include "link/printable_text.h"

namespace quillon {
namespace {

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};
// Spelled out for compilers without aggregate deduction (clang 14).
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

std::string PinActionName(PinAction action) {
  switch (action) {
    case PinAction::High: return "hi";
    case PinAction::Low: return "lo";
    case PinAction::Pulse: return "pulse";
  }
  return {};
}

template <typename T>
void AddField(std::string& text, const char* option, const std::optional<T>& field) {
  if (field) text += std::string(" ") + option + " " + std::string(NameOf(*field));
}

}  // namespace

std::string StepName(const Step& step) {
  return std::visit(Overloaded{
                        [](const ReadStep&) -> std::string { return "read"; },
                        [](const ProgramStep&) -> std::string { return "program"; },
                        [](const TrimStep&) -> std::string { return "trim"; },
                        [](const TrimReadStep&) -> std::string { return "trim read"; },
                        [](const PowerStep&) -> std::string { return "power"; },
                        [](const PinStep& pin) -> std::string { return pin.pin == Pin::ResetB ? "reset" : "trig"; },
                        [](const VerifyStep&) -> std::string { return "verify"; },
                        [](const RunStep&) -> std::string { return "run"; },
                    },
                    step);
}

bool WritesChip(const Step& step) {
  return std::holds_alternative<ProgramStep>(step) || std::holds_alternative<TrimStep>(step);
}

std::string DescribeStep(const Step& step) {
  std::string text = StepName(step);
  std::visit(Overloaded{
                 [&](const ReadStep& read) {
                   if (!read.savePath.empty()) text += " --save " + Outside(read.savePath);
                 },
                 [&](const ProgramStep& program) {
                   AddField(text, "--counter", program.counter);
                   AddField(text, "--mode", program.mode);
                   AddField(text, "--power", program.power);
                   AddField(text, "--trip", program.trip);
                   if (!program.fromPath.empty()) text += " --from " + Outside(program.fromPath);
                   if (program.configOnly) text += " --config-only";
                 },
                 [&](const TrimStep& trim) { text += " " + std::to_string(trim.value); },
                 [&](const TrimReadStep&) {},
                 [&](const PowerStep& power) { text += power.on ? " on" : " off"; },
                 [&](const PinStep& pin) { text += " " + PinActionName(pin.action); },
                 [&](const VerifyStep& verify) {
                   AddField(text, "--counter", verify.counter);
                   AddField(text, "--mode", verify.mode);
                   AddField(text, "--power", verify.power);
                   AddField(text, "--trip", verify.trip);
                   if (verify.trim) text += " --trim " + std::to_string(*verify.trim);
                   if (!verify.fromPath.empty()) text += " --from " + Outside(verify.fromPath);
                 },
                 [&](const RunStep& run) {
                   if (run.duration) text += " " + run.durationText;
                 },
             },
             step);
  return text;
}

}  // namespace quillon
