#pragma once
// The chip operations' wait cursor is the dialog's.

#include "app/dialog/cdialog.h"
#include "chip/wait_cursor.h"

namespace quillon::app {

class QtWaitCursor final : public WaitCursor {
 public:
  void Begin() override { CDialog::BeginWaitCursor(); }
  void End() override { CDialog::EndWaitCursor(); }
};

}  // namespace quillon::app
