#pragma once
// A control's request for its colours, made just before it paints, and the
// panel's answer: a background brush and, where it sets them, the text
// colour, the text background colour and the background mode. What the
// answer leaves empty the window takes from its own defaults.

#include <optional>

namespace quillon {

// The kinds of request, numbered as the Windows CTLCOLOR_ constants.
enum class CtlColor { MsgBox = 0, Edit = 1, ListBox = 2, Btn = 3, Dlg = 4, ScrollBar = 5, Static = 6 };

// Background modes, numbered as Windows numbers them.
enum class BkMode { Transparent = 1, Opaque = 2 };

struct Rgb {
  int r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

struct ColourAnswer {
  std::optional<Rgb> textColor;
  std::optional<Rgb> bkColor;
  std::optional<BkMode> bkMode;
  std::optional<Rgb> brush;  // empty: the window's default brush for the kind

  friend bool operator==(const ColourAnswer&, const ColourAnswer&) = default;
};

// The brushes' colours: light green for the two device buttons, light cyan
// for the edit boxes.
inline constexpr Rgb kDeviceButtonColour{180, 255, 180};
inline constexpr Rgb kEditColour{128, 255, 255};

// The panel's brushes, held from the window's making until it is gone.
struct PanelBrushes {
  std::optional<Rgb> deviceButton;
  std::optional<Rgb> edit;
};

// The colour rule for a control of the main dialog (Read Device and Program
// Device by identifier; every edit box by kind); a brush that has been
// released is no answer.
ColourAnswer ColourRule(CtlColor kind, int controlId, const PanelBrushes& brushes);

}  // namespace quillon
