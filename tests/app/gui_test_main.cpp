// Entry of the GUI tests: one QApplication for the whole binary, headless
// unless the caller chose a platform, with the panel's own style.

#include <gtest/gtest.h>

#include <QApplication>

#include "app/quillon_app.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Death tests start the binary afresh rather than fork a process that
  // already runs Qt's threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  quillon::app::SetUpApplication();
  return RUN_ALL_TESTS();
}
