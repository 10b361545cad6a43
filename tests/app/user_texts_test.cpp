// The messages the user reads, compared with their texts as written here,
// so that a change to the program's own copy of a text shows.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <memory>
#include <string>

#include "app/quillon_dlg.h"
#include "link/d2xx_library_driver.h"
#include "tests/app/sim_panel.h"

namespace quillon::test {
namespace {

using namespace quillon::app;
using Strings = std::vector<std::string>;

using UserTexts = CreatedSimPanel;

TEST_F(UserTexts, PowerOff) {
  Start();
  Click(IDC_READ_DEVICE);
  Click(IDC_PROGRAM_DEVICE);
  EXPECT_EQ(messages.messages, (Strings{"Turn Device Power ON first !", "Turn Device Power ON first !"}));
}

TEST_F(UserTexts, ReadBackDiffers) {
  SimKitOptions options;
  options.configFaults.stuckMask = 0x01;
  options.configFaults.stuckValue = 0x01;
  Start(options);
  Click(IDC_POWER_ON);
  Click(IDC_PROGRAM_DEVICE);
  EXPECT_EQ(messages.messages, (Strings{"Read data not equal Program data!"}));
}

TEST_F(UserTexts, NoInternalCapacitor) {
  Start({.internalCap = false});
  Click(IDC_POWER_ON);
  Click(IDC_TRIM_PROGRAM);
  EXPECT_EQ(messages.messages, (Strings{"Device has no 'C' suffix\r\n for internal CAP."}));
}

TEST_F(UserTexts, DriverLibraryMissing) {
  D2xxLibraryDriver missing("libquillon-no-such-library.so");
  CQuillonDlg panel(missing, messages, clock);
  panel.ProcessExit = messages.EndProcess();
  try {
    panel.Create();
  } catch (const ProcessEnded&) {
    // The first write fails without a library; the messages are what count.
  }
  ASSERT_FALSE(messages.messages.empty());
#if defined(_WIN32)
  const std::string expected =
      "Error: Can't Load ftd2xx.dll drivers.  \n\n"
      "        Connect a DLP-USB245M board, and\n"
      "        direct the wizard to the location of the DLL files when \n"
      "        prompted and run this program again. \n\n"
      "        If the VCP drivers are installed, they must first be \n"
      "        uninstalled using the uninstall program located in the \n"
      "        folder that contains the VCP drivers.";
#else
  const std::string expected =
      "Error: Can't Load libftd2xx.so drivers.  \n\n"
      "        Install FTDI's D2XX library for Linux, put libftd2xx.so\n"
      "        in a folder the dynamic loader searches (or name that \n"
      "        folder in LD_LIBRARY_PATH) and run this program again. \n\n"
      "        If the kernel's ftdi_sio serial driver holds the board, \n"
      "        unload it first (sudo rmmod ftdi_sio), or use the \n"
      "        libftdi driver instead (--driver libftdi).";
#endif
  EXPECT_EQ(messages.messages.front(), expected);
  try {
    panel.DestroyWindow();
  } catch (const ProcessEnded&) {
  }
}

}  // namespace
}  // namespace quillon::test
