#include "app/stop_signals.h"

#include <QApplication>
#include <QDialog>
#include <utility>

#include "app/dialog/cdialog.h"
#include "panel/dialog_template.h"
#include "app/message_box_reporter.h"

#if !defined(_WIN32)
#include <QSocketNotifier>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace quillon::app {

void CloseWindowsOver(const QWidget& window) {
  DismissMessageBoxes();
  // A context menu, then the About box or any other modal window over the
  // window: each runs a loop of its own that must return first.
  while (QWidget* popup = QApplication::activePopupWidget()) {
    if (!popup->close()) break;
  }
  while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
    if (dialog == &window) break;
    dialog->reject();
    if (dialog->isVisible()) break;  // one that will not close: leave it
  }
}

void StopPanel(CDialog& panel) {
  CloseWindowsOver(panel);
  panel.EndDialog(IDCANCEL);
}

#if defined(_WIN32)

StopSignals::StopSignals(std::function<void()> onStop, QObject* parent)
    : QObject(parent), onStop_(std::move(onStop)) {}
StopSignals::~StopSignals() = default;

#else

namespace {

int wakeFds[2] = {-1, -1};
// Every signal sent to stop a process whose default would end the panel
// with the supply on: the set quillonctl takes as a stop, but for SIGPIPE
// (the panel writes no pipe).
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU};

// Only async-signal-safe work here: one byte into the socket, the signal's number.
void OnSignal(int signal) {
  const char byte = static_cast<char>(signal);
  [[maybe_unused]] const ssize_t written = ::write(wakeFds[1], &byte, 1);
}

}  // namespace

StopSignals::StopSignals(std::function<void()> onStop, QObject* parent)
    : QObject(parent), onStop_(std::move(onStop)) {
  if (wakeFds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wakeFds) != 0) return;
  ::fcntl(wakeFds[1], F_SETFL, O_NONBLOCK);
  notifier_ = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char buffer[16];
    const ssize_t drained = ::read(wakeFds[0], buffer, sizeof buffer);
    if (signal_ == 0 && drained > 0) signal_ = buffer[0];
    if (onStop_) onStop_();
  });
  struct sigaction action = {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

StopSignals::~StopSignals() {
  if (notifier_ == nullptr) return;
  for (int signal : kSignals) std::signal(signal, SIG_DFL);
  delete notifier_;
  ::close(wakeFds[0]);
  ::close(wakeFds[1]);
  wakeFds[0] = wakeFds[1] = -1;
}

#endif

}  // namespace quillon::app
