#pragma once
// A control's request for its colours, made just before it paints: the
// dialog answers with a background brush and may set the text colour, the
// text background colour and the background mode on the context.

#include <QBrush>
#include <QColor>
#include <optional>

namespace quillon::app {

// The kinds of request, numbered as the Windows CTLCOLOR_ constants.
enum class CtlColor { MsgBox = 0, Edit = 1, ListBox = 2, Btn = 3, Dlg = 4, ScrollBar = 5, Static = 6 };

inline constexpr int kTransparent = 1;  // background modes
inline constexpr int kOpaque = 2;

inline QColor RGB(int r, int g, int b) { return QColor(r, g, b); }

class CDC {
 public:
  void SetTextColor(QColor color) { textColor = color; }
  void SetBkColor(QColor color) { bkColor = color; }
  void SetBkMode(int mode) { bkMode = mode; }

  std::optional<QColor> textColor;
  std::optional<QColor> bkColor;
  int bkMode = kOpaque;
};

}  // namespace quillon::app
