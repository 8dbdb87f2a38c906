// The Schedule view on the real table widget, 1920 x 1080 pixels offscreen, on the analysed
// random32k web. BM_Schedule: what choosing the view costs once the analysis is done: the rows
// built from the web, given to a table that showed none, its text columns sized to their
// contents and the table painted. BM_ScheduleSort: a click on a column's header, the rows
// sorted by the model and the table painted; every iteration sorts by the next of the key,
// the length and the total float, up then down.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QPixmap>

#include <benchmark/benchmark.h>

#include "BenchWebs.h"
#include "analysis/Analysis.h"
#include "app/ScheduleRows.h"
#include "ui/QtNumberLocale.h"
#include "ui/ScheduleTable.h"

namespace tarnel::bench {
namespace {

BenchWeb& AnalysedRandom32k() {
  static const std::unique_ptr<BenchWeb> bw = [] {
    std::unique_ptr<BenchWeb> made = MakeRandom32k();
    AnalyseWeb(made->web);
    return made;
  }();
  return *bw;
}

std::unique_ptr<ScheduleTable> ShownTable() {
  auto table = std::make_unique<ScheduleTable>();
  table->resize(1920, 1080);
  table->show();
  return table;
}

void BM_Schedule(benchmark::State& state) {
  const Web& web = AnalysedRandom32k().web;
  const QtNumberLocale locale;
  const std::unique_ptr<ScheduleTable> table = ShownTable();
  for (auto _ : state) {
    state.PauseTiming();
    table->SetRows({});
    state.ResumeTiming();
    table->SetRows(ScheduleRows(web, locale));
    benchmark::DoNotOptimize(table->grab());
  }
  state.counters["rows"] = table->Model().rowCount();
}

void BM_ScheduleSort(benchmark::State& state) {
  const Web& web = AnalysedRandom32k().web;
  const QtNumberLocale locale;
  const std::unique_ptr<ScheduleTable> table = ShownTable();
  table->SetRows(ScheduleRows(web, locale));
  const std::vector<std::pair<ScheduleColumn, Qt::SortOrder>> sorts = {
      {ScheduleColumn::Key, Qt::AscendingOrder},
      {ScheduleColumn::Key, Qt::DescendingOrder},
      {ScheduleColumn::Length, Qt::AscendingOrder},
      {ScheduleColumn::Length, Qt::DescendingOrder},
      {ScheduleColumn::TotalFloat, Qt::AscendingOrder},
      {ScheduleColumn::TotalFloat, Qt::DescendingOrder},
  };
  std::size_t next = 0;
  for (auto _ : state) {
    const auto& [column, order] = sorts[next++ % sorts.size()];
    table->sortByColumn(static_cast<int>(column), order);
    benchmark::DoNotOptimize(table->grab());
  }
  state.counters["rows"] = table->Model().rowCount();
}

BENCHMARK(BM_Schedule)->Name("BM_Schedule/random32k")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScheduleSort)->Name("BM_ScheduleSort/random32k")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarnel::bench
