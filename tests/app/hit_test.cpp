// Which control the mouse finds: at the centre of every visible, enabled
// control of both templates the window finds that control (or a part of
// it), group boxes never take the mouse, and every control sits inside
// the frame around it, below the frame's caption. Runs once more at
// doubled scaling.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <memory>

#include "app/about_dlg.h"
#include "app/dialog/group_box.h"
#include "tests/app/dialog_fixture.h"

namespace quillon::test {
namespace {

using namespace quillon::app;

bool IsOrHolds(const QWidget* control, const QWidget* found) {
  return found != nullptr && (found == control || control->isAncestorOf(found));
}

// Shows the dialog and checks every control's centre, on the window and
// through the screen.
void ExpectEveryControlTakesItsCentre(CDialog& dialog) {
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  dialog.repaint();
  int checked = 0;
  for (QWidget* control : dialog.Controls()) {
    if (!control->isVisible() || !control->isEnabled() || qobject_cast<GroupBox*>(control)) continue;
    SCOPED_TRACE(control->objectName().toStdString());
    const QPoint centre = control->mapTo(&dialog, control->rect().center());
    EXPECT_TRUE(IsOrHolds(control, dialog.childAt(centre)));
    EXPECT_TRUE(IsOrHolds(control, QApplication::widgetAt(dialog.mapToGlobal(centre))));
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

using HitTesting = DialogFixture;

TEST_F(HitTesting, EveryControlOfTheMainWindowTakesTheMouseAtItsCentre) {
  Start();
  dlg->Panel().HasInternalCap = 1;  // the trim panel too
  ExpectEveryControlTakesItsCentre(*dlg);
  EXPECT_TRUE(Item(IDC_TRIM_ENTRY)->isVisible());
}

TEST_F(HitTesting, EveryControlOfTheAboutBoxTakesTheMouseAtItsCentre) {
  CAboutDlg about;
  about.Create();
  ExpectEveryControlTakesItsCentre(about);
  about.DestroyWindow();
}

TEST_F(HitTesting, NoPointOfTheWindowFindsAGroupBox) {
  Start();
  dlg->Panel().HasInternalCap = 1;
  dlg->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
  dlg->repaint();
  for (int y = 0; y < dlg->height(); y += 2) {
    for (int x = 0; x < dlg->width(); x += 2) {
      ASSERT_EQ(qobject_cast<GroupBox*>(dlg->childAt(x, y)), nullptr) << x << ", " << y;
    }
  }
}

TEST_F(HitTesting, EveryControlSitsInsideItsFrameBelowTheCaption) {
  Start();
  const auto& rows = dlg->Template().controls;
  int framed = 0;
  for (std::size_t b = 0; b < rows.size(); ++b) {
    auto* box = qobject_cast<GroupBox*>(dlg->Controls()[b]);
    if (box == nullptr) continue;
    // The frame's inside, and the caption, in the window's coordinates.
    const QRect inside = box->geometry().adjusted(1, box->FrameTop() + 1, -1, -1);
    const QRect caption = box->CaptionRect().translated(box->pos());
    for (std::size_t c = 0; c < rows.size(); ++c) {
      const ControlTemplate& row = rows[c];
      const ControlTemplate& frame = rows[b];
      const bool within = row.x >= frame.x && row.y >= frame.y && row.x + row.w <= frame.x + frame.w &&
                          row.y + row.h <= frame.y + frame.h;
      if (c == b || !within || row.kind == ControlKind::GroupBox) continue;
      QWidget* control = dlg->Controls()[c];
      SCOPED_TRACE(box->title().toStdString() + " / " + std::string(row.text));
      EXPECT_TRUE(inside.contains(control->geometry())) << control->geometry().y() << " vs " << inside.y();
      EXPECT_FALSE(caption.intersects(control->geometry()));
      ++framed;
    }
  }
  EXPECT_GE(framed, 40);
}

TEST_F(HitTesting, TheFrameLineRunsThroughTheCaptionAndTheCaptionCutsIt) {
  Start();
  dlg->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
  for (QWidget* control : dlg->Controls()) {
    auto* box = qobject_cast<GroupBox*>(control);
    if (box == nullptr || box->title().isEmpty()) continue;
    SCOPED_TRACE(box->title().toStdString());
    const QImage image = box->grab().toImage().scaled(box->size());
    const QColor background = box->palette().color(QPalette::Window);
    const QRect caption = box->CaptionRect();
    const int line = box->FrameTop();
    EXPECT_TRUE(caption.contains(caption.center().x(), line));
    // Frame pixels on the line beside the caption, none in the gap before it.
    EXPECT_NE(image.pixelColor(caption.left() - 2, line), background);
    EXPECT_NE(image.pixelColor(caption.right() + 2, line), background);
    EXPECT_EQ(image.pixelColor(caption.left(), line), background);
    // The side lines start at the line, not above it.
    EXPECT_NE(image.pixelColor(0, line + 2), background);
    EXPECT_EQ(image.pixelColor(0, line - 2), background);
    // Centred captions are centred.
    EXPECT_LE(std::abs(caption.center().x() - box->rect().center().x()), 1);
  }
}

}  // namespace
}  // namespace quillon::test
