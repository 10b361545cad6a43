#pragma once
// The one output the kits of a batch share: their progress and messages,
// each write under one lock. On a terminal with a row for every kit and
// one more, every kit has a line of its own that is rewritten in place
// (ANSI cursor movement); otherwise each change is a plain line of its
// own, "QSIM0003: program: running", so that no kit's line can leave the
// screen and be written over another's.

#include <atomic>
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
  // ("running", "done", "failed: ..."); an empty step: the kit's end.
  void Update(std::size_t kit, const std::string& step, const std::string& state);

  // A kit that came later (a production loop), as a line of its own: it
  // takes the next number. Only without lines kept in place.
  void Add(const std::string& serial);

  // A message the kit's lower layers showed: its line's state on a
  // terminal, a line of its own otherwise.
  void Message(std::size_t kit, const std::string& text);

  // Whether out is a terminal (and TERM is not "dumb").
  static bool IsTerminal(std::FILE* out);
  // Whether the lines of this many kits can be kept in place on out: a
  // terminal with a row for each and one for the cursor below them.
  static bool FitsInPlace(std::FILE* out, std::size_t kits);

  // The errno of the first write to out that failed (a closed pipe, a full
  // disk), 0 while all went through; nothing more is written after one.
  int WriteError() const { return writeError_.load(); }

 private:
  std::string Line(std::size_t kit) const;
  void Redraw(std::size_t kit);
  void Put(const std::string& text);

  std::mutex lock_;
  std::FILE* out_;
  bool terminal_;
  std::vector<std::string> serials_;
  std::vector<std::string> steps_;
  std::vector<std::string> states_;
  std::size_t width_ = 0;  // of the longest serial number
  std::atomic<int> writeError_{0};
};

}  // namespace quillon::cli
