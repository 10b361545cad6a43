#pragma once
// quillonctl --all (and --all --watch) as the terminal shows it: each kit's line in the
// progress (batch_progress.h), its messages, -v and the log, and each
// record into the report as the kit finishes.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cli/batch_progress.h"
#include "cli/journal.h"
#include "session/bench.h"
#include "session/report.h"
#include "session/watch.h"

namespace quillon::cli {

class BatchView final : public WatchView {
 public:
  BatchView(const std::vector<BatchTarget>& targets, BatchProgress& progress, Journal& journal,
            ReportWriter& report);
  ~BatchView() override;

  // A production loop's kit, plugged in: a line of its own from now on.
  void Arrived(std::size_t slot, const BatchTarget& target) override;
  SessionView& KitView(std::size_t slot) override;
  void Retry(std::size_t slot, int retry, int retries, const std::string& step, const std::string& why) override;
  void Done(std::size_t slot, const KitRecord& record) override;

 private:
  class Kit;
  Kit& KitOf(std::size_t slot);

  BatchProgress& progress_;
  Journal& journal_;
  ReportWriter& report_;
  std::mutex lock_;  // kits_ grows while kits run
  std::vector<std::unique_ptr<Kit>> kits_;
};

}  // namespace quillon::cli
