#pragma once
// The --log file. A log is not a kept file: it is opened for appending when
// the call starts (made when it does not exist) and every line goes to the
// end of it at once, whole and with the time, so that what happened up to a
// kill or a crash is there, and several calls (one per kit, in parallel)
// can share one log without losing a line. What it held stays: as another
// call may be writing, the log is never cut back, not even after a line
// that a full disk cut short. Each line is one write to a file opened for
// appending (O_APPEND; on Windows, append access only), and a line goes on
// a line of its own when the log does not end with a line break.

#include <memory>
#include <mutex>
#include <string>

namespace quillon {

class AppendLog {
 public:
  // Null and the reason, naming the file, when it cannot be appended to.
  static std::unique_ptr<AppendLog> Open(const std::string& path, std::string& error);
  ~AppendLog();
  AppendLog(const AppendLog&) = delete;
  AppendLog& operator=(const AppendLog&) = delete;

  // "2026-12-17T15:30:12.345+0100 quillonctl[4242] TEXT", one line for
  // each line of the text. False once a write has failed; the first
  // failure is in Error().
  bool Line(const std::string& text);
  // Whole lines as they are (each ending with a line break), in one write.
  bool Append(std::string lines);
  // Whether the file held nothing when it was opened (a report's CSV header
  // goes first then).
  bool WasEmpty() const { return wasEmpty_; }
  const std::string& Error() const { return error_; }
  const std::string& Path() const { return path_; }

 private:
  AppendLog(int fd, std::string path);
  bool EndsMidLine() const;
  bool IsEmpty() const;

  int fd_;
  std::string path_;
  std::string error_;
  bool wasEmpty_ = false;
  std::mutex lock_;
};

// The local time now as the log writes it: "2026-12-17T15:30:12.345+0100".
std::string LogTime();

}  // namespace quillon
