#pragma once
// How long the window's event loop is kept from running: a timer that asks
// to run every millisecond, and the longest gap between two of its runs
// while the meter measures (the window measures while an action runs).
// Started by the bench window when QUILLON_BENCH_STALL_REPORT names a file;
// the figures go to that file when the meter goes.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <string>

namespace quillon::app {

class EventLoopStallMeter : public QObject {
  Q_OBJECT

 public:
  // reportPath: where the figures are written at the end; empty: nowhere.
  explicit EventLoopStallMeter(std::string reportPath, QObject* parent = nullptr);
  // Writes the report (a failure goes to standard error).
  ~EventLoopStallMeter() override;

  // Gaps count while on; a gap that began while off does not.
  void SetMeasuring(bool on);

  // The longest gap between two ticks while measuring, in microseconds;
  // the ticks counted; the time measured in all.
  qint64 LongestGapMicros() const { return longestNs_ / 1000; }
  qint64 Ticks() const { return ticks_; }
  qint64 MeasuredMicros() const { return measuredNs_ / 1000; }
  // "longest event loop stall while an action ran: 3.2 ms (4102 ticks of 1 ms over 4.9 s)"
  std::string Report() const;

 private:
  void Tick();

  std::string reportPath_;
  QTimer timer_;
  QElapsedTimer clock_;
  bool measuring_ = false;
  qint64 lastNs_ = -1;  // the last tick while measuring
  qint64 longestNs_ = 0;
  qint64 measuredNs_ = 0;
  qint64 ticks_ = 0;
};

}  // namespace quillon::app
