#pragma once
// The data exchange between a dialog's fields and its controls: load (false)
// copies every field into its control, save (true) every control into its
// field. Texts are copied as they are; nothing is parsed or validated.

#include <string>

namespace quillon::app {

class CDialog;
class CSpinButtonCtrl;

class CDataExchange {
 public:
  CDataExchange(CDialog* dialog, bool saveAndValidate) : m_pDlgWnd(dialog), m_bSaveAndValidate(saveAndValidate) {}
  CDialog* m_pDlgWnd;
  bool m_bSaveAndValidate;
};

// Text of the control with the identifier.
void DDX_Text(CDataExchange* pDX, int id, std::string& value);

// Index of the checked button in the radio group that starts at firstId.
// Load: checks the button at the index and unchecks the rest, so an index
// without a button leaves the group unchecked. Save: -1 when none is checked.
void DDX_Radio(CDataExchange* pDX, int firstId, int& value);

// Attaches the control object to the control, on the first exchange only.
void DDX_Control(CDataExchange* pDX, int id, CSpinButtonCtrl& control);

}  // namespace quillon::app
