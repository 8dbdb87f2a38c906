// The benchmark program's main: the allocator's thresholds pinned as the program pins them
// (unless --unpinned), a QApplication (display and ui benchmarks paint with Qt; without a
// display the offscreen platform is used), then Google Benchmark.
#include <cstring>

#include <QApplication>
#include <QByteArray>

#include <benchmark/benchmark.h>

#include "ui/Allocator.h"

int main(int argc, char** argv) {
  // The program fixes glibc's mmap and trim thresholds in its main (TuneAllocator), and so does
  // this one, which also keeps the figures independent of the order in which cases run.
  // --unpinned leaves glibc's own moving thresholds: each case then pays for the memory it asks
  // for as a program without the settings would.
  bool pinned = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--unpinned") != 0) continue;
    pinned = false;
    for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
    --argc;
    break;
  }
  if (pinned) tarnel::TuneAllocator();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::AddCustomContext("allocator", pinned ? "pinned" : "unpinned");
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
