#pragma once
// quillon.run_all without Python: the kits the options list, each run on
// the bench (session/bench.h) as quillonctl --all runs them, one thread
// per kit, with the script's work in place of the steps; the records into
// a report as the kits finish. Everything outside (the report path, the
// backup folder) is checked before any kit is opened.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chip/kit_steps.h"
#include "link/kept_file.h"
#include "options/kit_options.h"
#include "session/bench.h"
#include "session/kit_record.h"
#include "session/report.h"
#include "session/stop.h"

namespace quillon::python {

// The most times a kit runs again (retry), as quillonctl's --retry.
inline constexpr int kMostRetries = 10;

struct BenchRequest {
  KitOptions options;
  bool noWait = false;
  bool dryRun = false;
  std::string backupDir;
  int retry = 0;
  std::string reportPath;  // none when empty
  ReportFormat reportFormat = ReportFormat::JsonLines;
  std::string tool;        // the records' writer: "quillon 1.0.0"
};

// The bench ready to run: its kits, and the report's file made.
struct Bench {
  std::vector<BatchTarget> targets;
  std::unique_ptr<KeptFile> report;
  // A batch that did not finish left its records in these files.
  std::vector<std::string> earlierReports;
  // Why the bench cannot run (nothing was opened): the kind says which
  // exception (NotOpened: no kit; SettingsFile: a path).
  StepFailure failure;
};

// Lists the kits and checks the report and the backup folder.
Bench PrepareBench(const BenchRequest& request);

// The script's work on kit slot's open session.
using BenchWork = std::function<void(std::size_t slot, ::quillon::KitSession& session)>;

// One record per kit, in the listing's order; reportError: why the report
// could not be written (empty when it was, or none was asked for).
std::vector<KitRecord> RunBench(const BenchRequest& request, Bench& bench, const BenchWork& work,
                                const StopControl& control, std::string& reportError);

}  // namespace quillon::python
