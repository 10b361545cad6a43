#pragma once
// Ctrl+C, a kill, a closed terminal and a closed standard output (SIGINT,
// SIGTERM, SIGHUP, SIGPIPE), Ctrl+\ (SIGQUIT) and every other signal sent
// to stop a process (SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
// SIGXCPU) end a run the same way wherever they come:
//
// - while files are opened and read, before the kit is touched, they are
//   caught: a blocking open or read they interrupt (a FIFO waiting for its
//   other end) fails at once, and the run ends having made nothing;
// - from Hold() on (before the kit is opened) they are held back until the
//   step under way has ended and the kit is closed (supply off, lines
//   idle): no bus call is ever cut short, and no bus library sees a call
//   interrupted;
// - at the end (destruction), the one that came ends the process as its
//   default action does, so a shell sees 128 + its number.
//
// A signal ignored when the run started (nohup) stays ignored. A file size
// limit (SIGXFSZ) is ignored for the run's length: a write past it fails
// with "File too large" like any other failed write, rather than ending
// the process with the supply on.
//
// On Windows the console's control events are the stop signals, each
// counted as the Linux signal of the same stop, so the exit codes are
// Linux's: Ctrl+C as SIGINT, Ctrl+Break as SIGQUIT (Ctrl+\), the
// console's closing as SIGHUP, log-off and shut-down as SIGTERM
// (stop_signals_windows.cpp).

#include <memory>
#include <string>

namespace quillon::cli {

class DeferredStopSignals {
 public:
  DeferredStopSignals();   // catches the stop signals
  ~DeferredStopSignals();  // restores them: one that came ends the process now
  DeferredStopSignals(const DeferredStopSignals&) = delete;
  DeferredStopSignals& operator=(const DeferredStopSignals&) = delete;

  // From now on the stop signals wait (in this thread and the threads it
  // starts afterwards).
  void Hold();

  // The stop signal that has come (its number), or 0. Any thread may ask.
  int Pending() const;

  // A write found standard output's pipe closed: that is SIGPIPE's stop,
  // also when it reached another thread (unless SIGPIPE is ignored).
  void NoteClosedPipe();

  // Held: waits until a stop signal comes (it is then Pending()) or the
  // milliseconds pass, whichever is first. Any thread that holds them may.
  void WaitFor(int milliseconds);

  // The signal came as the normal end of what was waiting for it (Ctrl+C
  // ending an untimed 'run'): it no longer ends the process. A second one
  // still does.
  void Accept(int signal);

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

// "SIGTERM", "SIGINT", ...: how messages name a stop signal ("Ctrl+C",
// "Ctrl+Break", ... on Windows).
std::string SignalName(int signal);

#if defined(_WIN32)
// The console control handler (a PHANDLER_ROUTINE) registered while a
// DeferredStopSignals lives. Windows calls it on a thread of its own with
// the event (CTRL_C_EVENT, ...); tests call it the same way.
int __stdcall ConsoleStopHandler(unsigned long event);
#endif

}  // namespace quillon::cli
