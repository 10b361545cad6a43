#pragma once
// A modal dialog built from a template (panel/dialog_template.h): controls
// addressed by identifier, radio groups as the template delimits them,
// per-control colour requests, the system-menu command, Enter/Escape
// handling, the keyboard round (Tab and Shift+Tab) and a single
// post-destroy step.

#include <QDialog>
#include <QIcon>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/dialog/controls.h"
#include "app/dialog/dialog_units.h"
#include "app/dialog/system_menu.h"
#include "panel/colour_rule.h"
#include "panel/dialog_template.h"

class QMenu;

namespace quillon::app {

class CDialog : public QDialog {
  Q_OBJECT
 public:
  explicit CDialog(const DialogTemplate& dialogTemplate, QWidget* parent = nullptr);
  ~CDialog() override;

  // Creates the window and its controls, runs OnInitDialog, shows the
  // dialog modally and destroys the window when the loop has ended.
  // Returns IDOK, IDCANCEL or what EndDialog was given.
  int DoModal();

  // The first half of DoModal: controls created and OnInitDialog run. A
  // second call does nothing. Lets tests look at a dialog before it runs.
  bool Create();
  bool IsCreated() const { return created_; }

  // Destroys the window once: hides it and runs PostNcDestroy.
  void DestroyWindow();
  bool IsDestroyed() const { return destroyed_; }

  // Ends the modal loop with the result. Before the loop has started (from
  // OnInitDialog, or a stop while a start-up message box is open) the end is
  // remembered and DoModal returns without running the loop.
  void EndDialog(int result);

  QWidget* GetDlgItem(int id) const;
  int GetDlgCtrlID(const QWidget* control) const;
  const std::vector<QWidget*>& Controls() const { return controls_; }  // template order
  std::vector<AutoRadioButton*> RadioGroup(int firstId) const;

  const DialogTemplate& Template() const { return template_; }
  BaseUnits Units() const { return units_; }

  SystemMenu* GetSystemMenu(bool revert);
  void SetWindowText(const std::string& text);
  void SetIcon(const QIcon& icon, bool bigIcon);

  static void BeginWaitCursor();
  static void EndWaitCursor();

  // Asks the dialog for the control's colours (OnCtlColor) and applies the
  // answer. Called before the control (or dialog) paints.
  void SendCtlColor(QWidget* control);
  static CtlColor KindOf(const QWidget* control);

  // The context menu that stands in for the system menu; null when the
  // dialog has added nothing to it.
  std::unique_ptr<QMenu> MakeSystemMenuPopup();

  virtual void OnSysCommand(unsigned id, long param);

 protected:
  virtual bool OnInitDialog() { return true; }
  virtual void OnOK();
  virtual void OnCancel();
  // The answer to a colour request; what it leaves empty keeps the
  // application's colours for the kind of control.
  virtual ColourAnswer OnCtlColor(QWidget* control, CtlColor kind);
  virtual void PostNcDestroy() {}

  // Qt's ways in.
  void accept() override { OnOK(); }
  void reject() override { OnCancel(); }
  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  // Tab and Shift+Tab, in template order, through the tab stops, each radio
  // group (at its checked button) and the up-down controls, so that every
  // control can be worked from the keyboard; the round wraps.
  bool focusNextPrevChild(bool next) override;
  bool event(QEvent* event) override;
#if defined(_WIN32)
  bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#endif

 private:
  void CreateControls();
  QWidget* CreateControl(const ControlTemplate& control, int row);
  void ApplyColours(QWidget* control, CtlColor kind, const ColourAnswer& answer);
  void GotoFirstTabStop();
  void FrameRadioGroup(const std::vector<AutoRadioButton*>& group);

  struct KeyboardStop {
    std::size_t first, last;  // template rows it covers
    QWidget* widget;          // where the focus goes
  };
  std::vector<KeyboardStop> KeyboardStops() const;

  const DialogTemplate& template_;
  BaseUnits units_;
  std::vector<QWidget*> controls_;
  std::map<int, QWidget*> byId_;
  std::unique_ptr<SystemMenu> systemMenu_;
  bool created_ = false;
  bool destroyed_ = false;
  bool inColourRequest_ = false;
  bool endRequested_ = false;
  int endResult_ = 0;
};

}  // namespace quillon::app
