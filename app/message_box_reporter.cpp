#include "app/message_box_reporter.h"

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <cstdlib>

#include "app/app_resources.h"

namespace quillon::app {
namespace {

QString DisplayText(const std::string& text) {
  QString shown = QString::fromStdString(text);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));  // one line break, not two
  return shown;
}

}  // namespace

void ShowMessageBox(const Message& message) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromLatin1(kAppName), DisplayText(message.text), QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  if (!message.detail.empty()) box.setInformativeText(DisplayText(message.detail));
  box.setDefaultButton(QMessageBox::Ok);
  // A message in the middle of a chip operation is answered with the arrow,
  // not under the operation's wait cursor.
  QApplication::setOverrideCursor(Qt::ArrowCursor);
  box.exec();
  QApplication::restoreOverrideCursor();
}

void ExitProcess(int exitCode) {
  std::fflush(nullptr);
  std::exit(exitCode);
}

Reporter MakeMessageBoxReporter() { return Reporter(&ShowMessageBox); }

}  // namespace quillon::app
