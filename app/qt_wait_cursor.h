#pragma once
// The application's wait cursor over a chip operation.

#include <QApplication>
#include <QCursor>

#include "chip/wait_cursor.h"

namespace quillon::app {

class QtWaitCursor final : public WaitCursor {
 public:
  void Begin() override { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  void End() override { QApplication::restoreOverrideCursor(); }
};

}  // namespace quillon::app
