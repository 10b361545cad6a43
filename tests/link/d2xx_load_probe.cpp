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
#include "link/report.h"

int main() {
  quillon::Reporter reporter;  // messages on standard error
  quillon::D2xx d2xx(reporter);
  quillon::D2xxLibraryDriver driver;
  const int status = d2xx.LoadD2xx(driver);
  if (d2xx.Binding.LibraryHandle != nullptr) {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(static_cast<HMODULE>(d2xx.Binding.LibraryHandle), path, MAX_PATH);
    char text[4 * MAX_PATH] = {};
    ::WideCharToMultiByte(CP_UTF8, 0, path, -1, text, sizeof text, nullptr, nullptr);
    std::printf("loaded %s\n", text);
  }
  return status;
}
