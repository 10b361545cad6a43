#include "cli/stop_signals.h"

#if defined(_WIN32)

namespace quillon::cli {

struct DeferredStopSignals::Saved {};
DeferredStopSignals::DeferredStopSignals() = default;
DeferredStopSignals::~DeferredStopSignals() = default;
int DeferredStopSignals::Pending() const { return 0; }

}  // namespace quillon::cli

#else

#include <signal.h>

namespace quillon::cli {
namespace {

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

struct DeferredStopSignals::Saved {
  sigset_t mask;
};

DeferredStopSignals::DeferredStopSignals() : saved_(std::make_unique<Saved>()) {
  const sigset_t stop = StopSignals();
  sigprocmask(SIG_BLOCK, &stop, &saved_->mask);
}

DeferredStopSignals::~DeferredStopSignals() {
  sigprocmask(SIG_SETMASK, &saved_->mask, nullptr);
}

int DeferredStopSignals::Pending() const {
  sigset_t pending;
  sigpending(&pending);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    if (sigismember(&pending, signal) == 1) return signal;
  }
  return 0;
}

}  // namespace quillon::cli

#endif
