#include "cli/bench_view.h"

#include <utility>
#include <variant>

#include "cli/step_output.h"
#include "link/printable_text.h"
#include "session/exit_codes.h"
#include "session/step_runner.h"

namespace quillon::cli {
namespace {

std::string RunningState(const Step& step) {
  const auto* run = std::get_if<RunStep>(&step);
  if (run == nullptr) return "running";
  return run->duration ? "the kit runs for " + run->durationText : "the kit runs until Ctrl+C";
}

}  // namespace

// One kit's line, its messages and its log lines.
class BatchView::Kit final : public SessionView {
 public:
  Kit(std::size_t slot, std::string label, BatchProgress& progress, Journal& journal)
      : slot_(slot), label_(std::move(label)), progress_(progress), journal_(journal) {}
  const std::string& Label() const { return label_; }

  void StepBegins(const std::string& name, const Step* step) override {
    if (step == nullptr) {
      progress_.Update(slot_, name, "running");
    } else {
      progress_.Update(slot_, DescribeStep(*step), RunningState(*step));
    }
  }
  void StepDone(const StepResult& report, const Step* step) override {
    // The messages of the kit's lower layers that the error does not say.
    for (const Notice& notice : AsideFromError(report.notices)) {
      progress_.Message(slot_, NoticeLine(notice));
      journal_.Record(label_, NoticeLine(notice));
    }
    if (step == nullptr) {
      if (report.step == "backup" && !report.Failed()) journal_.Record(label_, "backup: saved " + report.savedTo);
      return;
    }
    const std::string text = FormatText(report);
    if (!text.empty()) journal_.Record(label_, text.substr(0, text.size() - 1));
    // What a dry run would write, what a verify found: worth a line.
    if ((report.dryRun || std::holds_alternative<VerifyStep>(*step)) && !text.empty() && !report.Failed()) {
      progress_.Message(slot_, text.substr(0, text.size() - 1));
    }
  }
  bool WantsOperations() const override { return journal_.Active(); }
  void Operation(const OperationNote& note, long busCalls) override {
    journal_.Detail(label_, OperationLine(note, busCalls));
  }

 private:
  std::size_t slot_;
  std::string label_;
  BatchProgress& progress_;
  Journal& journal_;
};

BatchView::BatchView(const std::vector<BatchTarget>& targets, BatchProgress& progress, Journal& journal,
                     ReportWriter& report)
    : progress_(progress), journal_(journal), report_(report) {
  for (std::size_t slot = 0; slot < targets.size(); ++slot) {
    kits_.push_back(std::make_unique<Kit>(slot, targets[slot].label, progress, journal));
  }
}

BatchView::~BatchView() = default;

void BatchView::Arrived(std::size_t slot, const BatchTarget& target) {
  progress_.Add(target.label);
  journal_.Record(target.label, "plugged in" + (target.usbPath.empty() ? "" : " at " + Outside(target.usbPath)));
  const std::lock_guard<std::mutex> hold(lock_);
  kits_.push_back(std::make_unique<Kit>(slot, target.label, progress_, journal_));
}

BatchView::Kit& BatchView::KitOf(std::size_t slot) {
  const std::lock_guard<std::mutex> hold(lock_);
  return *kits_.at(slot);
}

SessionView& BatchView::KitView(std::size_t slot) { return KitOf(slot); }

void BatchView::Retry(std::size_t slot, int retry, int retries, const std::string& step, const std::string& why) {
  progress_.Update(slot, step, "retry " + std::to_string(retry) + " of " + std::to_string(retries) + " after: " + why);
  journal_.Record(KitOf(slot).Label(), "retry after " + step + ": " + why);
}

void BatchView::Done(std::size_t slot, const KitRecord& record) {
  progress_.Update(slot, "", FinalState(record));
  journal_.Record(KitOf(slot).Label(),
                  FinalState(record) + " (exit code " + std::to_string(record.exitCode) + ")");
  report_.Record(record);
}

}  // namespace quillon::cli
