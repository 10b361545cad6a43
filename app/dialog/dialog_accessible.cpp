#include "app/dialog/dialog_accessible.h"

#include <QAccessibleWidget>
#include <QGroupBox>
#include <QWidget>

#include "app/dialog/cdialog.h"
#include "app/dialog/controls.h"
#include "app/dialog/group_box.h"

namespace quillon::app {
namespace {

QAccessibleInterface* Of(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

// A radio button framed by a group box belongs to the box's children.
GroupBox* FrameOf(const QWidget* widget) {
  auto* radio = qobject_cast<const AutoRadioButton*>(widget);
  return radio != nullptr ? qobject_cast<GroupBox*>(radio->Frame()) : nullptr;
}

// Child widgets in stacking order, as Qt lists them.
QWidgetList ChildWidgets(const QWidget* parent) {
  QWidgetList widgets;
  for (QObject* object : parent->children()) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget != nullptr && !widget->isWindow()) widgets.append(widget);
  }
  return widgets;
}

// A parent whose children are its own child widgets but the radio buttons
// that a group box has taken, plus for a group box those radio buttons.
class FramingParent : public QAccessibleWidget {
 public:
  FramingParent(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

  int childCount() const override { return static_cast<int>(Children().size()); }
  QAccessibleInterface* child(int index) const override {
    const QWidgetList children = Children();
    return index >= 0 && index < children.size() ? Of(children.at(index)) : nullptr;
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child != nullptr && child->object() != nullptr
               ? static_cast<int>(Children().indexOf(qobject_cast<QWidget*>(child->object())))
               : -1;
  }

 private:
  QWidgetList Children() const {
    QWidgetList children;
    for (QWidget* w : ChildWidgets(widget())) {
      if (FrameOf(w) == nullptr) children.append(w);
    }
    if (qobject_cast<GroupBox*>(widget()) != nullptr && widget()->parentWidget() != nullptr) {
      // Template order, which is also the order of the group's buttons.
      if (auto* dialog = qobject_cast<CDialog*>(widget()->parentWidget())) {
        for (QWidget* w : dialog->Controls()) {
          if (FrameOf(w) == widget()) children.append(w);
        }
      }
    }
    return children;
  }
};

class GroupBoxAccessible : public FramingParent {
 public:
  explicit GroupBoxAccessible(QWidget* box) : FramingParent(box, QAccessible::Grouping) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
      return static_cast<QGroupBox*>(widget())->title();
    }
    return FramingParent::text(t);
  }
};

class RadioButtonAccessible : public QAccessibleWidget {
 public:
  explicit RadioButtonAccessible(QWidget* button) : QAccessibleWidget(button, QAccessible::RadioButton) {}

  QAccessibleInterface* parent() const override {
    if (GroupBox* box = FrameOf(widget())) return Of(box);
    return QAccessibleWidget::parent();
  }

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) return Button()->text();
    return QAccessibleWidget::text(t);
  }

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = Button()->isChecked();
    return s;
  }

  QStringList actionNames() const override {
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& action) override {
    if (!widget()->isEnabled()) return;
    if (action == pressAction()) {
      Button()->click();
    } else {
      QAccessibleWidget::doAction(action);
    }
  }
  QStringList keyBindingsForAction(const QString& action) const override {
    return action == pressAction() ? QStringList{QStringLiteral("Space")} : QStringList{};
  }

 private:
  AutoRadioButton* Button() const { return static_cast<AutoRadioButton*>(widget()); }
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr) return nullptr;
  if (className == QLatin1String(AutoRadioButton::staticMetaObject.className())) {
    return new RadioButtonAccessible(widget);
  }
  if (className == QLatin1String(GroupBox::staticMetaObject.className())) return new GroupBoxAccessible(widget);
  if (className == QLatin1String(CDialog::staticMetaObject.className())) {
    return new FramingParent(widget, QAccessible::Dialog);
  }
  return nullptr;
}

}  // namespace

void InstallDialogAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(&Factory);
    return true;
  }();
  (void)installed;
}

}  // namespace quillon::app
