/*
 * Runs a Qt dialog from a template of rows, with the control and command conventions of a Win32
 * dialog. DoModal creates the controls, lets OnInitDialog prepare them, runs the loop unless an
 * end was already requested, then tears the window down. controls_ stays parallel to the
 * template's rows, and the radio groups, frames, stacking and Tab round rely on that to get from a
 * widget to its row and back. Buttons, Enter, Escape and Qt's accept and reject lead to OnOK or
 * OnCancel, which finish in EndDialog. Paint events pass through the event filter, so a control's
 * colours are settled just before it draws.
 */
#include "app/dialog/cdialog.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <algorithm>

#include "app/app_resources.h"
#include "app/dialog/dialog_accessible.h"
#include "app/dialog/dialog_font.h"
#include "app/dialog/group_box.h"

#if defined(_WIN32)
#include <windows.h>
// Our names, not the Windows API's character-set macros.
#undef AppendMenu
#undef SetWindowText
#endif

namespace quillon::app {
namespace {

// The length is passed along because a string_view need not end in a null character. The bytes are
// read as UTF-8.
QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

const char* const kIdProperty = "dlgCtrlId";
const char* const kGroupProperty = "groupStart";

// Compares in template units, with shared edges counting as inside: an outer box at x 10, width
// 100 still holds a control at x 60, width 50, since both end at 110.
bool Contains(const ControlTemplate& outer, const ControlTemplate& inner) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

}  // namespace

// The template is kept by reference, not copied, so it must outlive the dialog.
CDialog::CDialog(const DialogTemplate& dialogTemplate, QWidget* parent)
    : QDialog(parent), template_(dialogTemplate) {
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (template_.minMaxBoxes) {
    // A main window of its own: own task-bar entry, minimise and maximise.
    flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
            Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
  }
  setWindowFlags(flags);
  setWindowTitle(ToQString(template_.caption));
  setSizeGripEnabled(false);
  InstallDialogAccessibility();
}

CDialog::~CDialog() = default;

// An end requested during Create, for instance from OnInitDialog, skips exec: done() has then
// already run, and a loop started afterwards would have nothing to end it. The flag is cleared
// because an end from inside the loop sets it too.
int CDialog::DoModal() {
  if (!Create()) return -1;
  const int result = endRequested_ ? endResult_ : exec();
  endRequested_ = false;
  DestroyWindow();
  return result;
}

bool CDialog::Create() {
  if (created_) return true;
  // Set before the controls exist, so a call to Create from within OnInitDialog returns at once
  // instead of building everything twice.
  created_ = true;
  CreateControls();
  // An OnInitDialog that returns false keeps the focus where it has put it.
  if (OnInitDialog()) GotoFirstTabStop();
  return true;
}

void CDialog::CreateControls() {
  // The font comes first: the base units are measured from it, and every position and size below
  // is converted with those units.
  const QFont font = DialogFont(template_);
  setFont(font);
  units_ = DialogBaseUnits(font);
  setFixedSize(DialogX(template_.w, units_), DialogY(template_.h, units_));

  int row = 0;
  for (const ControlTemplate& control : template_.controls) {
    QWidget* widget = CreateControl(control, ++row);
    // Each template row adds exactly one widget, so controls_[i] belongs to template_.controls[i].
    // Code that adds or skips a widget here would break the lookups by row.
    controls_.push_back(widget);
    // If two rows share an identifier, the later one is what GetDlgItem finds.
    if (control.id != kNoId) byId_[control.id] = widget;
  }
  // Auto radio groups, as the group-start flags delimit them.
  for (const ControlTemplate& control : template_.controls) {
    if (control.kind == ControlKind::AutoRadioButton && (control.styles & kGroup)) {
      // Needs all controls in place, since a group's later buttons come after its first row; hence
      // a second loop.
      const std::vector<AutoRadioButton*> group = RadioGroup(control.id);
      for (AutoRadioButton* button : group) button->SetGroup(group);
      FrameRadioGroup(group);
    }
  }
  // Group boxes go under every other control, whatever their place in the
  // template; they keep their template order among themselves.
  for (std::size_t i = controls_.size(); i-- > 0;) {
    if (template_.controls[i].kind == ControlKind::GroupBox) controls_[i]->lower();
  }
  // Qt's focus chain follows creation order, which is template order.
  installEventFilter(this);
}

QWidget* CDialog::CreateControl(const ControlTemplate& control, int row) {
  const QString text = ToQString(control.text);
  const QRect place = MapDialogRect(control.x, control.y, control.w, control.h, units_);
  QWidget* widget = nullptr;
  switch (control.kind) {
    case ControlKind::GroupBox:
      widget = new GroupBox(text, (control.styles & kCentre) != 0, this);
      break;
    case ControlKind::Static: {
      auto* label = new QLabel(text, this);
      label->setTextFormat(Qt::PlainText);  // also shows '&' as typed
      label->setAlignment((control.styles & kCentre) ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
      widget = label;
      break;
    }
    case ControlKind::Edit: {
      auto* edit = new EditBox(text, this);
      if (control.styles & kCentre) edit->setAlignment(Qt::AlignHCenter);
      widget = edit;
      break;
    }
    case ControlKind::PushButton:
    case ControlKind::DefPushButton: {
      auto* button = new QPushButton(text, this);
      // Enter is the dialog's to route (see keyPressEvent); only a default
      // push button of the template presses itself.
      button->setAutoDefault(false);
      // Set explicitly either way, so that only a DefPushButton row starts out as the dialog's
      // default button.
      button->setDefault(control.kind == ControlKind::DefPushButton);
      // The standard commands go to their handlers.
      if (control.id == IDOK) connect(button, &QPushButton::clicked, this, [this] { OnOK(); });
      // The lambda makes a virtual call, so a derived dialog's override of the handler is the one
      // that runs.
      if (control.id == IDCANCEL) connect(button, &QPushButton::clicked, this, [this] { OnCancel(); });
      widget = button;
      break;
    }
    case ControlKind::AutoRadioButton:
      widget = new AutoRadioButton(text, this);
      break;
    case ControlKind::UpDown:
      widget = new UpDownCtrl(control.id, this);
      break;
    case ControlKind::Bitmap:
    case ControlKind::Icon: {
      auto* picture = new QLabel(this);
      const QPixmap pixmap = LoadPictureResource(control.text, devicePixelRatioF());
      picture->setPixmap(pixmap);
      widget = picture;
      break;
    }
  }

  if (control.kind == ControlKind::Bitmap || control.kind == ControlKind::Icon) {
    // A picture control takes its picture's own size.
    const QPixmap pixmap = static_cast<QLabel*>(widget)->pixmap();
    // The device-independent size undoes the screen's scaling: a 64 by 64 pixmap with a pixel
    // ratio of 2 takes 32 by 32 here. The template's width and height are not used for pictures.
    widget->setGeometry(QRect(place.topLeft(), pixmap.deviceIndependentSize().toSize()));
  } else {
    widget->setGeometry(place);
  }
  // Controls without an identifier are named by their 1-based row, such as row3, so they can still
  // be told apart.
  widget->setObjectName(control.id != kNoId ? QString::number(control.id) : QStringLiteral("row%1").arg(row));
  widget->setProperty(kIdProperty, control.id);
  widget->setProperty(kGroupProperty, (control.styles & kGroup) != 0);

  // Tab stops get Tab and click focus; the rest at most click focus.
  const bool focusable = control.kind == ControlKind::Edit || control.kind == ControlKind::PushButton ||
                         control.kind == ControlKind::DefPushButton ||
                         control.kind == ControlKind::AutoRadioButton;
  if (!focusable) {
    // Up-down controls land here too; Tab still reaches them because KeyboardStops picks them by
    // type, not by focus policy.
    widget->setFocusPolicy(Qt::NoFocus);
  } else {
    widget->setFocusPolicy((control.styles & kTabStop) ? Qt::StrongFocus : Qt::ClickFocus);
  }
  if (control.styles & kHidden) widget->hide();
  // The filter is what triggers colour requests on painting, so up-down controls never ask for
  // colours this way.
  if (control.kind != ControlKind::UpDown) widget->installEventFilter(this);
  return widget;
}

void CDialog::FrameRadioGroup(const std::vector<AutoRadioButton*>& group) {
  // The smallest group box that holds every button of the group frames it.
  const auto& rows = template_.controls;
  const ControlTemplate* best = nullptr;
  QWidget* frame = nullptr;
  for (std::size_t i = 0; i < rows.size() && i < controls_.size(); ++i) {
    if (rows[i].kind != ControlKind::GroupBox) continue;
    const bool holdsAll = std::all_of(group.begin(), group.end(), [&](AutoRadioButton* button) {
      // The buttons were taken from controls_ by RadioGroup, so the search finds each one and its
      // index is also its template row.
      const auto at = std::find(controls_.begin(), controls_.end(), button) - controls_.begin();
      return Contains(rows[i], rows[static_cast<std::size_t>(at)]);
    });
    // Compares areas strictly, so of two equally small boxes the earlier row wins.
    if (holdsAll && (best == nullptr || rows[i].w * rows[i].h < best->w * best->h)) {
      best = &rows[i];
      frame = controls_[i];
    }
  }
  // With no enclosing box the frame is null, and the buttons are told so.
  for (AutoRadioButton* button : group) button->SetFrame(qobject_cast<QGroupBox*>(frame));
}

void CDialog::GotoFirstTabStop() {
  for (QWidget* widget : controls_) {
    // Tests isHidden rather than isVisible: the dialog is not shown yet at this point, so no child
    // would count as visible.
    if ((widget->focusPolicy() & Qt::TabFocus) && widget->isEnabled() && !widget->isHidden()) {
      widget->setFocus(Qt::TabFocusReason);
      return;
    }
  }
}

std::vector<CDialog::KeyboardStop> CDialog::KeyboardStops() const {
  const auto usable = [](const QWidget* w) { return !w->isHidden() && w->isEnabled(); };
  std::vector<KeyboardStop> stops;
  const auto& rows = template_.controls;
  for (std::size_t i = 0; i < controls_.size(); ++i) {
    QWidget* widget = controls_[i];
    if (auto* radio = qobject_cast<AutoRadioButton*>(widget)) {
      // A radio group is one stop, at its checked button or else its first.
      if (!(rows[i].styles & kGroup)) continue;
      const std::vector<AutoRadioButton*>& group = radio->Group();
      std::size_t last = i;
      QWidget* entry = nullptr;
      for (AutoRadioButton* button : group) {
        // Taken before the usable test, so that hidden and disabled buttons still count towards
        // the rows the group covers.
        last = static_cast<std::size_t>(std::find(controls_.begin(), controls_.end(), button) - controls_.begin());
        if (!usable(button)) continue;
        // The first usable button is the provisional entry, and a checked one replaces it. Once a
        // checked button is held, nothing later displaces it.
        if (entry == nullptr || (button->isChecked() && !static_cast<AutoRadioButton*>(entry)->isChecked())) {
          entry = button;
        }
      }
      // A group whose buttons are all hidden or disabled is left out of the round.
      if (entry != nullptr) stops.push_back({i, last, entry});
    } else if (((widget->focusPolicy() & Qt::TabFocus) || qobject_cast<UpDownCtrl*>(widget)) && usable(widget)) {
      stops.push_back({i, i, widget});
    }
  }
  return stops;
}

// Moves by template row. With stops covering rows 1, 3 to 5 and 7, and the focus on row 4, the
// current range becomes 3 to 5: Tab goes to 7 and Shift+Tab to 1. Tab from 7 finds nothing further
// and wraps to 1.
bool CDialog::focusNextPrevChild(bool next) {
  const std::vector<KeyboardStop> stops = KeyboardStops();
  if (stops.empty()) return false;
  // Where the focus is, in template rows: a radio button stands for its
  // whole group.
  QWidget* focus = focusWidget();
  // The focus may sit in a child of a control, so climb until a widget from controls_ turns up.
  // Reaching the dialog itself or null means the position is unknown.
  while (focus != nullptr && focus != this &&
         std::find(controls_.begin(), controls_.end(), focus) == controls_.end()) {
    focus = focus->parentWidget();
  }
  const auto at = std::find(controls_.begin(), controls_.end(), focus);
  std::size_t first = 0;
  std::size_t last = 0;
  const bool known = at != controls_.end();
  if (known) {
    // A focused control that is no stop itself still has a row, so the round continues from its
    // place.
    first = last = static_cast<std::size_t>(at - controls_.begin());
    if (auto* radio = qobject_cast<AutoRadioButton*>(*at)) {
      for (const KeyboardStop& stop : stops) {
        const auto& group = radio->Group();
        if (std::find(group.begin(), group.end(), stop.widget) != group.end()) {
          first = stop.first;
          last = stop.last;
        }
      }
    }
  }
  const KeyboardStop* target = nullptr;
  if (next) {
    for (const KeyboardStop& stop : stops) {
      // From an unknown position, Tab takes the first stop and, in the branch below, Shift+Tab the
      // last.
      if (!known || stop.first > last) {
        target = &stop;
        break;
      }
    }
    if (target == nullptr) target = &stops.front();
  } else {
    for (auto stop = stops.rbegin(); stop != stops.rend(); ++stop) {
      if (!known || stop->last < first) {
        target = &*stop;
        break;
      }
    }
    if (target == nullptr) target = &stops.back();
  }
  target->widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

void CDialog::DestroyWindow() {
  // A dialog that never had a window has nothing to tear down.
  if (!created_ || destroyed_) return;
  // Set before hide() and PostNcDestroy, so a nested call returns early and PostNcDestroy runs
  // once at most.
  destroyed_ = true;
  hide();
  PostNcDestroy();
}

// Ends through done(), not accept() or reject(): those are overridden to call OnOK and OnCancel,
// which would lead straight back here.
void CDialog::EndDialog(int result) {
  endRequested_ = true;
  endResult_ = result;
  done(result);
}

void CDialog::OnOK() { EndDialog(IDOK); }

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

QWidget* CDialog::GetDlgItem(int id) const {
  const auto it = byId_.find(id);
  return it == byId_.end() ? nullptr : it->second;
}

// Returns 0 for null or for a widget this dialog did not create; a control without an identifier
// yields kNoId.
int CDialog::GetDlgCtrlID(const QWidget* control) const {
  const QVariant id = control ? control->property(kIdProperty) : QVariant();
  return id.isValid() ? id.toInt() : 0;
}

std::vector<AutoRadioButton*> CDialog::RadioGroup(int firstId) const {
  std::vector<AutoRadioButton*> group;
  for (std::size_t row : RadioGroupRows(template_, firstId)) {
    // Rows without a widget yet are passed over, so before Create the group is empty.
    if (auto* button = row < controls_.size() ? qobject_cast<AutoRadioButton*>(controls_[row]) : nullptr) {
      group.push_back(button);
    }
  }
  return group;
}

SystemMenu* CDialog::GetSystemMenu(bool revert) {
  // Reverting destroys the old SystemMenu, so pointers from earlier calls must not be used
  // afterwards.
  if (revert) systemMenu_.reset();
  if (!systemMenu_) {
#if defined(_WIN32)
    systemMenu_ = std::make_unique<SystemMenu>(::GetSystemMenu(reinterpret_cast<HWND>(winId()), revert));
#else
    systemMenu_ = std::make_unique<SystemMenu>();
#endif
  }
  return systemMenu_.get();
}

void CDialog::SetWindowText(const std::string& text) { setWindowTitle(QString::fromStdString(text)); }

void CDialog::SetIcon(const QIcon& icon, bool bigIcon) {
  // Qt keeps one icon with all its sizes; the big and the small image
  // are both in it.
  if (bigIcon || windowIcon().isNull()) setWindowIcon(icon);
}

void CDialog::BeginWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

// Override cursors form a stack: each BeginWaitCursor needs its own EndWaitCursor before the
// normal cursor returns.
void CDialog::EndWaitCursor() {
  if (QApplication::overrideCursor() != nullptr) QApplication::restoreOverrideCursor();
}

void CDialog::OnSysCommand(unsigned id, long) {
  // Windows uses the low four bits of a system command internally, so they are masked off before
  // comparing: 0xF063 becomes 0xF060.
  if ((id & 0xFFF0) == kCloseCommand) OnCancel();
  // The rest (move, size, minimise, ...) belongs to the window manager.
}

std::unique_ptr<QMenu> CDialog::MakeSystemMenuPopup() {
  // The menu object exists only after a GetSystemMenu call; until then there is nothing to offer.
  if (!systemMenu_) return nullptr;
  auto menu = std::make_unique<QMenu>(this);
  for (const SystemMenu::Item& item : systemMenu_->Items()) {
    if (item.separator) {
      menu->addSeparator();  // QMenu drops separators it need not show
    } else {
      // Copied by value, because the action fires after the loop variable is gone.
      const unsigned id = item.id;
      menu->addAction(item.text, this, [this, id] { OnSysCommand(id, 0); });
    }
  }
  if (menu->actions().isEmpty()) return nullptr;
  return menu;
}

void CDialog::contextMenuEvent(QContextMenuEvent* event) {
#if defined(_WIN32)
  QDialog::contextMenuEvent(event);
#else
  if (std::unique_ptr<QMenu> menu = MakeSystemMenuPopup()) {
    // exec() blocks until the menu closes, so the chosen command has run before the popup is
    // deleted.
    menu->exec(event->globalPos());
    event->accept();
  } else {
    event->ignore();
  }
#endif
}

void CDialog::keyPressEvent(QKeyEvent* event) {
  // Shift and Ctrl do not change what Enter and Escape do.
  const auto modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier | Qt::ControlModifier);
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
    // A focused push button takes Enter; otherwise it is the OK command.
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    // A hidden or disabled button must not swallow Enter; the key then counts as OK.
    if (button != nullptr && button->window() == this && button->isVisible() && button->isEnabled()) {
      button->click();
    } else {
      OnOK();
    }
    return;
  }
  if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
    OnCancel();
    return;
  }
#if !defined(_WIN32)
  if (event->key() == Qt::Key_F10 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier) {
    QWidget* focus = QApplication::focusWidget();
    // Opens the menu at the centre of the focused control, or of the dialog if no control has the
    // focus.
    const QPoint local = focus && focus != this ? focus->mapTo(this, focus->rect().center()) : rect().center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, local, mapToGlobal(local));
    contextMenuEvent(&menuEvent);
    return;
  }
#endif
  QDialog::keyPressEvent(event);
}

CtlColor CDialog::KindOf(const QWidget* control) {
  if (auto* edit = qobject_cast<const QLineEdit*>(control)) {
    // A disabled or read-only edit asks as a static control, as in Win32, so a handler for Edit
    // sees just the boxes that accept typing.
    return edit->isEnabled() && !edit->isReadOnly() ? CtlColor::Edit : CtlColor::Static;
  }
  if (qobject_cast<const QPushButton*>(control)) return CtlColor::Btn;
  if (qobject_cast<const QDialog*>(control)) return CtlColor::Dlg;
  return CtlColor::Static;  // static texts, radio buttons, group boxes, pictures
}

ColourAnswer CDialog::OnCtlColor(QWidget*, CtlColor) { return {}; }

void CDialog::SendCtlColor(QWidget* control) {
  // Blocks nested requests, for example when a handler's own changes cause another paint while it
  // is answering.
  if (inColourRequest_ || destroyed_) return;
  inColourRequest_ = true;
  const CtlColor kind = KindOf(control);
  ApplyColours(control, kind, OnCtlColor(control, kind));
  inColourRequest_ = false;
}

void CDialog::ApplyColours(QWidget* control, CtlColor kind, const ColourAnswer& answer) {
  // Starts from the application's palette, not the control's current one, so a colour given
  // earlier is dropped when a new answer leaves it empty.
  const QPalette defaults = QApplication::palette(control);
  QPalette::ColorRole background = QPalette::Window;
  QPalette::ColorRole foreground = QPalette::WindowText;
  if (kind == CtlColor::Edit || kind == CtlColor::ListBox) {
    background = QPalette::Base;
    foreground = QPalette::Text;
  } else if (kind == CtlColor::Btn) {
    background = QPalette::Button;
    foreground = QPalette::ButtonText;
  }
  // Qt draws no text background of its own: the background colour and
  // mode of the answer have nothing to set here.
  const auto colour = [](const Rgb& rgb) { return QColor(rgb.r, rgb.g, rgb.b); };
  const QBrush brush = answer.brush ? QBrush(colour(*answer.brush)) : defaults.brush(background);
  QPalette palette = control->palette();
  // The Disabled group is left alone, so disabled controls keep their greyed look.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setBrush(group, background, brush);
    palette.setColor(group, foreground,
                     answer.textColor ? colour(*answer.textColor) : defaults.color(group, foreground));
  }
  // This runs on each paint, and setting a palette causes a repaint; without the comparison the
  // control would repaint endlessly.
  if (palette != control->palette()) control->setPalette(palette);
  // Static controls fill their background with the brush they were given.
  if (kind == CtlColor::Static && control != this) {
    // Filling is switched off again when the brush is back to the default, which lets the parent's
    // background show through.
    control->setAutoFillBackground(brush != defaults.brush(QPalette::Window));
  }
}

bool CDialog::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Paint && watched->isWidgetType()) {
    SendCtlColor(static_cast<QWidget*>(watched));
  }
  // The event is passed on rather than consumed; returning true here would stop the control from
  // painting.
  return QDialog::eventFilter(watched, event);
}

bool CDialog::event(QEvent* event) {
  // The dialog asks for its colours before anything of it first shows.
  if (event->type() == QEvent::Show && created_) SendCtlColor(this);
  return QDialog::event(event);
}

#if defined(_WIN32)
bool CDialog::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
  auto* msg = static_cast<MSG*>(message);
  // Identifiers below the system range are the entries a dialog added to the menu, and they go to
  // OnSysCommand. Windows' own commands carry on to Qt, where closing the window arrives as
  // reject() and so as OnCancel.
  if (msg->message == WM_SYSCOMMAND && (static_cast<unsigned>(msg->wParam) & 0xFFF0) < kFirstSystemCommand) {
    OnSysCommand(static_cast<unsigned>(msg->wParam), static_cast<long>(msg->lParam));
    *result = 0;
    return true;
  }
  return QDialog::nativeEvent(eventType, message, result);
}
#endif

}  // namespace quillon::app
