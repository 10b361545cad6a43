#pragma once
// The few control behaviours the dialogs need beyond plain Qt widgets:
// an edit box that reports losing the focus, an auto radio button whose
// click always goes through, and an up-down control without a buddy.

#include <QGroupBox>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QWidget>
#include <functional>
#include <vector>

class QToolButton;

namespace quillon::app {

class EditBox : public QLineEdit {
  Q_OBJECT
 public:
  using QLineEdit::QLineEdit;

 signals:
  // The keyboard focus has gone to another control or window; a popup
  // menu of the application opening over the box does not count.
  void killFocus();

 protected:
  void focusOutEvent(QFocusEvent* event) override;
};

// Clicking checks the button and unchecks the rest of its group; clicking
// a checked button keeps it checked and still reports the click. The arrow
// keys move to the next or previous button of the group and click it.
class AutoRadioButton : public QRadioButton {
  Q_OBJECT
 public:
  explicit AutoRadioButton(const QString& text, QWidget* parent = nullptr);
  void SetGroup(std::vector<AutoRadioButton*> group) { group_ = std::move(group); }
  const std::vector<AutoRadioButton*>& Group() const { return group_; }
  // The group box that frames the button's group, if one does.
  void SetFrame(QGroupBox* frame) { frame_ = frame; }
  QGroupBox* Frame() const { return frame_; }

 protected:
  void nextCheckState() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::vector<AutoRadioButton*> group_;  // in template order, this one included
  QPointer<QGroupBox> frame_;
};

// Notification of a requested position change: the position before it and
// the signed step. The receiver answers 0 to let the change happen.
struct NMUPDOWN {
  int idFrom = 0;
  int iPos = 0;
  int iDelta = 0;
};

// Two arrow buttons with a position in a range; without a buddy nothing
// shows the position. Every click first asks the dialog (UDN_DELTAPOS).
// With the keyboard focus, the Up and Down keys click the arrows.
class UpDownCtrl : public QWidget {
  Q_OBJECT
 public:
  explicit UpDownCtrl(int id, QWidget* parent = nullptr);

  void SetRange32(int lower, int upper);
  void GetRange32(int& lower, int& upper) const;
  int GetPos32() const { return pos_; }
  void SetPos32(int pos);
  void SetLabel(const QString& label);  // names for screen readers

  // UDN_DELTAPOS; an empty handler accepts every change.
  std::function<long(NMUPDOWN&)> onDeltaPos;

  // What a click on the upper (true) or lower arrow does.
  void Step(bool up);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void PlaceArrows();

  int id_;
  int lower_ = 100;  // the control's own default range runs downwards
  int upper_ = 0;
  int pos_ = 0;
  QToolButton* up_;
  QToolButton* down_;
};

}  // namespace quillon::app
