#include "tests/cli/run_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace quillon::test {
namespace {

std::string TempFile() {
  std::string path = "/tmp/quillon-run-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd >= 0) close(fd);
  return path;
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::remove(path.c_str());
  return text.str();
}

// argv and envp of the program, built before any fork.
struct Words {
  std::vector<std::string> words, environment;
  std::vector<char*> argv, envp;

  Words(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env) {
    words.push_back(program);
    words.insert(words.end(), args.begin(), args.end());
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    environment = env;
    for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
  }
};

void Finish(ProgramRun& run, int status) {
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
}

}  // namespace

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env) {
  Words words(program, args, env);
  const std::string outPath = TempFile();
  const std::string errPath = TempFile();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_TRUNC, 0);

  ProgramRun run;
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, words.argv.data(), words.envp.data()) == 0) {
    int status = 0;
    if (waitpid(pid, &status, 0) == pid) Finish(run, status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = Slurp(outPath);
  run.err = Slurp(errPath);
  return run;
}

StartedProgram::StartedProgram(const std::string& program, const std::vector<std::string>& args,
                               const Surroundings& around) {
  Words words(program, args, around.env);
  const bool limited = around.fileSizeLimit >= 0;
  if (!limited) errPath_ = TempFile();
  if (!limited && around.stdoutPath.empty() && !around.stdoutPipe) outPath_ = TempFile();
  int pipeEnds[2] = {-1, -1}, outEnds[2] = {-1, -1}, errEnds[2] = {-1, -1};
  if (around.stdoutPipe && ::pipe2(pipeEnds, O_CLOEXEC) != 0) return;
  if (limited && (::pipe2(outEnds, O_CLOEXEC) != 0 || ::pipe2(errEnds, O_CLOEXEC) != 0)) return;
  const std::string stdoutPath = !outPath_.empty() ? outPath_ : around.stdoutPath;
  pid_ = ::fork();
  if (pid_ == 0) {
    // The child: only calls that are safe between fork and exec.
    const int out = around.stdoutPipe ? pipeEnds[1]
                    : limited         ? outEnds[1]
                                      : ::open(stdoutPath.c_str(), O_WRONLY | O_TRUNC);
    const int err = limited ? errEnds[1] : ::open(errPath_.c_str(), O_WRONLY | O_TRUNC);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                              SIGXCPU}) {
      ::sigaction(signal, &plain, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (around.fileSizeLimit >= 0) {
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      ::sigaction(SIGXFSZ, &ignore, nullptr);
      const rlimit limit{static_cast<rlim_t>(around.fileSizeLimit), static_cast<rlim_t>(around.fileSizeLimit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execve(program.c_str(), words.argv.data(), words.envp.data());
    ::_exit(127);
  }
  if (around.stdoutPipe) {
    ::close(pipeEnds[1]);
    pipe_ = pipeEnds[0];
  }
  if (limited) {
    ::close(outEnds[1]);
    ::close(errEnds[1]);
    auto drain = [](int fd, std::string* text) {
      char buffer[4096];
      for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) text->append(buffer, static_cast<std::size_t>(got));
      ::close(fd);
    };
    outReader_ = std::thread(drain, outEnds[0], &outText_);
    errReader_ = std::thread(drain, errEnds[0], &errText_);
  }
}

StartedProgram::~StartedProgram() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  ClosePipe();
  if (outReader_.joinable()) outReader_.join();
  if (errReader_.joinable()) errReader_.join();
  if (!outPath_.empty()) std::remove(outPath_.c_str());
  if (!errPath_.empty()) std::remove(errPath_.c_str());
}

void StartedProgram::Signal(int signal) const {
  if (pid_ > 0) ::kill(pid_, signal);
}

bool StartedProgram::WaitUntilBlockedInOpen(int guardSeconds) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(guardSeconds);
  while (std::chrono::steady_clock::now() < end) {
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_) {
      return false;  // it has ended
    }
    // The system call it is in: its number comes first. Seen twice, 50 ms
    // apart, it waits there (not just opening a library as it starts).
    auto inOpen = [this] {
      std::ifstream syscall("/proc/" + std::to_string(pid_) + "/syscall");
      long number = -1;
      return syscall >> number && number == SYS_openat;
    };
    if (inOpen()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (inOpen()) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

std::string StartedProgram::ReadLine() {
  while (pipe_ >= 0) {
    if (const std::size_t end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    char buffer[256];
    const ssize_t got = ::read(pipe_, buffer, sizeof buffer);
    if (got <= 0) break;
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
  std::string rest = pending_;
  pending_.clear();
  return rest;
}

void StartedProgram::ClosePipe() {
  if (pipe_ >= 0) ::close(pipe_);
  pipe_ = -1;
}

ProgramRun StartedProgram::Wait(int guardSeconds) {
  ProgramRun run;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(guardSeconds);
  int status = 0;
  while (pid_ > 0) {
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      Finish(run, status);
      pid_ = -1;
      break;
    }
    if (std::chrono::steady_clock::now() >= end) {
      run.guardHit = true;
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!outPath_.empty()) {
    run.out = Slurp(outPath_);
    outPath_.clear();
  }
  if (!errPath_.empty()) {
    run.err = Slurp(errPath_);
    errPath_.clear();
  }
  if (outReader_.joinable()) {
    outReader_.join();
    errReader_.join();
    run.out = outText_;
    run.err = errText_;
  }
  return run;
}

}  // namespace quillon::test
