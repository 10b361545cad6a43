#include "app/message_box_reporter.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/app_resources.h"

namespace quillon::app {
namespace {

QString DisplayText(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));  // one line break, not two
  return shown;
}

std::vector<QMessageBox*> g_openBoxes;  // innermost last
bool g_dismissed = false;

}  // namespace

void DismissMessageBoxes() {
  g_dismissed = true;
  for (auto it = g_openBoxes.rbegin(); it != g_openBoxes.rend(); ++it) (*it)->done(QMessageBox::Ok);
}

void ShowMessageBox(const Message& message) {
  if (g_dismissed) {
    Reporter::ShowOnStderr(message);
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kAppName), DisplayText(message.text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  if (!message.detail.empty()) box.setInformativeText(DisplayText(message.detail));
  box.setDefaultButton(QMessageBox::Ok);
  // A message in the middle of a chip operation is answered with the arrow,
  // not under the operation's wait cursor.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  g_openBoxes.push_back(&box);
  box.exec();
  g_openBoxes.pop_back();
  QApplication::restoreOverrideCursor();
}

void ExitProcess(int exitCode) {
  std::fflush(nullptr);
  std::exit(exitCode);
}

Reporter MakeMessageBoxReporter() { return Reporter(&ShowMessageBox); }

}  // namespace quillon::app
