// Not a test: renders the main window on the simulated kit with the
// platform it is given and saves what the screen shows of it, e.g.
//   xvfb-run -s "-screen 0 1024x768x24" build/tests/app/quillon_screenshot docs/main-window.png --read
// or the bench window after Program All (10K) on eight simulated kits:
//   xvfb-run -s "-screen 0 1024x768x24" build/tests/app/quillon_screenshot docs/bench-window.png --bench

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "app/bench_window.h"
#include "app/quillon_app.h"
#include "app/quillon_dlg.h"
#include "link/clock.h"
#include "app/reporter.h"
#include "panel/command_line.h"
#include "sim/sim_kit.h"

namespace {

template <typename Button>
void ClickText(QWidget& window, const QString& text) {
  for (Button* button : window.findChildren<Button*>()) {
    if (button->text() == text) button->click();
  }
}

int BenchShot(const QString& output) {
  const quillon::ParseResult parsed = quillon::ParseCommandLine(
      {"--bench", "--driver", "sim", "--sim-no-wait", "--sim-kits", "8"});
  quillon::app::BenchWindow window(quillon::BenchSetup{parsed.options, parsed.reportPath, parsed.simNoWait});
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return 1;
  if (!QTest::qWaitFor([&] { return window.Model().rowCount() == 8; }, 20000)) return 1;
  ClickText<QRadioButton>(window, QStringLiteral("10K"));
  ClickText<QPushButton>(window, QStringLiteral("&Program All"));
  if (!QTest::qWaitFor([&] { return !window.Bench()->Busy(); }, 60000)) return 1;
  QTest::qWait(500);
  return window.screen()->grabWindow(window.winId()).save(output) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png [--read | --bench]\n", argv[0]);
    return 2;
  }
  QApplication application(argc, argv);
  quillon::app::SetUpApplication();
  if (argc > 2 && QString::fromLocal8Bit(argv[2]) == QStringLiteral("--bench")) {
    return BenchShot(QString::fromLocal8Bit(argv[1]));
  }
  quillon::ManualClock clock;
  quillon::SimKit kit(quillon::SimKitOptions{}, clock);
  const quillon::app::Reporter reporter;
  quillon::app::CQuillonDlg dlg(kit, reporter, clock);
  dlg.Create();
  // --read: as after a first session: power on, Read Device, trim Read.
  if (argc > 2 && QString::fromLocal8Bit(argv[2]) == QStringLiteral("--read")) {
    dlg.Panel().OnPowerOn();
    dlg.Panel().OnReadDevice();
    dlg.Panel().OnTrimRead();
  }
  dlg.show();
  if (!QTest::qWaitForWindowExposed(&dlg)) return 1;
  QTest::qWait(500);
  const QPixmap shot = dlg.screen()->grabWindow(dlg.winId());
  const bool saved = shot.save(QString::fromLocal8Bit(argv[1]));
  dlg.DestroyWindow();
  return saved ? 0 : 1;
}
