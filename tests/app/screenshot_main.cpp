// Not a test: renders the main window on the simulated kit with the
// platform it is given and saves what the screen shows of it, e.g.
//   xvfb-run -s "-screen 0 1024x768x24" build/tests/app/quillon_screenshot docs/main-window.png --read

#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdio>

#include "app/quillon_app.h"
#include "app/quillon_dlg.h"
#include "link/clock.h"
#include "app/reporter.h"
#include "sim/sim_kit.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.png [--read]\n", argv[0]);
    return 2;
  }
  QApplication application(argc, argv);
  quillon::app::SetUpApplication();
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
