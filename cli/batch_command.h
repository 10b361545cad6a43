#pragma once
// The two calls that concern more than one kit: 'list' (the kits the driver
// can reach) and --all (the steps on each of them at once, batch_runner.h),
// with the batch's records on standard output (--json) or in a report file.

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "link/append_log.h"
#include "cli/journal.h"
#include "cli/standard_output.h"
#include "cli/invocation.h"
#include "cli/stop_signals.h"
#include "link/kept_file.h"

namespace quillon::cli {

using ErrorLine = std::function<void(const std::string& text)>;

int RunList(const Invocation& invocation, StandardOutput& out, const ErrorLine& error,
            DeferredStopSignals& signals);

// report: the --report file made before (output_files.h), or null. Each
// kit's record goes into it as soon as the kit has finished; once all have,
// it takes the place of the old report. A batch that ends early (no kit
// found) leaves the old report as it was; a failed write leaves the
// records written so far in the new file beside it, and says where.
//
// With --watch, a production loop (session/watch.h) until a stop: the kits
// there first, then each as it is plugged in; reportLog (the --report
// opened for appending) takes each record as its kit finishes.
int RunAll(const Invocation& invocation, std::unique_ptr<KeptFile> report, std::unique_ptr<AppendLog> reportLog,
           StandardOutput& out, const ErrorLine& error, DeferredStopSignals& signals, Journal& journal);

}  // namespace quillon::cli
