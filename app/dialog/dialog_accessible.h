#pragma once
// What screen readers are told about a template dialog: every auto radio
// button is a radio button with its checked state (Qt would call a button
// that keeps its own group a check box), and the buttons of a radio group
// sit under the group box that frames them, so the group is announced
// with that box's caption.

namespace quillon::app {

// Installs the interfaces once per process; later calls do nothing.
void InstallDialogAccessibility();

}  // namespace quillon::app
