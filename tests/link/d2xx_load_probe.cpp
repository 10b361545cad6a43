// Loads the D2XX library under the vendor's file name exactly as the
// program does and says which file it got: "loaded <path>" on standard
// output and exit code 0, or the user's messages on standard error and 1.
// The safe-loading test runs it from folders it lays out itself.

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <string>

#include "link/d2xx_binding.h"
#include "link/d2xx_library_driver.h"
#include "link/notices.h"

int main() {
  quillon::D2xxBinding d2xx;
  quillon::D2xxLibraryDriver driver;
  quillon::Notices notices;
  const bool bound = d2xx.LoadD2xx(driver, notices);
  for (const quillon::Notice& n : notices) {
    std::fprintf(stderr, "%s\n", n.message.text.c_str());
    if (!n.message.detail.empty()) std::fprintf(stderr, "%s\n", n.message.detail.c_str());
  }
  if (d2xx.LibraryHandle() != nullptr) {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(static_cast<HMODULE>(d2xx.LibraryHandle()), path, MAX_PATH);
    char text[4 * MAX_PATH] = {};
    ::WideCharToMultiByte(CP_UTF8, 0, path, -1, text, sizeof text, nullptr, nullptr);
    std::printf("loaded %s\n", text);
  }
  return bound ? 0 : 1;
}
