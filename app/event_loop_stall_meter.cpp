#include "app/event_loop_stall_meter.h"

#include <cstdio>
#include <utility>

#include "link/kept_file.h"
#include "link/printable_text.h"

namespace quillon::app {

EventLoopStallMeter::EventLoopStallMeter(std::string reportPath, QObject* parent)
    : QObject(parent), reportPath_(std::move(reportPath)) {
  clock_.start();
  timer_.setTimerType(Qt::PreciseTimer);
  timer_.setInterval(1);
  connect(&timer_, &QTimer::timeout, this, &EventLoopStallMeter::Tick);
  timer_.start();
}

EventLoopStallMeter::~EventLoopStallMeter() {
  if (reportPath_.empty()) return;
  std::string error;
  if (!WriteKeptFile(reportPath_, Report() + "\n", error)) {
    std::fprintf(stderr, "QUILLON_BENCH_STALL_REPORT: %s\n", ShownLine(error).c_str());
  }
}

void EventLoopStallMeter::SetMeasuring(bool on) {
  if (on == measuring_) return;
  if (!on) Tick();  // the gap up to now counts
  measuring_ = on;
  lastNs_ = on ? clock_.nsecsElapsed() : -1;
}

void EventLoopStallMeter::Tick() {
  if (!measuring_) return;
  const qint64 now = clock_.nsecsElapsed();
  if (lastNs_ >= 0) {
    const qint64 gap = now - lastNs_;
    if (gap > longestNs_) longestNs_ = gap;
    measuredNs_ += gap;
  }
  lastNs_ = now;
  ++ticks_;
}

std::string EventLoopStallMeter::Report() const {
  char line[200];
  std::snprintf(line, sizeof line,
                "longest event loop stall while an action ran: %.1f ms (%lld ticks of a 1 ms timer over %.1f s)",
                static_cast<double>(longestNs_) / 1e6, static_cast<long long>(ticks_),
                static_cast<double>(measuredNs_) / 1e9);
  return line;
}

}  // namespace quillon::app
