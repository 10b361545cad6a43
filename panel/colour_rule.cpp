#include "panel/colour_rule.h"

#include "panel/dialog_template.h"

namespace quillon {

ColourAnswer ColourRule(CtlColor kind, int controlId, const PanelBrushes& brushes) {
  constexpr Rgb kBlack{0, 0, 0};
  ColourAnswer answer;
  if (kind == CtlColor::Edit) {
    answer.textColor = kBlack;
    answer.bkMode = BkMode::Transparent;
    answer.brush = brushes.edit;
  } else if (kind == CtlColor::Btn && (controlId == IDC_READ_DEVICE || controlId == IDC_PROGRAM_DEVICE)) {
    answer.textColor = kBlack;
    answer.bkColor = controlId == IDC_READ_DEVICE ? kBlack : Rgb{20, 20, 255};
    answer.bkMode = BkMode::Transparent;
    answer.brush = brushes.deviceButton;
  }
  // Everything else keeps the window's defaults.
  return answer;
}

}  // namespace quillon
