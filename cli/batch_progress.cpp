#include "cli/batch_progress.h"

#if !defined(_WIN32)
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "link/printable_text.h"

namespace quillon::cli {
namespace {

// A line longer than the terminal is wide would wrap and slip too.
std::size_t Columns([[maybe_unused]] std::FILE* out) {
#if !defined(_WIN32)
  winsize size{};
  if (::ioctl(::fileno(out), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#endif
  return 80;
}

// The terminal's rows; 0 when it does not tell.
std::size_t Rows([[maybe_unused]] std::FILE* out) {
#if !defined(_WIN32)
  winsize size{};
  if (::ioctl(::fileno(out), TIOCGWINSZ, &size) == 0) return size.ws_row;
#endif
  return 0;
}

}  // namespace

bool BatchProgress::FitsInPlace(std::FILE* out, std::size_t kits) {
  if (!IsTerminal(out)) return false;
  const std::size_t rows = Rows(out);
  return rows == 0 || kits + 1 <= rows;
}

BatchProgress::BatchProgress(std::FILE* out, std::vector<std::string> serials, bool terminal)
    : out_(out), terminal_(terminal), serials_(std::move(serials)) {
  // Everything kept here is as it is shown: the cursor movements written
  // around it are the only control characters that reach the terminal.
  for (std::string& serial : serials_) serial = ShownText(serial);
  steps_.assign(serials_.size(), "open");
  states_.assign(serials_.size(), "waiting");
  for (const std::string& serial : serials_) width_ = std::max(width_, serial.size());
  if (out_ == nullptr || !terminal_) return;
  // The lines the updates rewrite; the cursor then stays below the last.
  std::string lines;
  for (std::size_t kit = 0; kit < serials_.size(); ++kit) lines += Line(kit) + "\n";
  Put(lines);
}

void BatchProgress::Put(const std::string& text) {
  if (out_ == nullptr || writeError_.load() != 0) return;
  errno = 0;
  if (std::fputs(text.c_str(), out_) < 0 || std::fflush(out_) != 0) writeError_.store(errno != 0 ? errno : EIO);
}

// A Windows console takes the cursor movement only once asked to: there the
// progress is always plain lines.
bool BatchProgress::IsTerminal([[maybe_unused]] std::FILE* out) {
#if defined(_WIN32)
  return false;
#else
  const char* term = std::getenv("TERM");
  if (term != nullptr && std::strcmp(term, "dumb") == 0) return false;
  return ::isatty(::fileno(out)) == 1;
#endif
}

std::string BatchProgress::Line(std::size_t kit) const {
  std::string serial = serials_[kit];
  serial.resize(width_, ' ');
  return serial + "  " + (steps_[kit].empty() ? "" : steps_[kit] + ": ") + states_[kit];
}

void BatchProgress::Redraw(std::size_t kit) {
  if (out_ == nullptr) return;
  if (!terminal_) {
    Put(serials_[kit] + ": " + (steps_[kit].empty() ? "" : steps_[kit] + ": ") + states_[kit] + "\n");
  } else {
    // Up to the kit's line, clear it, write it, and back below the last line.
    const std::size_t up = serials_.size() - kit;
    // A line for the terminal never holds a line break: the layout would slip.
    std::string line = FirstLine(Line(kit));
    if (const std::size_t columns = Columns(out_); line.size() >= columns) line.resize(columns - 1);
    Put("\033[" + std::to_string(up) + "A\r\033[2K" + line + "\033[" + std::to_string(up) + "B\r");
  }
}

void BatchProgress::Add(const std::string& serial) {
  const std::lock_guard<std::mutex> hold(lock_);
  serials_.push_back(ShownText(serial));
  steps_.push_back("open");
  states_.push_back("waiting");
  width_ = std::max(width_, serials_.back().size());
}

void BatchProgress::Update(std::size_t kit, const std::string& step, const std::string& state) {
  const std::lock_guard<std::mutex> hold(lock_);
  if (kit >= serials_.size()) return;
  steps_[kit] = ShownText(step);
  states_[kit] = ShownText(state);
  Redraw(kit);
}

void BatchProgress::Message(std::size_t kit, const std::string& text) {
  const std::lock_guard<std::mutex> hold(lock_);
  if (kit >= serials_.size()) return;
  if (terminal_) {
    states_[kit] = FirstLine(ShownText(text));
    Redraw(kit);
  } else {
    Put(serials_[kit] + ": " + ShownText(text) + "\n");
  }
}

}  // namespace quillon::cli
