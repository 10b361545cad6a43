#pragma once
// Dialog templates made in memory from the panel's tables
// (panel/dialog_template.h), in the binary form DialogBoxIndirectParamW and
// CreateDialogIndirectParamW take: the extended form (DLGTEMPLATEEX) for the
// main window, the classic one for the About box. Every control keeps its
// identifier, text, place and size in dialog units and its styles.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <vector>

#include "panel/dialog_template.h"

namespace quillon::win {

// What the table leaves to the window: the form of the template and the
// dialog's own window styles.
struct DialogFrame {
  bool extended;
  ::DWORD style;
  ::DWORD exStyle;
};

// The main window: popup, visible, caption, system menu, minimise and
// maximise boxes, modal frame, 3D look; its own task-bar button.
DialogFrame MainDialogFrame();
// The About box: popup, caption, system menu, modal frame.
DialogFrame AboutDialogFrame();

// A control's window class and styles, as the template gives them.
const wchar_t* ControlClassName(ControlKind kind);
::DWORD ControlStyle(const ControlTemplate& control);

// The template's bytes, aligned as Windows reads them; hand .data() over
// as a DLGTEMPLATE pointer while the vector lives.
std::vector<WORD> BuildDialogTemplate(const DialogTemplate& dialog, const DialogFrame& frame);

}  // namespace quillon::win
