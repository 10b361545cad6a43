#pragma once
// The font a dialog template names, or where the machine lacks it the
// closest sans font in which every text of the template fits its control.

#include <QFont>

#include "panel/dialog_template.h"

namespace quillon::app {

// Width in pixels that the control needs to show its whole text in the
// given font, with the application's style; 0 for controls without text.
int RequiredTextWidth(const ControlTemplate& control, const QFont& font);

// Pixels of text and text height cut off in all controls together.
int TemplateOverflow(const DialogTemplate& dialog, const QFont& font);

// Whether every text of the template fits its control when the template is
// laid out in the font.
bool TemplateFits(const DialogTemplate& dialog, const QFont& font);

// Chosen once per template and application style.
QFont DialogFont(const DialogTemplate& dialog);

}  // namespace quillon::app
