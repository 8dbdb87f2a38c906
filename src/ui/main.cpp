/*
 * Starts the Qt application, hands the window the program's own and the documents directories, and
 * returns the event loop's result as exit code.
 */
#include <QApplication>
#include <QFile>
#include <QStandardPaths>

#include "ui/Allocator.h"
#include "ui/QtPrompts.h"
#include "ui/frmTarnel.h"

int main(int argc, char** argv) {
  tarnel::TuneAllocator();
  QApplication app(argc, argv);
  app.setApplicationName("Tarnel");
  app.setDesktopFileName("tarnel");
  tarnel::KeepNoSettings();
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // applicationDirPath needs the QApplication to exist already; encodeName turns each path into
  // the bytes file calls expect.
  tarnel::frmTarnel window(QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString(),
                           QFile::encodeName(documents).toStdString());
  window.Start();
  window.show();
  return app.exec();
}
