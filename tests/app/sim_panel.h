#pragma once
// The main window on the simulated kit: created (start-up run) for the
// tests that press its controls, or shown and active for the tests that go
// the way a person goes: through the window, by mouse or keys.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <memory>
#include <string>

#include "app/quillon_dlg.h"
#include "link/clock.h"
#include "sim/sim_kit.h"
#include "tests/support/recording_reporter.h"

namespace quillon::test {

struct CreatedSimPanel : ::testing::Test {
  RecordingReporter messages;
  ManualClock clock;
  std::unique_ptr<SimKit> kit;
  std::unique_ptr<app::CQuillonDlg> dlg;

  void Start(SimKitOptions options = {}) {
    kit = std::make_unique<SimKit>(options, clock);
    dlg = std::make_unique<app::CQuillonDlg>(*kit, messages, clock);
    dlg->Create();
  }
  void TearDown() override {
    if (dlg) dlg->DestroyWindow();
  }

  QWidget* Item(int id) const { return dlg->GetDlgItem(id); }
  // The control's own click, as its accelerator or a script gives it.
  void Click(int id) { qobject_cast<QAbstractButton*>(Item(id))->click(); }
  bool Checked(int id) const { return qobject_cast<QAbstractButton*>(Item(id))->isChecked(); }
  std::string Text(int id) const { return qobject_cast<QLineEdit*>(Item(id))->text().toStdString(); }
};

struct SimPanel : CreatedSimPanel {
  void Start(SimKitOptions options = {}) {
    CreatedSimPanel::Start(options);
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
  }

  // The window paints as a screen would (the colour rule runs, so the trim
  // panel follows the part read).
  void Repaint() { dlg->repaint(); }

  int FocusId() const { return dlg->GetDlgCtrlID(dlg->focusWidget()); }

  // Input through the window, as the platform delivers it: the window
  // finds the widget under the point, or the one with the focus.
  void ClickAt(int id) {
    QWidget* control = Item(id);
    const QPoint at = control->mapTo(dlg.get(), control->rect().center());
    QTest::mouseClick(dlg->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
  }
  void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(dlg->windowHandle(), key, modifiers);
  }
};

}  // namespace quillon::test
