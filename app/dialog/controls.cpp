#include "app/dialog/controls.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QToolButton>
#include <algorithm>

namespace quillon::app {

void EditBox::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  emit killFocus();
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

void UpDownCtrl::SetLabel(const QString& label) {
  setAccessibleName(label);
  up_->setAccessibleName(label + tr(" up"));
  down_->setAccessibleName(label + tr(" down"));
}

void UpDownCtrl::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int half = height() / 2;
  up_->setGeometry(0, 0, width(), half);
  down_->setGeometry(0, half, width(), height() - half);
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

bool CSpinButtonCtrl::Attach(UpDownCtrl* control) {
  if (m_hWnd != nullptr || control == nullptr) return false;
  m_hWnd = control;
  return true;
}

void CSpinButtonCtrl::SetRange32(int lower, int upper) {
  if (m_hWnd) m_hWnd->SetRange32(lower, upper);
}

void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const {
  if (m_hWnd) m_hWnd->GetRange32(lower, upper);
}

int CSpinButtonCtrl::GetPos32() const { return m_hWnd ? m_hWnd->GetPos32() : 0; }

}  // namespace quillon::app
