// quillonctl --all on simulated kits with a modelled USB latency of 1 ms per
// bus call, as on a full-speed bus: programming 8 kits at once against
// programming one. The kits wait on the bus nearly all the time, so 8 kits
// should take hardly longer than one, even on a machine with few cores.
//
//   quillon_batch_bench [--runs N] [--latency-us N]
//
// Prints the median time of each batch size and the ratio 8 kits / 1 kit;
// exit code 1 when the ratio is above 1.2.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/quillonctl.h"

namespace {

double RunOnce(int kits, const std::string& latency) {
  const std::vector<std::string> args = {
      "--driver", "sim", "--sim-kits", std::to_string(kits), "--sim-latency-us", latency, "--quiet", "--all",
      "program", "--counter", "1K", "--mode", "monostable", "--power", "low", "--trip", "low"};
  std::FILE* sink = std::fopen("/dev/null", "w");
  const auto start = std::chrono::steady_clock::now();
  const int exitCode = quillon::cli::RunQuillonctl(args, sink, sink);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fclose(sink);
  if (exitCode != 0) {
    std::fprintf(stderr, "quillonctl --all on %d kits ended with exit code %d\n", kits, exitCode);
    std::exit(2);
  }
  return seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  std::string latency = "1000";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    if (name == "--latency-us") latency = argv[i + 1];
  }
  std::vector<double> one, eight;
  for (int run = 0; run < runs; ++run) {
    one.push_back(RunOnce(1, latency));
    eight.push_back(RunOnce(8, latency));
  }
  const double t1 = Median(one);
  const double t8 = Median(eight);
  const double ratio = t8 / t1;
  std::printf("program, --sim-latency-us %s, median of %d runs\n", latency.c_str(), runs);
  std::printf("  1 kit : %.3f s\n", t1);
  std::printf("  8 kits: %.3f s\n", t8);
  std::printf("  ratio 8/1: %.3f (at most 1.2)\n", ratio);
  return ratio <= 1.2 ? 0 : 1;
}
