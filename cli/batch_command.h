#pragma once
// The two calls that concern more than one kit: 'list' (the kits the driver
// can reach) and --all (the steps on each of them at once, batch_runner.h),
// with the batch's records on standard output (--json) or in a report file.

#include <cstdio>
#include <functional>
#include <string>

#include "cli/input_files.h"
#include "cli/steps.h"
#include "cli/stop_signals.h"

namespace quillon::cli {

using ErrorLine = std::function<void(const std::string& text)>;

int RunList(const Invocation& invocation, const Inputs& inputs, std::FILE* out, const ErrorLine& error);

int RunAll(const Invocation& invocation, const Inputs& inputs, std::FILE* out, const ErrorLine& error,
           const DeferredStopSignals& signals);

}  // namespace quillon::cli
