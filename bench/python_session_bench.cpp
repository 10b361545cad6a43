// The steps of the quillon module's kit session (python/kit_session.h)
// called from C++, on a simulated kit that never waits: what the same steps
// cost without Python. bench/python_overhead_bench.py runs it and takes the
// difference to the same steps through the module as the module's own time.
//
//   quillon_python_session_bench [--calls N]
//
// Prints one line per step: its name and the mean microseconds per call
// (the best of five rounds of N calls).

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "python/kit_arguments.h"
#include "python/kit_session.h"

namespace {

using quillon::python::KitSession;
using quillon::StepResult;

// The best of five rounds: the least disturbed by the rest of the machine.
double MicrosPerCall(int calls, const std::function<StepResult()>& step) {
  double best = 0;
  for (int round = 0; round < 5; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls; ++i) {
      if (step().Failed()) {
        std::fprintf(stderr, "a step failed\n");
        std::exit(2);
      }
    }
    const double micros =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / calls;
    if (round == 0 || micros < best) best = micros;
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  int calls = 2000;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::string(argv[i]) == "--calls") calls = std::max(1, std::atoi(argv[i + 1]));
  }
  quillon::python::KitArguments arguments;
  arguments.driver = "sim";
  quillon::KitOptions options;
  if (const std::string error = quillon::python::ReadKitArguments(arguments, options); !error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  KitSession session(options, /*noWait=*/true, /*strict=*/false);
  if (session.Open().Failed() || session.Power(true).Failed()) {
    std::fprintf(stderr, "the simulated kit did not open\n");
    return 2;
  }
  quillon::FieldChoice fields;
  fields.counter = quillon::Counter::X1K;
  fields.mode = quillon::OpMode::Monostable;
  fields.power = quillon::PowerMode::Low;
  fields.trip = quillon::TripLevels::Low;
  const std::vector<std::pair<const char*, std::function<StepResult()>>> steps = {
      {"read", [&] { return session.Read(); }},
      {"program", [&] { return session.Program(fields); }},
      {"trim_read", [&] { return session.TrimRead(); }},
      {"trim_program", [&] { return session.TrimProgram(-12); }},
      {"pulse", [&] { return session.Pulse(); }},
  };
  for (const auto& [name, step] : steps) std::printf("%s %.3f\n", name, MicrosPerCall(calls, step));
  session.Close();
  return 0;
}
