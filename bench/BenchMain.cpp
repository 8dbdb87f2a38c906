// The benchmark program's main: the allocator's thresholds pinned, a QApplication (display and
// ui benchmarks paint with Qt; without a display the offscreen platform is used), then Google
// Benchmark.
#include <malloc.h>

#include <QApplication>
#include <QByteArray>

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
  // glibc moves its mmap and trim thresholds as blocks come and go, so a case that allocates
  // in its loop would run fast or slow with what ran before it. Fixed thresholds keep the
  // figures independent of the order: blocks below 32 MB come from the heap, and the heap
  // keeps up to 1 GB of freed memory instead of handing it back and faulting it in again.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
