// The colour rule: light-cyan edit boxes with black text, light-green device
// buttons, default colours elsewhere, and the trim panel that follows
// HasInternalCap at every repaint.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>

#include "tests/app/dialog_fixture.h"

namespace quillon::test {
namespace {

using namespace quillon::app;

const QColor kCyan(128, 255, 255);
const QColor kGreen(180, 255, 180);

struct Colours : DialogFixture {
  // Start only builds the window, so this shows it, waits for exposure and runs the events still
  // queued. That matters because the trim panel is shown or hidden at a repaint.
  void ShowIt() {
    Start();
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    QApplication::processEvents();
  }
  // Renders the whole window into an image and reads one pixel of it. The point is given in the
  // control's coordinates, so it is first mapped to the window's, then multiplied by the device
  // pixel ratio, because the image counts physical pixels: at a ratio of 2, (4, 10) becomes (8,
  // 20).
  QColor PixelAt(int id, QPoint inside) {
    const QImage image = dlg->grab().toImage();
    const QWidget* control = Item(id);
    return image.pixelColor(control->mapTo(dlg.get(), inside) * image.devicePixelRatio());
  }
  bool Shown(int id) { return Item(id)->isVisible(); }
};

TEST_F(Colours, EditBoxesAreLightCyanWithBlackText) {
  ShowIt();
  for (int id : {IDC_PART_TYPE, IDC_COUNTER, IDC_OP_MODE, IDC_POWER_MODE, IDC_TRIP_LEVEL}) {
    const QPalette palette = Item(id)->palette();
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Base), kCyan) << id;
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Text), QColor(Qt::black)) << id;
    // And so it shows: the middle of an empty box.
    EXPECT_EQ(PixelAt(id, Item(id)->rect().center()), kCyan) << id;
  }
}

TEST_F(Colours, DeviceButtonsAreLightGreenTheRestKeepTheirColours) {
  ShowIt();
  // The default palette for this widget's class, so the button is compared with what a plain push
  // button gets.
  const QPalette defaults = QApplication::palette(Item(IDC_NEG_PULSE));
  for (int id : {IDC_READ_DEVICE, IDC_PROGRAM_DEVICE}) {
    const QPalette palette = Item(id)->palette();
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::Button), kGreen) << id;
    EXPECT_EQ(palette.color(QPalette::Active, QPalette::ButtonText), QColor(Qt::black)) << id;
    // The style draws the face from that colour: green dominates.
    const QColor face = PixelAt(id, QPoint(4, Item(id)->height() / 2));
    // The style may shade the face, so no exact match is asked. kGreen itself has 255 - 180 = 75
    // more green than red or blue, and at least 31 of that must survive.
    EXPECT_GT(face.green(), face.red() + 30) << id;
    EXPECT_GT(face.green(), face.blue() + 30) << id;
  }
  EXPECT_EQ(Item(IDC_NEG_PULSE)->palette().color(QPalette::Button), defaults.color(QPalette::Button));
  for (QWidget* control : dlg->Controls()) {
    if (qobject_cast<QLineEdit*>(control) || qobject_cast<QPushButton*>(control)) continue;
    EXPECT_EQ(control->palette().color(QPalette::Window), QApplication::palette(control).color(QPalette::Window))
        << control->objectName().toStdString();
    EXPECT_EQ(control->palette().color(QPalette::WindowText),
              QApplication::palette(control).color(QPalette::WindowText))
        << control->objectName().toStdString();
  }
}

TEST_F(Colours, TrimPanelFollowsHasInternalCapAtTheNextRepaint) {
  ShowIt();
  for (int id : kTrimPanel) EXPECT_FALSE(Shown(id)) << id;
  EXPECT_FALSE(Shown(IDC_UPDATE));
  QWidget* frame = nullptr;  // "Trim Capacitor", not part of the panel
  for (QWidget* control : dlg->Controls()) {
    if (auto* box = qobject_cast<QGroupBox*>(control); box && box->title() == QStringLiteral("Trim Capacitor")) {
      frame = box;
    }
  }
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->isVisible());

  // Setting the field touches no widget; the change waits for something to paint.
  dlg->Panel().HasInternalCap = 1;
  for (int id : kTrimPanel) EXPECT_FALSE(Shown(id)) << id;  // not before a repaint
  dlg->repaint();
  for (int id : kTrimPanel) EXPECT_TRUE(Shown(id)) << id;
  EXPECT_FALSE(Shown(IDC_UPDATE));  // never

  // A repaint of one control is enough, e.g. after a push of the fields.
  dlg->Panel().HasInternalCap = 0;
  dlg->Panel().PartTypeText = "ZT7410 ";
  dlg->Panel().Push();
  Item(IDC_PART_TYPE)->repaint();
  for (int id : kTrimPanel) EXPECT_FALSE(Shown(id)) << id;
  EXPECT_TRUE(frame->isVisible());
}

TEST_F(Colours, TheTrimPanelNeverPaintsBeforeItIsWanted) {
  // Start instead of ShowIt, since the filters have to be in place before the window is first
  // shown.
  Start();
  int trimPaints = 0;
  struct Counter : QObject {
    // A local class can't use the test's local variables, so the count comes in by pointer.
    int* count;
    explicit Counter(int* c) : count(c) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Paint) ++*count;
      // False passes the event on, so counting leaves the painting as it was.
      return false;
    }
  } counter(&trimPaints);
  for (int id : kTrimPanel) Item(id)->installEventFilter(&counter);
  dlg->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
  QApplication::processEvents();
  // The filter is a local of this test while dlg lives until TearDown, so the two are parted here.
  for (int id : kTrimPanel) Item(id)->removeEventFilter(&counter);
  EXPECT_EQ(trimPaints, 0);
}

}  // namespace
}  // namespace quillon::test
