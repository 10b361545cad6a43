#include "app/dialog/system_menu.h"

#if defined(_WIN32)
#include <windows.h>
// Our names, not the Windows API's character-set macros.
#undef AppendMenu
#undef SetWindowText
#endif

namespace quillon::app {

bool SystemMenu::AppendMenu(unsigned flags, unsigned id, const QString& text) {
  const bool separator = (flags & kMenuSeparator) != 0;
  items_.push_back(Item{separator, separator ? 0u : id, separator ? QString() : text});
#if defined(_WIN32)
  if (native_ != nullptr) {
    const std::wstring wide = text.toStdWString();
    return ::AppendMenuW(static_cast<HMENU>(native_), separator ? MF_SEPARATOR : MF_STRING, id,
                         separator ? nullptr : wide.c_str()) != FALSE;
  }
#endif
  return true;
}

}  // namespace quillon::app
