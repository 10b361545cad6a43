#pragma once
// The application object and the program's entry: the command line is read
// before any window exists, then the main window runs modally and the
// process ends when it has closed.

#include <memory>

#include "app/reporter.h"
#include "chip/kit.h"
#include "link/clock.h"
#include "link/driver.h"

namespace quillon::app {

class CQuillonApp {
 public:
  struct Environment {
    std::unique_ptr<Driver> driver;  // the window takes it
    const Reporter& reporter;
    Clock& clock;
    KitSelector kit = {};  // which of the driver's kits the window opens
  };

  // Runs the main window modally; false: the process ends afterwards.
  bool InitInstance(Environment environment);
};

extern CQuillonApp theApp;

// Name and style of the running application (also for tests).
void SetUpApplication();

// What main() does; returns the process's exit code.
int RunQuillon(int argc, char** argv);

}  // namespace quillon::app
