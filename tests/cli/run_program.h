#pragma once
// Runs a program as a user would and keeps what it printed and its exit
// code, for tests of the real executable.

#include <sys/types.h>

#include <string>
#include <thread>
#include <vector>

namespace quillon::test {

struct ProgramRun {
  int exitCode = -1;  // -1: it did not end normally
  int signal = 0;     // the signal that ended it, if one did
  bool guardHit = false;  // it had not ended within the guard and was killed
  std::string out;
  std::string err;

  // What a shell shows as its status: the exit code, or 128 + the signal.
  int ShellStatus() const { return signal != 0 ? 128 + signal : exitCode; }
};

// args excludes the program; env holds extra NAME=VALUE entries.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {});

// How a started program's surroundings differ from a plain run.
struct Surroundings {
  std::vector<std::string> env;
  std::string stdoutPath;       // standard output to this file (/dev/full), not kept
  bool stdoutPipe = false;      // standard output a pipe the test reads (ReadLine, ClosePipe)
  // RLIMIT_FSIZE in bytes (SIGXFSZ ignored, as after a shell's trap '' XFSZ);
  // what the program prints then comes through pipes, which no limit stops.
  long fileSizeLimit = -1;
};

// A program started and not yet waited for.
class StartedProgram {
 public:
  StartedProgram(const std::string& program, const std::vector<std::string>& args, const Surroundings& around = {});
  ~StartedProgram();  // a program still running is killed
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  pid_t Pid() const { return pid_; }
  void Signal(int signal) const;
  // Waits until it sleeps in an open (of a FIFO with no other end, say), at
  // most guardSeconds; false if it ended or the guard passed.
  bool WaitUntilBlockedInOpen(int guardSeconds) const;
  // One line of standard output (stdoutPipe), without its line break.
  std::string ReadLine();
  // Closes the test's end of the pipe: the program's next write finds no reader.
  void ClosePipe();
  // Waits for the end; a program still running after guardSeconds is
  // killed and the run says guardHit.
  ProgramRun Wait(int guardSeconds);

 private:
  pid_t pid_ = -1;
  int pipe_ = -1;
  std::string outPath_, errPath_;
  std::string pending_;  // read from the pipe, not yet a whole line
  std::thread outReader_, errReader_;  // with a file size limit
  std::string outText_, errText_;
};

}  // namespace quillon::test
