#pragma once
// A group box as the dialog manager draws one: an etched frame whose top
// line runs through the middle of the caption, the caption cutting into
// it (left or centred). It never takes the mouse, so the controls it
// frames get every click whatever the stacking order.

#include <QGroupBox>

namespace quillon::app {

class GroupBox : public QGroupBox {
  Q_OBJECT
 public:
  GroupBox(const QString& caption, bool centred, QWidget* parent = nullptr);

  // Where the frame's top line runs and where the caption sits, in the
  // box's own coordinates; the caption rectangle is empty without one.
  int FrameTop() const;
  QRect CaptionRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace quillon::app
