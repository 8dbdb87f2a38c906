// The web file: reading a large web from its bytes (with and without a progress callback) and
// one whose links close many loops, writing it, and pugixml's own parse and save of the same
// document as the floors to compare with.
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include "BenchWebs.h"
#include "files/WebFile.h"

namespace tarnel::bench {
namespace {

// The document of a shared bench web, made once.
const std::string& DocumentOf(const char* name) {
  static std::string bytes;
  static std::string made;
  if (made != name) {
    const std::unique_ptr<BenchWeb> w = MakeBenchWeb(name);
    bytes = WriteWebDocument(w->web, kWindowHeight, kWindowWidth);
    made = name;
  }
  return bytes;
}

// A 32,000-task chain with 100,000 distinct links back along it, each of which would close a
// loop (none is the reverse of a chain link): about 8 MB.
const std::string& LoopsDocument() {
  static const std::string bytes = [] {
    constexpr int kTasks = 32000;
    constexpr int kBack = 100000;
    std::string text = "<Web Height=\"7410\" Width=\"8265\">";
    const auto node = [&](int k) {
      const std::string key = std::to_string(k);
      text += "<Node><Key>" + key + "</Key><X>" + std::to_string(500 * (k % 100 + 1)) + "</X><Y>" +
              std::to_string(500 * (k / 100 + 1)) + "</Y><Length>1</Length></Node>";
    };
    const auto link = [&](int a, int b) {
      text +=
          "<Link><Nd1>" + std::to_string(a) + "</Nd1><Nd2>" + std::to_string(b) + "</Nd2></Link>";
    };
    for (int k = 1; k <= kTasks; ++k) node(k);
    for (int k = 1; k < kTasks; ++k) link(k, k + 1);
    std::mt19937 random(3);
    std::set<std::pair<int, int>> back;
    while (back.size() < kBack) {
      const int to = 1 + static_cast<int>(random() % (kTasks - 2));
      const int from = to + 2 + static_cast<int>(random() % static_cast<unsigned>(kTasks - to - 1));
      if (back.emplace(from, to).second) link(from, to);
    }
    return text + "</Web>";
  }();
  return bytes;
}

// Reads the document, which leaves `skipped` entries out; told: with a progress callback that
// counts its calls (told_calls).
void ReadWebCase(benchmark::State& state, const std::string& bytes, bool told,
                 std::size_t skipped = 0) {
  std::size_t links = 0;
  std::size_t calls = 0;
  const Progress none;
  const Progress counting = [&calls](double) {
    ++calls;
    return true;
  };
  for (auto _ : state) {
    state.PauseTiming();
    auto target = std::make_unique<BenchWeb>(kWindowWidth, kWindowHeight);
    calls = 0;
    state.ResumeTiming();
    const ReadOutcome r = ReadWebBytes(bytes, "web.xml", target->editor, told ? counting : none);
    benchmark::DoNotOptimize(r);
    state.PauseTiming();
    if (!r.Ok || r.Skipped.size() != skipped) state.SkipWithError("the file was not read");
    links = target->web.LinkTable.Count();
    target.reset();  // freeing the web is not reading it
    state.ResumeTiming();
  }
  state.counters["links"] = static_cast<double>(links);
  if (told) state.counters["told_calls"] = static_cast<double>(calls);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_ReadWeb(benchmark::State& state, const char* name) {
  ReadWebCase(state, DocumentOf(name), false);
}
BENCHMARK_CAPTURE(BM_ReadWeb, random32k, "random32k")->Unit(benchmark::kMillisecond);

void BM_ReadWebLoops(benchmark::State& state) {
  ReadWebCase(state, LoopsDocument(), false, 100000);
}
BENCHMARK(BM_ReadWebLoops)->Name("BM_ReadWeb/loops100k")->Unit(benchmark::kMillisecond);

void BM_ReadWebTold(benchmark::State& state, const char* name) {
  ReadWebCase(state, DocumentOf(name), true);
}
BENCHMARK_CAPTURE(BM_ReadWebTold, random32k, "random32k")->Unit(benchmark::kMillisecond);

void BM_WriteWeb(benchmark::State& state, const char* name) {
  const std::unique_ptr<BenchWeb> w = MakeBenchWeb(name);
  std::size_t size = 0;
  for (auto _ : state) {
    const std::string bytes = WriteWebDocument(w->web, kWindowHeight, kWindowWidth);
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK_CAPTURE(BM_WriteWeb, random32k, "random32k")->Unit(benchmark::kMillisecond);

// pugixml parsing the bytes into its tree and nothing else: the floor for reading.
void BM_PeerPugixmlParse(benchmark::State& state, const char* name) {
  const std::string& bytes = DocumentOf(name);
  for (auto _ : state) {
    pugi::xml_document doc;
    const pugi::xml_parse_result r = doc.load_buffer(bytes.data(), bytes.size());
    if (!r) state.SkipWithError(r.description());
    benchmark::DoNotOptimize(doc.first_child());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK_CAPTURE(BM_PeerPugixmlParse, random32k, "random32k")->Unit(benchmark::kMillisecond);

// Appends what pugixml saves to a string.
class StringWriter : public pugi::xml_writer {
 public:
  explicit StringWriter(std::string& out) : out_(out) {}
  void write(const void* data, std::size_t size) override {
    out_.append(static_cast<const char*>(data), size);
  }

 private:
  std::string& out_;
};

// pugixml saving the same document from a ready tree: the floor for writing.
void BM_PeerPugixmlSave(benchmark::State& state, const char* name) {
  const std::string& bytes = DocumentOf(name);
  pugi::xml_document doc;
  doc.load_buffer(bytes.data(), bytes.size());
  auto save = [&doc] {
    std::string out;
    StringWriter writer(out);
    doc.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return out;
  };
  if (save() != bytes) state.SkipWithError("pugixml saved another document");
  for (auto _ : state) {
    const std::string out = save();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK_CAPTURE(BM_PeerPugixmlSave, random32k, "random32k")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarnel::bench
