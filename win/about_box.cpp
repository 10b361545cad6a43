#include "win/about_box.h"

#include <vector>

#include "panel/dialog_template.h"
#include "win/dialog_builder.h"

namespace quillon::win {
namespace {

INT_PTR CALLBACK AboutProc(HWND window, UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        ::EndDialog(window, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

void RunAboutBox(HWND owner) {
  const std::vector<WORD> bytes = BuildDialogTemplate(AboutDialogTemplate(), AboutDialogFrame());
  ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), owner,
                            &AboutProc, 0);
}

}  // namespace quillon::win
