#include "cli/stop_signals.h"

#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>

#include <atomic>
#include <iterator>

namespace quillon::cli {
namespace {

struct NamedSignal {
  int signal;
  const char* name;
};

// Every signal whose default action ends the process and that a person or
// the system sends to stop it. Faults (SIGSEGV, SIGBUS, ...) are not among
// them, nor SIGXFSZ (ignored instead, below).
constexpr NamedSignal kStopSignals[] = {
    {SIGINT, "SIGINT"},       {SIGTERM, "SIGTERM"},     {SIGHUP, "SIGHUP"},   {SIGPIPE, "SIGPIPE"},
    {SIGQUIT, "SIGQUIT"},     {SIGUSR1, "SIGUSR1"},     {SIGUSR2, "SIGUSR2"}, {SIGALRM, "SIGALRM"},
    {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"},     {SIGXCPU, "SIGXCPU"},
};
constexpr std::size_t kCount = std::size(kStopSignals);

// The first stop signal caught; written by the handler, on any thread.
std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free, "the handler stores into it");

extern "C" void CatchStop(int signal) {
  int none = 0;
  caught.compare_exchange_strong(none, signal);
}

}  // namespace

struct DeferredStopSignals::Saved {
  struct sigaction previous[kCount];
  bool ours[kCount] = {};  // caught by us (not ignored when the run started)
  struct sigaction previousFileSize;
  sigset_t held;
  sigset_t mask;           // the thread's mask before Hold()
  bool holding = false;
};

DeferredStopSignals::DeferredStopSignals() : saved_(std::make_unique<Saved>()) {
  caught.store(0);
  sigemptyset(&saved_->held);
  for (std::size_t i = 0; i < kCount; ++i) {
    sigaction(kStopSignals[i].signal, nullptr, &saved_->previous[i]);
    if (saved_->previous[i].sa_handler == SIG_IGN) continue;
    // No SA_RESTART: a blocking open, read or write the signal interrupts
    // returns, so a FIFO with no other end cannot keep the run waiting.
    struct sigaction catcher {};
    catcher.sa_handler = CatchStop;
    sigemptyset(&catcher.sa_mask);
    catcher.sa_flags = 0;
    sigaction(kStopSignals[i].signal, &catcher, nullptr);
    saved_->ours[i] = true;
    sigaddset(&saved_->held, kStopSignals[i].signal);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, &saved_->previousFileSize);
}

void DeferredStopSignals::Hold() {
  if (saved_->holding) return;
  pthread_sigmask(SIG_BLOCK, &saved_->held, &saved_->mask);
  saved_->holding = true;
}

int DeferredStopSignals::Pending() const {
  if (const int signal = caught.load(); signal != 0) return signal;
  sigset_t pending;
  if (sigpending(&pending) != 0) return 0;
  for (std::size_t i = 0; i < kCount; ++i) {
    if (saved_->ours[i] && sigismember(&pending, kStopSignals[i].signal) == 1) return kStopSignals[i].signal;
  }
  return 0;
}

void DeferredStopSignals::NoteClosedPipe() {
  for (std::size_t i = 0; i < kCount; ++i) {
    if (kStopSignals[i].signal == SIGPIPE && saved_->ours[i]) CatchStop(SIGPIPE);
  }
}

void DeferredStopSignals::WaitFor(int milliseconds) {
  if (Pending() != 0) return;
  timespec wait{};
  wait.tv_sec = milliseconds / 1000;
  wait.tv_nsec = static_cast<long>(milliseconds % 1000) * 1'000'000L;
  // Takes a held signal off the pending set: it is kept as caught.
  if (const int signal = sigtimedwait(&saved_->held, nullptr, &wait); signal > 0) CatchStop(signal);
}

void DeferredStopSignals::Accept(int signal) {
  int expected = signal;
  caught.compare_exchange_strong(expected, 0);
  // The same signal still pending (it came outside a wait) goes too.
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  const timespec now{};
  sigset_t pending;
  if (sigpending(&pending) == 0 && sigismember(&pending, signal) == 1) sigtimedwait(&one, nullptr, &now);
}

DeferredStopSignals::~DeferredStopSignals() {
  const int signal = caught.load();
  // The previous actions first: a held signal then takes its usual course
  // as soon as it is let through, and a caught one is raised again.
  for (std::size_t i = 0; i < kCount; ++i) {
    if (saved_->ours[i]) sigaction(kStopSignals[i].signal, &saved_->previous[i], nullptr);
  }
  sigaction(SIGXFSZ, &saved_->previousFileSize, nullptr);
  if (saved_->holding) pthread_sigmask(SIG_SETMASK, &saved_->mask, nullptr);
  if (signal == SIGQUIT || signal == SIGXCPU) {
    // Their default action also dumps core: the run has ended in order,
    // there is nothing to look into.
    rlimit core{};
    if (getrlimit(RLIMIT_CORE, &core) == 0) {
      core.rlim_cur = 0;
      setrlimit(RLIMIT_CORE, &core);
    }
  }
  if (signal != 0) raise(signal);
  caught.store(0);
}

std::string SignalName(int signal) {
  for (const NamedSignal& stop : kStopSignals) {
    if (stop.signal == signal) return stop.name;
  }
  return "signal " + std::to_string(signal);
}

}  // namespace quillon::cli
