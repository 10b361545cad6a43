/*
 * Turns the panel's dialog tables into the run of 16-bit words that Windows reads as a dialog
 * template. BuildDialogTemplate writes the header and then one record per control through a
 * TemplateWriter, with the frame choosing between the extended and the classic layout. ClassAtom
 * settles the window class for the template and for ControlClassName alike, so the two agree. The
 * order of the writes is the format itself: a field moved or left out shifts everything after it.
 */
#include "win/dialog_builder.h"

#include <commctrl.h>

#include <cstdlib>
#include <string_view>

#include "win/wide_text.h"

namespace quillon::win {
namespace {

// The predefined classes by the ordinals a template gives them.
constexpr WORD kButtonAtom = 0x0080;
constexpr WORD kEditAtom = 0x0081;
constexpr WORD kStaticAtom = 0x0082;

class TemplateWriter {
 public:
  void Word(WORD value) { words_.push_back(value); }
  void Dword(::DWORD value) {
    // Low word first, as a DWORD lies in memory: 0x00010002 goes in as 0x0002, 0x0001.
    Word(LOWORD(value));
    Word(HIWORD(value));
  }
  // The cast by way of short keeps a negative value's bits: -1 goes in as 0xFFFF.
  void Short(int value) { Word(static_cast<WORD>(static_cast<short>(value))); }
  void Text(std::string_view utf8) {
    for (wchar_t c : Wide(utf8)) Word(static_cast<WORD>(c));
    // The end mark is written for an empty text too, which is then a single zero word.
    Word(0);
  }
  void Ordinal(WORD value) {
    // 0xFFFF where a string's first character would be tells Windows that a number follows.
    Word(0xFFFF);
    Word(value);
  }
  // A resource named the template's way ("#146") goes in as its number.
  void TextOrResource(std::string_view text) {
    // "#146" goes in as 0xFFFF, 146; a lone "#" is too short to name a resource and stays text.
    if (text.size() > 1 && text.front() == '#') {
      Ordinal(static_cast<WORD>(std::atoi(std::string(text.substr(1)).c_str())));
    } else {
      Text(text);
    }
  }
  // Every control starts on a DWORD boundary.
  void AlignDword() {
    // Two words make a DWORD, so an odd count ends halfway through one: 27 words are padded to 28,
    // and 28 stay.
    if (words_.size() % 2 != 0) Word(0);
  }
  void PatchWord(std::size_t at, WORD value) { words_[at] = value; }
  std::size_t Size() const { return words_.size(); }
  std::vector<WORD> Take() { return std::move(words_); }

 private:
  std::vector<WORD> words_;
};

WORD ClassAtom(ControlKind kind) {
  switch (kind) {
    case ControlKind::Edit:
      return kEditAtom;
    case ControlKind::Static:
    case ControlKind::Bitmap:
    case ControlKind::Icon:
      return kStaticAtom;
    case ControlKind::UpDown:
      // Zero makes WriteClass spell the name out and sends ControlClassName to its default.
      return 0;  // by name
    default:
      return kButtonAtom;
  }
}

void WriteClass(TemplateWriter& out, ControlKind kind) {
  if (const WORD atom = ClassAtom(kind); atom != 0) {
    out.Ordinal(atom);
  } else {
    for (const wchar_t* c = UPDOWN_CLASSW; *c != 0; ++c) out.Word(static_cast<WORD>(*c));
    out.Word(0);
  }
}

}  // namespace

DialogFrame MainDialogFrame() {
  return {true,
          WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | DS_MODALFRAME |
              DS_3DLOOK | DS_SETFONT,
          WS_EX_APPWINDOW};
}

DialogFrame AboutDialogFrame() {
  return {false, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0};
}

const wchar_t* ControlClassName(ControlKind kind) {
  switch (ClassAtom(kind)) {
    case kEditAtom:
      return L"Edit";
    case kStaticAtom:
      return L"Static";
    case kButtonAtom:
      return L"Button";
    default:
      return UPDOWN_CLASSW;
  }
}

::DWORD ControlStyle(const ControlTemplate& control) {
  ::DWORD style = WS_CHILD;
  // The table marks the hidden controls, Windows the visible ones, so the test is turned round.
  if ((control.styles & kHidden) == 0) style |= WS_VISIBLE;
  if (control.styles & kGroup) style |= WS_GROUP;
  if (control.styles & kTabStop) style |= WS_TABSTOP;
  const bool centre = (control.styles & kCentre) != 0;
  switch (control.kind) {
    case ControlKind::GroupBox:
      return style | BS_GROUPBOX | (centre ? BS_CENTER : 0);
    case ControlKind::Static:
      return style | (centre ? SS_CENTER : SS_LEFT) | ((control.styles & kNoPrefix) ? SS_NOPREFIX : 0);
    case ControlKind::Edit:
      return style | WS_BORDER | ES_AUTOHSCROLL | (centre ? ES_CENTER : ES_LEFT);
    case ControlKind::PushButton:
      return style | BS_PUSHBUTTON;
    case ControlKind::DefPushButton:
      return style | BS_DEFPUSHBUTTON;
    case ControlKind::AutoRadioButton:
      return style | BS_AUTORADIOBUTTON;
    case ControlKind::UpDown:
      return style | UDS_ARROWKEYS;  // no buddy, no wrap
    case ControlKind::Bitmap:
      return style | SS_BITMAP;  // the control takes the bitmap's own size
    case ControlKind::Icon:
      return style | SS_ICON;
  }
  return style;
}

std::vector<WORD> BuildDialogTemplate(const DialogTemplate& dialog, const DialogFrame& frame) {
  TemplateWriter out;
  const auto count = static_cast<WORD>(dialog.controls.size());
  if (frame.extended) {
    out.Word(1);       // dlgVer
    out.Word(0xFFFF);  // signature
    out.Dword(0);      // helpID
    out.Dword(frame.exStyle);
    out.Dword(frame.style);
  } else {
    // The classic header has no version mark or help identifier, and its two style fields come in
    // the opposite order.
    out.Dword(frame.style);
    out.Dword(frame.exStyle);
  }
  out.Word(count);
  out.Short(0);
  out.Short(0);
  out.Short(dialog.w);
  out.Short(dialog.h);
  out.Word(0);  // no menu
  out.Word(0);  // the dialog class
  out.Text(dialog.caption);
  // The font fields belong here because both frames set DS_SETFONT; without that style Windows
  // would not expect them and would misread what follows.
  out.Word(static_cast<WORD>(dialog.pointSize));
  if (frame.extended) {
    out.Word(FW_NORMAL);
    out.Word(MAKEWORD(FALSE, DEFAULT_CHARSET));  // italic, then the character set
  }
  out.Text(dialog.fontFace);

  for (const ControlTemplate& control : dialog.controls) {
    // The texts and class names before this point vary in length, so the padding is worked out
    // afresh for each control.
    out.AlignDword();
    const ::DWORD style = ControlStyle(control);
    if (frame.extended) {
      out.Dword(0);  // helpID
      out.Dword(0);  // exStyle
      out.Dword(style);
    } else {
      out.Dword(style);
      out.Dword(0);
    }
    out.Short(control.x);
    out.Short(control.y);
    out.Short(control.w);
    out.Short(control.h);
    if (frame.extended) {
      // The identifier is a DWORD in the extended form and a WORD in the classic one.
      out.Dword(static_cast<::DWORD>(control.id));
    } else {
      out.Word(static_cast<WORD>(control.id));
    }
    WriteClass(out, control.kind);
    out.TextOrResource(control.text);
    out.Word(0);  // no creation data
  }
  return out.Take();
}

}  // namespace quillon::win
