// Benchmarks of the portable core on the synthetic demo game: loading the
// archive tables, building the motion list (kind 13) the way the record list
// does, a partial-match search over one of its columns, and loading and
// writing the save file. Figures only: nothing here checks a time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <vector>

#include "BenchSupport.h"
#include "model/ArchiveTables.h"
#include "model/DataKinds.h"
#include "model/GameDataMgr.h"
#include "model/SaveImage.h"
#include "sources/CodePageConverter.h"
#include "sources/EditorConfig.h"
#include "sources/Linkdata.h"

namespace drennik::bench {
namespace {

namespace fs = std::filesystem;

CGameDataMgr& Manager() {
  static CGameDataMgr mgr;
  return mgr;
}

fs::path DemoArchive() { return LinkdataPathIn(DemoGame()); }

// Loads the demo archive outside any timed region; false (and the benchmark
// is marked failed) when that did not work.
bool ArchiveReady(benchmark::State& state) {
  if (DemoGame().empty()) {
    state.SkipWithError("the demo game could not be written");
    return false;
  }
  if (!LoadLinkdataTables(DemoArchive())) {
    state.SkipWithError("LoadLinkdataTables failed on the demo archive");
    return false;
  }
  return true;
}

// The list of one kind as the record list keeps it: per shown record its
// number, and per cell the integer key and the text pointer.
struct CoreList {
  std::uint32_t columns = 0;
  std::vector<std::uint32_t> records;
  std::vector<std::int32_t> keys;
  std::vector<const char16_t*> texts;

  // What CGameEditorView::ShowKind does for the rows, without the widgets:
  // reset the text arena, then for every listed record format every shown
  // column. The vectors keep their capacity from one build to the next, as
  // the model's do.
  void Build(int kind, CGameDataMgr& mgr) {
    mgr.ResetTextArena();
    columns = GetColumnCount(kind);
    const std::int32_t* order = GetColumnOrder(kind);
    const std::uint32_t count = GetRecordCount(kind, mgr);
    records.clear();
    keys.clear();
    texts.clear();
    records.reserve(count);
    keys.reserve(static_cast<std::size_t>(count) * columns);
    texts.reserve(static_cast<std::size_t>(count) * columns);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t* p = GetRecordChecked(kind, i, mgr);
      if (!IsRecordPresent(p, i, kind, mgr)) continue;
      records.push_back(i);
      for (std::uint32_t j = 0; j < columns; ++j) {
        const char16_t* text = nullptr;
        keys.push_back(FormatField(text, mgr, kind, i, static_cast<std::uint32_t>(order[j]), p));
        texts.push_back(text ? text : kEmptyText);
      }
    }
  }

  const char16_t* Text(std::size_t row, std::uint32_t column) const { return texts[row * columns + column]; }
};

// The shown column of `kind` whose header is `header`, or -1.
int ColumnWithHeader(int kind, std::u16string_view header) {
  const std::int32_t* order = GetColumnOrder(kind);
  for (std::uint32_t j = 0; j < GetColumnCount(kind); ++j)
    if (header == GetHeaderText(kind, static_cast<std::uint32_t>(order[j]))) return static_cast<int>(j);
  return -1;
}

void BM_LoadLinkdataTables(benchmark::State& state) {
  if (!ArchiveReady(state)) return;
  const fs::path archive = DemoArchive();
  for (auto _ : state) {
    const bool loaded = LoadLinkdataTables(archive);
    benchmark::DoNotOptimize(loaded);
  }
}
BENCHMARK(BM_LoadLinkdataTables)->Unit(benchmark::kMillisecond);

void BM_BuildKind13List_Core(benchmark::State& state) {
  if (!ArchiveReady(state)) return;
  ResetColumnOrders();
  CGameDataMgr& mgr = Manager();
  CoreList list;
  for (auto _ : state) {
    list.Build(MotionKind, mgr);
    benchmark::DoNotOptimize(list.texts.data());
    benchmark::DoNotOptimize(list.keys.data());
    benchmark::ClobberMemory();
  }
  state.counters["rows"] = static_cast<double>(list.records.size());
  state.counters["columns"] = static_cast<double>(list.columns);
  state.counters["arena_chars"] = static_cast<double>(mgr.ArenaUsed());
}
BENCHMARK(BM_BuildKind13List_Core)->Unit(benchmark::kMillisecond);

// Partial match over one column of kind 13: every row's cell text (UTF-16,
// straight from the cell cache) searched for `needle`.
void BM_SearchKind13_Core(benchmark::State& state, const char16_t* header, const char16_t* needle) {
  if (!ArchiveReady(state)) return;
  ResetColumnOrders();
  CGameDataMgr& mgr = Manager();
  CoreList list;
  list.Build(MotionKind, mgr);
  const int column = ColumnWithHeader(MotionKind, header);
  if (column < 0) {
    state.SkipWithError("column not shown by default");
    return;
  }
  const std::u16string_view pattern(needle);
  std::size_t matches = 0;
  for (auto _ : state) {
    matches = 0;
    for (std::size_t r = 0; r < list.records.size(); ++r)
      if (std::u16string_view(list.Text(r, static_cast<std::uint32_t>(column))).find(pattern) !=
          std::u16string_view::npos)
        ++matches;
    benchmark::DoNotOptimize(matches);
  }
  state.counters["rows"] = static_cast<double>(list.records.size());
  state.counters["matches"] = static_cast<double>(matches);
}
// A label column (texts from the label tables) and a number column (texts
// from the number cache).
BENCHMARK_CAPTURE(BM_SearchKind13_Core, motion_name, u"动作", u"转身")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SearchKind13_Core, motion_code, u"动作代码", u"12")->Unit(benchmark::kMillisecond);

bool SaveReady(benchmark::State& state) {
  if (DemoGame().empty()) {
    state.SkipWithError("the demo game could not be written");
    return false;
  }
  SetBackupDirectory({});
  ResetBackupHistory();
  if (LoadSaveFile(DemoGame() / "save.dat", EditorSettings{}.DefSaveCharSet, Manager()) != kSaveFormatFile) {
    state.SkipWithError("LoadSaveFile failed on the demo save");
    return false;
  }
  return true;
}

void BM_LoadSaveFile(benchmark::State& state) {
  if (!SaveReady(state)) return;
  const fs::path save = DemoGame() / "save.dat";
  const int charset = EditorSettings{}.DefSaveCharSet;
  for (auto _ : state) {
    const int format = LoadSaveFile(save, charset, Manager());
    benchmark::DoNotOptimize(format);
  }
}
BENCHMARK(BM_LoadSaveFile)->Unit(benchmark::kMillisecond);

void BM_WriteSaveFile(benchmark::State& state) {
  if (!SaveReady(state)) return;
  TempDir out("save");
  const fs::path target = out.path() / "save.dat";
  for (auto _ : state) {
    const bool written = WriteSaveFile(target, kSaveFormatFile);
    benchmark::DoNotOptimize(written);
  }
}
BENCHMARK(BM_WriteSaveFile)->Unit(benchmark::kMillisecond);

void BM_LoadAndWriteSaveFile(benchmark::State& state) {
  if (!SaveReady(state)) return;
  TempDir out("save");
  const fs::path save = DemoGame() / "save.dat";
  const fs::path target = out.path() / "save.dat";
  const int charset = EditorSettings{}.DefSaveCharSet;
  for (auto _ : state) {
    const int format = LoadSaveFile(save, charset, Manager());
    const bool written = WriteSaveFile(target, format);
    benchmark::DoNotOptimize(written);
  }
}
BENCHMARK(BM_LoadAndWriteSaveFile)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace drennik::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  drennik::CodePageConverter::Instance().SetTableDirectory(drennik::bench::BinFolder());
  drennik::SetBackupDirectory({});
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  drennik::ClearLoadedArchiveEntries();
  return 0;
}
