#pragma once
// What every window of ours made from an in-memory dialog template shares:
// running it modally or modeless, the dialog procedure that finds the
// window's object, and a handled message's result.

#include <windows.h>

#include <vector>

namespace quillon::win {

class NativeDialog {
 public:
  virtual ~NativeDialog() = default;

  // Runs the window modally until it ends; -1 when it could not be made.
  INT_PTR DoModal();
  // Makes the window without a modal loop of its own: the caller's loop
  // passes every message through IsDialogMessage (tests).
  HWND Create();

  HWND Window() const { return hwnd_; }

 protected:
  NativeDialog() = default;
  NativeDialog(const NativeDialog&) = delete;
  NativeDialog& operator=(const NativeDialog&) = delete;

  // The template to make the window from, in the in-memory form.
  virtual std::vector<WORD> MakeTemplate() = 0;
  virtual INT_PTR OnInitDialog() = 0;
  virtual INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // A dialog procedure's result for a handled message.
  INT_PTR Answer(LRESULT result);

  HWND hwnd_ = nullptr;
  bool modal_ = false;  // run by DoModal (not made by Create)

 private:
  LPCDLGTEMPLATEW PrepareTemplate(bool modal);

  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  std::vector<WORD> template_;
};

}  // namespace quillon::win
