#pragma once
// quillonctl --all as the terminal shows it: each kit's line in the
// progress (batch_progress.h), its messages, -v and the log, and each
// record into the report as the kit finishes.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "cli/batch_progress.h"
#include "cli/journal.h"
#include "session/bench.h"
#include "session/report.h"

namespace quillon::cli {

class BatchView final : public BenchView {
 public:
  BatchView(const std::vector<BatchTarget>& targets, BatchProgress& progress, Journal& journal,
            ReportWriter& report);
  ~BatchView() override;

  SessionView& KitView(std::size_t slot) override;
  void Retry(std::size_t slot, int retry, int retries, const std::string& step, const std::string& why) override;
  void Done(std::size_t slot, const KitRecord& record) override;

 private:
  class Kit;
  const std::vector<BatchTarget>& targets_;
  BatchProgress& progress_;
  Journal& journal_;
  ReportWriter& report_;
  std::vector<std::unique_ptr<Kit>> kits_;
};

}  // namespace quillon::cli
