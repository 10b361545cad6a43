#pragma once
// The one output the kits of a batch share: their progress and messages,
// each write under one lock. On a terminal every kit has a line of its own
// that is rewritten in place (ANSI cursor movement); otherwise each change
// is a plain line of its own, "QSIM0003: program: running".

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace quillon::cli {

class BatchProgress {
 public:
  // One line per serial number, in order; terminal: update lines in place.
  // A null out shows nothing.
  BatchProgress(std::FILE* out, std::vector<std::string> serials, bool terminal);
  BatchProgress(const BatchProgress&) = delete;
  BatchProgress& operator=(const BatchProgress&) = delete;

  // Kit number kit (an index into the serials) is at step, in state
  // ("running", "done", "failed: ...").
  void Update(std::size_t kit, const std::string& step, const std::string& state);

  // A message the kit's lower layers showed: its line's state on a
  // terminal, a line of its own otherwise.
  void Message(std::size_t kit, const std::string& text);

  // Whether out is a terminal (and TERM is not "dumb").
  static bool IsTerminal(std::FILE* out);

 private:
  std::string Line(std::size_t kit) const;
  void Redraw(std::size_t kit);

  std::mutex lock_;
  std::FILE* out_;
  bool terminal_;
  std::vector<std::string> serials_;
  std::vector<std::string> steps_;
  std::vector<std::string> states_;
  std::size_t width_ = 0;  // of the longest serial number
};

}  // namespace quillon::cli
