#pragma once
// Standard output as a run writes it: every write flushed and checked. The
// first that fails (a full disk, /dev/full, a pipe whose reader has gone)
// is kept, and the run stops as it does for a stop signal (run_stop.h).

#include <atomic>
#include <cstdio>
#include <string>

namespace quillon::cli {

class StandardOutput {
 public:
  explicit StandardOutput(std::FILE* out) : out_(out) {}
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  // Writes and flushes the text; false once any write has failed.
  bool Put(const std::string& text);
  // A failure met by a writer of its own (the batch's progress lines).
  void Note(int error);

  // The first failure's errno; 0 while every write went through.
  int Error() const { return error_.load(); }
  bool Failed() const { return Error() != 0; }
  // "standard output: No space left on device"
  std::string Describe() const;

  std::FILE* File() const { return out_; }

 private:
  std::FILE* out_;
  std::atomic<int> error_{0};
};

}  // namespace quillon::cli
