#pragma once
// Ctrl+C, a kill, the end of the session, Ctrl+\ and the other signals
// sent to stop a process close the panel the way its close box does, so
// the link shuts down and the target's supply goes off.
// The signal only wakes the event loop; the window closes there, after the
// chip operation that may be running has finished.

#include <QObject>
#include <functional>

class QSocketNotifier;
class QWidget;

namespace quillon::app {

class CDialog;

// What a stop signal does to the panel, in whatever state it is: message
// boxes and other modal windows over it close (later message boxes are not
// shown), and the panel ends as Cancel ends it: at once, or, when its modal
// loop has not started yet (a start-up message box), as soon as it would.
void StopPanel(CDialog& panel);
// The part of that for any window: the message boxes, menus and modal
// windows over it close (later message boxes are not shown).
void CloseWindowsOver(const QWidget& window);

class StopSignals : public QObject {
  Q_OBJECT
 public:
  // SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
  // SIGVTALRM, SIGPROF and SIGXCPU call onStop on the GUI thread while this
  // object lives; afterwards they have their default effect again.
  explicit StopSignals(std::function<void()> onStop, QObject* parent = nullptr);
  ~StopSignals() override;

  // The number of the first stop signal that came, or 0.
  int Signal() const { return signal_; }

 private:
  std::function<void()> onStop_;
  int signal_ = 0;
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace quillon::app
