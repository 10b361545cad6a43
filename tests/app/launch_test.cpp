// The program's own entry, as a user starts it: on the simulated kit the
// window comes up (and is closed again by a stand-in user); an unknown
// option stops it with the usage before any window.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <string>
#include <vector>

#include "app/quillon_app.h"
#include "app/quillon_dlg.h"

namespace quillon::test {
namespace {

using app::CQuillonDlg;

struct Seen {
  bool windowShown = false;
  QString title;
  int messageBoxes = 0;
};
Seen seen;

// Runs as the application object comes up: waits for the main window,
// notes what it shows and closes it with the close box.
void StandInUser() {
  auto* timer = new QTimer(QCoreApplication::instance());
  QObject::connect(timer, &QTimer::timeout, timer, [timer] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      ++seen.messageBoxes;
      box->done(QMessageBox::Ok);
      return;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dlg = qobject_cast<CQuillonDlg*>(widget);
      if (dlg == nullptr || !dlg->isVisible()) continue;
      seen.windowShown = true;
      seen.title = dlg->windowTitle();
      timer->stop();
      dlg->close();
      return;
    }
  });
  timer->start(10);
}

int RunProgram(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(args.size());
  return app::RunQuillon(argc, argv.data());
}

TEST(Launch, OnTheSimulatedKitTheWindowComesUp) {
  qAddPreRoutine(&StandInUser);
  EXPECT_EQ(RunProgram({"quillon", "--driver", "sim"}), 0);
  EXPECT_TRUE(seen.windowShown);
  EXPECT_EQ(seen.title, QStringLiteral("ZT 7410C Demo Kit  Ver:15.0729"));
  EXPECT_EQ(seen.messageBoxes, 0);
}

TEST(Launch, AnUnknownOptionPrintsTheUsageAndEndsWithCode2) {
  testing::internal::CaptureStderr();
  const int code = RunProgram({"quillon", "--frobnicate"});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 2);
  EXPECT_NE(err.find("unknown option '--frobnicate'"), std::string::npos) << err;
  EXPECT_NE(err.find("Usage: quillon [--driver d2xx|libftdi|sim]"), std::string::npos) << err;
  EXPECT_EQ(QCoreApplication::instance(), nullptr);  // no window system touched
}

TEST(Launch, ABenchWhoseReportCannotBeWrittenEndsWithCode2BeforeAnyWindow) {
  testing::internal::CaptureStderr();
  const int code = RunProgram({"quillon", "--bench", "--driver", "sim", "--report", "/no/such/folder/r.jsonl"});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 2);
  EXPECT_EQ(err, "quillon: --report: cannot write \"/no/such/folder/r.jsonl\": the folder \"/no/such/folder\" does not exist\n");
  EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

TEST(Launch, HelpAndVersionPrintAndEnd) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(RunProgram({"quillon", "--help"}), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("Usage: quillon"), std::string::npos);
  testing::internal::CaptureStdout();
  EXPECT_EQ(RunProgram({"quillon", "--version"}), 0);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("15.0729"), std::string::npos);
}

}  // namespace
}  // namespace quillon::test
