// The batch view as a person sees it: the built quillonctl --all in a
// pseudo-terminal of 100 columns and 8 rows, its output played on a small
// terminal screen (line feeds, carriage returns, cursor up and down, line
// clearing, scrolling). Whether the kits fit the screen or not, every kit
// ends in its true state and the summary says what happened.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <map>
#include <string>
#include <vector>

namespace quillon::test {
namespace {

// A terminal screen of fixed size, with the lines that scrolled off above.
// A line longer than the screen is wide goes on in the row below.
class Screen {
 public:
  Screen(int rows, int columns) : rows_(rows), columns_(columns), lines_(rows), wrapped_(rows, false) {}

  void Feed(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '\033' && i + 1 < text.size() && text[i + 1] == '[') {
        std::size_t end = i + 2;
        while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) != 0)) ++end;
        if (end >= text.size()) break;
        const int n = end > i + 2 ? std::stoi(text.substr(i + 2, end - i - 2)) : 1;
        switch (text[end]) {
          case 'A': row_ = std::max(0, row_ - n); break;
          case 'B': row_ = std::min(rows_ - 1, row_ + n); break;
          case 'K': lines_[row_].clear(); break;  // only 2K is used: the whole line
          default: ADD_FAILURE() << "an escape this screen does not know: " << text.substr(i, end - i + 1);
        }
        i = end;
      } else if (c == '\r') {
        column_ = 0;
      } else if (c == '\n') {
        NextRow();
      } else {
        if (column_ >= columns_) {  // the line is full: it wraps
          column_ = 0;
          NextRow();
          wrapped_[row_] = true;
        }
        std::string& line = lines_[row_];
        if (line.size() <= static_cast<std::size_t>(column_)) line.resize(column_ + 1, ' ');
        line[column_++] = c;
      }
    }
  }

  const std::vector<std::string>& Lines() const { return lines_; }
  // The lines on the screen as written, a wrapped one joined again.
  std::vector<std::string> Written() const {
    std::vector<std::string> written;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (wrapped_[i] && !written.empty()) {
        written.back() += lines_[i];
      } else {
        written.push_back(lines_[i]);
      }
    }
    return written;
  }
  // Every line, those scrolled off first.
  std::vector<std::string> All() const {
    std::vector<std::string> all = scrolled_;
    all.insert(all.end(), lines_.begin(), lines_.end());
    return all;
  }

 private:
  void NextRow() {
    if (row_ + 1 < rows_) {
      ++row_;
      return;
    }
    scrolled_.push_back(lines_.front());
    lines_.erase(lines_.begin());
    lines_.emplace_back();
    wrapped_.erase(wrapped_.begin());
    wrapped_.push_back(false);
  }

  int rows_, columns_;
  std::vector<std::string> lines_;
  std::vector<bool> wrapped_;
  std::vector<std::string> scrolled_;
  int row_ = 0, column_ = 0;
};

struct TerminalRun {
  int exitCode = -1;
  std::string output;  // everything written to the terminal, as it came
};

// The program in a pseudo-terminal of rows x columns, until it ends.
TerminalRun RunInTerminal(const std::vector<std::string>& args, int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  std::vector<std::string> words = {QUILLONCTL};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    setenv("TERM", "xterm", 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  TerminalRun run;
  if (pid < 0) return run;
  const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    if (poll(&ready, 1, 1000) < 0 || std::chrono::steady_clock::now() > guard) break;
    char buffer[4096];
    const ssize_t got = read(master, buffer, sizeof buffer);
    if (got <= 0) break;  // EIO: the program has ended and closed its side
    run.output.append(buffer, static_cast<std::size_t>(got));
  }
  int status = 0;
  if (std::chrono::steady_clock::now() > guard) kill(pid, SIGKILL);
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  close(master);
  return run;
}

std::vector<std::string> BatchOf(int kits) {
  return {"--driver", "sim", "--sim-no-wait", "--sim-kits", std::to_string(kits), "--sim-kit",
          "QSIM0003,fail-write=900", "--all", "program", "--counter", "1K", "--mode", "monostable", "--power", "low",
          "--trip", "low"};
}

std::string Serial(int number) {
  char text[16];
  std::snprintf(text, sizeof text, "QSIM%04d", number);
  return text;
}

const std::string kProgrammed = "part=ZT7410C counter=1K mode=monostable power=low trip=low trim=0";
const std::string kUnplugged = "failed (program): Error writing data to target. (sim: FT_Write failed (injected, call 900)";

// Twelve kits on eight rows cannot keep a line each: plain lines, the last
// of each kit its end, then the errors and the summary on the screen.
TEST(BatchView, TwelveKitsOnEightRowsEndInTheirTrueStateInPlainLines) {
  const TerminalRun run = RunInTerminal(BatchOf(12), 8, 100);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output.find("\033["), std::string::npos) << "no cursor movement when the kits do not fit";
  Screen screen(8, 100);
  screen.Feed(run.output);
  std::map<std::string, std::string> last;
  for (const std::string& line : screen.All()) {
    const std::size_t colon = line.find(": ");
    if (line.rfind("QSIM", 0) == 0 && colon == 8) last[line.substr(0, 8)] = line.substr(colon + 2);
  }
  ASSERT_EQ(last.size(), 12u) << run.output;
  for (int kit = 1; kit <= 12; ++kit) {
    const std::string& state = last[Serial(kit)];
    if (kit == 3) {
      EXPECT_EQ(state.rfind(kUnplugged, 0), 0u) << state;
    } else {
      EXPECT_EQ(state, "done, verified: " + kProgrammed) << Serial(kit);
    }
  }
  const std::vector<std::string> lines = screen.Written();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 2], "12 kits: 11 verified, 1 failed; not verified: QSIM0003") << run.output;
  EXPECT_EQ(lines[lines.size() - 3],
            "quillonctl: QSIM0003: program: Error writing data to target. (sim: FT_Write failed (injected, call 900), "
            "error 4)");
  EXPECT_EQ(lines.back(), "") << "the cursor waits on an empty line";
}

// Four kits fit: each keeps its line, rewritten in place, and ends in its
// true state, with the summary below.
TEST(BatchView, FourKitsOnEightRowsKeepALineEach) {
  const TerminalRun run = RunInTerminal(BatchOf(4), 8, 100);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.output.find("\033["), std::string::npos) << "lines rewritten in place";
  Screen screen(8, 100);
  screen.Feed(run.output);
  const std::vector<std::string>& lines = screen.Lines();
  for (int kit = 1; kit <= 4; ++kit) {
    const std::string& line = lines[static_cast<std::size_t>(kit - 1)];
    if (kit == 3) {
      // Cut short of the last column, so it never wraps.
      EXPECT_EQ(line, (Serial(kit) + "  " + kUnplugged).substr(0, 99));
    } else {
      EXPECT_EQ(line, Serial(kit) + "  done, verified: " + kProgrammed);
    }
  }
  const std::vector<std::string> below = screen.Written();
  ASSERT_GE(below.size(), 6u);
  EXPECT_EQ(below[4],
            "quillonctl: QSIM0003: program: Error writing data to target. (sim: FT_Write failed (injected, call 900), "
            "error 4)");
  EXPECT_EQ(below[5], "4 kits: 3 verified, 1 failed; not verified: QSIM0003");
}

}  // namespace
}  // namespace quillon::test
