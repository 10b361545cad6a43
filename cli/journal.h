#pragma once
// What a call tells about itself besides its output: with -v (--verbose)
// every chip operation's outcome and the time it took, on standard error;
// with --log those and every line the call shows (the steps, the errors),
// appended to the log file with the time. Any thread may write.

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>

#include "chip/kit_steps.h"
#include "link/append_log.h"

namespace quillon::cli {

class Journal {
 public:
  Journal(std::FILE* err, bool verbose, AppendLog* log);

  // Whether anything is kept: the steps then note their operations.
  bool Active() const { return verbose_ || log_ != nullptr; }
  bool Verbose() const { return verbose_; }

  // A detail (a chip operation, a timing): on standard error with -v, and
  // in the log. kit: the kit's label in a batch, empty for one kit.
  void Detail(const std::string& kit, const std::string& text);
  // A line the call shows anyway (a step's report, an error): in the log.
  void Record(const std::string& kit, const std::string& text);

 private:
  void Log(const std::string& kit, const std::string& text);

  std::FILE* err_;
  bool verbose_;
  AppendLog* log_;
  std::chrono::steady_clock::time_point start_;
  std::mutex lock_;
  bool logFailed_ = false;
};

// "read configuration: done, 0x80 (2 reads agreed), 302 bus calls, 104.2 ms"
std::string OperationLine(const OperationNote& note, long busCalls);

}  // namespace quillon::cli
