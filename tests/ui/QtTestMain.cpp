// The Qt tests' main: one QApplication for all of them, on the offscreen platform unless the
// environment names another, with a configuration folder of its own that the tests of the
// file dialogs look into.
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ui/QtPrompts.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  qputenv("TARNEL_TEST_CONFIG", config.path().toLocal8Bit());
  QApplication app(argc, argv);
  tarnel::KeepNoSettings();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
