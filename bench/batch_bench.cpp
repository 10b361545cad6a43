// quillonctl --all on simulated kits with a modelled USB latency of 1 ms per
// bus call, as on a full-speed bus: programming N kits at once against
// programming one, and what each kit costs in memory. The kits wait on the
// bus nearly all the time, so 64 kits should take hardly longer than one,
// even on a machine with few cores.
//
//   quillon_batch_bench [--kits N] [--runs N] [--latency-us N] [--limit RATIO]
//
// Each batch runs in a process of its own (forked, quillonctl's own entry
// point), so its time and its peak memory (the child's maximum resident
// set) are its alone. Prints the median time of each batch size, the ratio
// N kits / 1 kit and the memory per kit ((peak with N - peak with 1) /
// (N - 1)); exit code 1 when the ratio is above the limit (1.1 by default).

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/quillonctl.h"

namespace {

struct Measure {
  double seconds = 0;
  long peakKiB = 0;  // the child's maximum resident set
};

Measure RunOnce(int kits, const std::string& latency) {
  const std::vector<std::string> args = {
      "--driver", "sim", "--sim-kits", std::to_string(kits), "--sim-latency-us", latency, "--quiet", "--all",
      "program", "--counter", "1K", "--mode", "monostable", "--power", "low", "--trip", "low"};
  std::fflush(nullptr);
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    std::FILE* sink = std::fopen("/dev/null", "w");
    _exit(quillon::cli::RunQuillonctl(args, sink, sink));
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) {
    std::fprintf(stderr, "could not run a batch of %d kits\n", kits);
    std::exit(2);
  }
  Measure measure;
  measure.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  measure.peakKiB = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "quillonctl --all on %d kits ended with status %d\n", kits, status);
    std::exit(2);
  }
  return measure;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  int kits = 64;
  double limit = 1.1;
  std::string latency = "1000";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    if (name == "--kits") kits = std::clamp(std::atoi(argv[i + 1]), 2, 64);
    if (name == "--latency-us") latency = argv[i + 1];
    if (name == "--limit") limit = std::atof(argv[i + 1]);
  }
  std::vector<double> one, many;
  long peakOne = 0, peakMany = 0;
  for (int run = 0; run < runs; ++run) {
    const Measure single = RunOnce(1, latency);
    const Measure batch = RunOnce(kits, latency);
    one.push_back(single.seconds);
    many.push_back(batch.seconds);
    peakOne = std::max(peakOne, single.peakKiB);
    peakMany = std::max(peakMany, batch.peakKiB);
  }
  const double t1 = Median(one);
  const double tn = Median(many);
  const double ratio = tn / t1;
  const double perKit = static_cast<double>(peakMany - peakOne) / (kits - 1);
  std::printf("program, --sim-latency-us %s, median of %d runs\n", latency.c_str(), runs);
  std::printf("  1 kit  : %.3f s, peak memory %ld KiB\n", t1, peakOne);
  std::printf("  %d kits: %.3f s, peak memory %ld KiB\n", kits, tn, peakMany);
  std::printf("  ratio %d/1: %.3f (at most %.2f)\n", kits, ratio, limit);
  std::printf("  memory per kit: %.0f KiB\n", perKit);
  return ratio <= limit ? 0 : 1;
}
