/*
 * Makes a window from a derived class's template and ties it to its object. DoModal and Create
 * pass the object as the creation parameter; DialogProc stores it in the window at WM_INITDIALOG
 * and finds it there for later messages.
 */
#include "win/native_dialog.h"

namespace quillon::win {

LPCDLGTEMPLATEW NativeDialog::PrepareTemplate(bool modal) {
  // Kept in a member because the returned pointer leads into these words.
  template_ = MakeTemplate();
  modal_ = modal;
  return reinterpret_cast<LPCDLGTEMPLATEW>(template_.data());
}

INT_PTR NativeDialog::DoModal() {
  LPCDLGTEMPLATEW bytes = PrepareTemplate(true);
  return ::DialogBoxIndirectParamW(::GetModuleHandleW(nullptr), bytes, nullptr, &NativeDialog::DialogProc,
                                   reinterpret_cast<LPARAM>(this));
}

HWND NativeDialog::Create() {
  LPCDLGTEMPLATEW bytes = PrepareTemplate(false);
  return ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), bytes, nullptr, &NativeDialog::DialogProc,
                                      reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK NativeDialog::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<NativeDialog*>(lParam);
    ::SetWindowLongPtrW(window, DWLP_USER, lParam);
    // Set first, as OnInitDialog may already use the window.
    self->hwnd_ = window;
    return self->OnInitDialog();
  }
  auto* self = reinterpret_cast<NativeDialog*>(::GetWindowLongPtrW(window, DWLP_USER));
  if (self == nullptr) return FALSE;  // before WM_INITDIALOG
  return self->OnMessage(message, wParam, lParam);
}

INT_PTR NativeDialog::Answer(LRESULT result) {
  ::SetWindowLongPtrW(hwnd_, DWLP_MSGRESULT, result);
  // TRUE makes Windows return the value stored in DWLP_MSGRESULT.
  return TRUE;
}

}  // namespace quillon::win
