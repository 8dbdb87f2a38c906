// A program that draws a picture large enough for the rasteriser to ask for helper threads, then
// ends. The exit test runs it where no thread can start.
#include <QApplication>
#include <QSize>

#include "ui/QtSurface.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  tarnel::QtSurface surface;
  surface.SetSize(QSize(1600, 1600), 1, 96, 96);
  for (int k = 0; k < 4000; ++k) {
    const auto at = static_cast<float>(k % 1600) * 15;
    surface.DrawLine(at, 0, 24000 - at, 24000);
  }
  return surface.Image().isNull() ? 1 : 0;
}
