#include "app/dialog/controls.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QToolButton>
#include <algorithm>

namespace quillon::app {

void EditBox::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  // A popup (the box's own menu, the window's menu) leaves the focus where
  // it is; some platforms hand it the activation on its way.
  const QWidget* active = QApplication::activeWindow();
  const bool popup = event->reason() == Qt::PopupFocusReason ||
                     (event->reason() == Qt::ActiveWindowFocusReason &&
                      (QApplication::activePopupWidget() != nullptr ||
                       (active != nullptr && active->windowType() == Qt::Popup)));
  if (!popup) emit killFocus();
}

AutoRadioButton::AutoRadioButton(const QString& text, QWidget* parent) : QRadioButton(text, parent) {
  // The group is ours to keep, so that no button at all may be checked.
  setAutoExclusive(false);
}

void AutoRadioButton::nextCheckState() {
  for (AutoRadioButton* other : group_) {
    if (other != this) other->setChecked(false);
  }
  setChecked(true);
}

void AutoRadioButton::keyPressEvent(QKeyEvent* event) {
  int step = 0;
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Left:
      step = -1;
      break;
    case Qt::Key_Down:
    case Qt::Key_Right:
      step = 1;
      break;
    default:
      QRadioButton::keyPressEvent(event);
      return;
  }
  const auto here = std::find(group_.begin(), group_.end(), this);
  if (group_.size() < 2 || here == group_.end()) {
    event->ignore();
    return;
  }
  const auto count = static_cast<std::ptrdiff_t>(group_.size());
  std::ptrdiff_t index = here - group_.begin();
  // Next visible, enabled button, round the group.
  for (std::ptrdiff_t tries = 1; tries < count; ++tries) {
    index = (index + step + count) % count;
    AutoRadioButton* next = group_[static_cast<std::size_t>(index)];
    if (!next->isHidden() && next->isEnabled()) {
      next->setFocus(Qt::TabFocusReason);
      next->click();
      return;
    }
  }
}

UpDownCtrl::UpDownCtrl(int id, QWidget* parent)
    : QWidget(parent), id_(id), up_(new QToolButton(this)), down_(new QToolButton(this)) {
  // A click leaves the focus where it is (in the trim entry, say); only
  // the dialog's keyboard round brings the focus here.
  setFocusPolicy(Qt::NoFocus);
  for (QToolButton* button : {up_, down_}) {
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRepeat(true);
    button->setAutoRaise(false);
  }
  up_->setArrowType(Qt::UpArrow);
  down_->setArrowType(Qt::DownArrow);
  connect(up_, &QToolButton::clicked, this, [this] { Step(true); });
  connect(down_, &QToolButton::clicked, this, [this] { Step(false); });
}

void UpDownCtrl::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
    Step(event->key() == Qt::Key_Up);
  } else {
    QWidget::keyPressEvent(event);
  }
}

// With the focus the arrows leave a margin for the focus frame.
void UpDownCtrl::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  PlaceArrows();
}

void UpDownCtrl::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  PlaceArrows();
}

void UpDownCtrl::paintEvent(QPaintEvent*) {
  if (!hasFocus()) return;
  QPainter painter(this);
  QStyleOptionFocusRect option;
  option.initFrom(this);
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void UpDownCtrl::SetLabel(const QString& label) {
  setAccessibleName(label);
  up_->setAccessibleName(label + tr(" up"));
  down_->setAccessibleName(label + tr(" down"));
}

void UpDownCtrl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceArrows();
}

void UpDownCtrl::PlaceArrows() {
  const QRect area = hasFocus() ? rect().adjusted(1, 1, -1, -1) : rect();
  const int half = area.height() / 2;
  up_->setGeometry(area.x(), area.y(), area.width(), half);
  down_->setGeometry(area.x(), area.y() + half, area.width(), area.height() - half);
  update();
}

void UpDownCtrl::SetRange32(int lower, int upper) {
  lower_ = lower;
  upper_ = upper;
  SetPos32(pos_);
}

void UpDownCtrl::GetRange32(int& lower, int& upper) const {
  lower = lower_;
  upper = upper_;
}

void UpDownCtrl::SetPos32(int pos) {
  const int low = std::min(lower_, upper_);
  const int high = std::max(lower_, upper_);
  pos_ = std::clamp(pos, low, high);
}

void UpDownCtrl::Step(bool up) {
  // The upper arrow moves towards the upper limit of the range.
  const int towardsUpper = upper_ >= lower_ ? 1 : -1;
  NMUPDOWN notification{id_, pos_, up ? towardsUpper : -towardsUpper};
  const long refused = onDeltaPos ? onDeltaPos(notification) : 0;
  if (refused == 0) SetPos32(pos_ + notification.iDelta);  // no wrap: stops at the limits
}

}  // namespace quillon::app
