// Benchmarks through the real Qt widgets (offscreen platform unless the
// environment chooses one): showing the motion list (kind 13) in the record
// view, sorting it by one column, searching one column through the model's
// cell cache, and start-up to the first shown main window, both inside this
// process and as a fresh process. Figures only: nothing here checks a time.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QWindow>
#include <QtGlobal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

#include "BenchSupport.h"
#include "app/MainWindow.h"
#include "model/ArchiveTables.h"
#include "model/DataKinds.h"
#include "model/LabelTables.h"
#include "sources/CodePageConverter.h"
#include "sources/Linkdata.h"
#include "view/GameEditorView.h"
#include "view/Prompter.h"
#include "view/RecordListModel.h"

namespace drennik::bench {
namespace {

namespace fs = std::filesystem;

// Answers every question with its most harmless choice and counts messages.
class SilentPrompter final : public Prompter {
 public:
  Answer Message(const QString&, Icon, bool yesNo) override {
    ++messages;
    return yesNo ? Answer::No : Answer::Ok;
  }
  Answer AskSaveDiscardCancel(const QString&) override {
    ++messages;
    return Answer::Discard;
  }
  std::optional<QString> OpenFile(const QString&, int&) override { return std::nullopt; }
  std::optional<QString> SaveFile(const QString&) override { return std::nullopt; }
  std::optional<QString> PickFolder(const QString&) override { return std::nullopt; }
  void OpenDocument(const QString&) override {}

  int messages = 0;
};

// An empty program folder (no configuration, no layout file) per process.
const fs::path& ProgramFolder() {
  static TempDir dir("program");
  return dir.path();
}

// Processes events until the widget's window is exposed; false after ten
// seconds without.
bool WaitExposed(QWidget& w) {
  QElapsedTimer timer;
  timer.start();
  while (!(w.windowHandle() && w.windowHandle()->isExposed())) {
    if (timer.elapsed() > 10000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// A shown record view with the demo archive loaded, as the main window has
// it after start-up (without the menus and the status bar).
struct ShownView {
  SilentPrompter prompter;
  CGameEditorView view{ProgramFolder(), &prompter};

  bool Start(benchmark::State& state) {
    if (DemoGame().empty()) {
      state.SkipWithError("the demo game could not be written");
      return false;
    }
    ResetColumnOrders();
    view.resize(1000, 640);
    view.show();
    view.InitialUpdate(DemoGame());
    if (!view.LinkdataLoaded()) {
      state.SkipWithError("the view did not load the demo archive");
      return false;
    }
    if (!WaitExposed(view)) {
      state.SkipWithError("the view was never exposed");
      return false;
    }
    QApplication::processEvents();
    return true;
  }
};

// The shown column of the model whose header is `header`, or -1.
int ColumnWithHeader(const RecordListModel& model, const QString& header) {
  for (int c = 0; c < model.columnCount(); ++c)
    if (model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == header) return c;
  return -1;
}

// ShowKind(13) as the menu command runs it (without folding the column
// order). With `repaint` the events it leaves behind (layout, painting the
// visible rows) are timed too; otherwise they are processed untimed.
void BM_ShowKind13_View(benchmark::State& state, bool repaint) {
  ShownView v;
  if (!v.Start(state)) return;
  for (auto _ : state) {
    v.view.ShowKind(MotionKind, false);
    if (repaint) {
      QApplication::processEvents();
    } else {
      state.PauseTiming();
      QApplication::processEvents();
      state.ResumeTiming();
    }
  }
  state.counters["rows"] = v.view.Model()->rowCount();
  state.counters["columns"] = v.view.Model()->columnCount();
  state.counters["messages"] = v.prompter.messages;
}
BENCHMARK_CAPTURE(BM_ShowKind13_View, build, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ShowKind13_View, build_and_repaint, true)->Unit(benchmark::kMillisecond);

// The column sorted by: 动作代码 (motion codes, many distinct keys).
const QString kSortHeader = QStringLiteral("动作代码");

// A header click's sort on the list the view shows (the table attached to
// the model follows the new order). Each call reverses the direction.
void BM_SortKind13_View(benchmark::State& state) {
  ShownView v;
  if (!v.Start(state)) return;
  v.view.ShowKind(MotionKind, false);
  QApplication::processEvents();
  RecordListModel& model = *v.view.Model();
  const int column = ColumnWithHeader(model, kSortHeader);
  if (column < 0) {
    state.SkipWithError("sort column not shown by default");
    return;
  }
  for (auto _ : state) {
    model.SortByColumn(column);
    state.PauseTiming();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_SortKind13_View)->Unit(benchmark::kMillisecond);

// The same sort on a model no view is attached to.
void BM_SortKind13_ModelOnly(benchmark::State& state) {
  if (DemoGame().empty() || !LoadLinkdataTables(LinkdataPathIn(DemoGame()))) {
    state.SkipWithError("the demo archive could not be loaded");
    return;
  }
  ResetColumnOrders();
  CGameDataMgr mgr;
  RecordListModel model;
  const std::uint32_t n = GetColumnCount(MotionKind);
  const std::int32_t* order = GetColumnOrder(MotionKind);
  QStringList headers;
  for (std::uint32_t j = 0; j < n; ++j)
    headers << QString::fromUtf16(GetHeaderText(MotionKind, static_cast<std::uint32_t>(order[j])));
  const std::uint32_t count = GetRecordCount(MotionKind, mgr);
  model.Begin(headers, count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* p = GetRecordChecked(MotionKind, i, mgr);
    if (!IsRecordPresent(p, i, MotionKind, mgr)) continue;
    const std::uint32_t row = model.AddRow(i);
    for (std::uint32_t j = 0; j < n; ++j) {
      const char16_t* text = nullptr;
      const std::int32_t v = FormatField(text, mgr, MotionKind, i, static_cast<std::uint32_t>(order[j]), p);
      model.SetCell(row, static_cast<int>(j), v, text);
    }
  }
  model.End();
  const int column = ColumnWithHeader(model, kSortHeader);
  if (column < 0) {
    state.SkipWithError("sort column not shown by default");
    return;
  }
  for (auto _ : state) model.SortByColumn(column);
  state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_SortKind13_ModelOnly)->Unit(benchmark::kMillisecond);

// Partial match over one column of the shown list, in display order, on the
// UTF-16 texts of the model's cell cache.
void BM_SearchKind13_View(benchmark::State& state) {
  ShownView v;
  if (!v.Start(state)) return;
  v.view.ShowKind(MotionKind, false);
  QApplication::processEvents();
  const RecordListModel& model = *v.view.Model();
  const int column = ColumnWithHeader(model, QStringLiteral("动作"));
  if (column < 0) {
    state.SkipWithError("search column not shown by default");
    return;
  }
  const std::u16string_view needle = u"转身";
  int matches = 0;
  for (auto _ : state) {
    matches = 0;
    const int rows = model.rowCount();
    for (int r = 0; r < rows; ++r)
      if (std::u16string_view(model.Text(model.CacheRow(r), column)).find(needle) != std::u16string_view::npos)
        ++matches;
    benchmark::DoNotOptimize(matches);
  }
  state.counters["rows"] = model.rowCount();
  state.counters["matches"] = matches;
}
BENCHMARK(BM_SearchKind13_View)->Unit(benchmark::kMillisecond);

// Start-up inside a running application: the main window constructed (its
// view loads the demo archive), shown, and events processed until the window
// is exposed. Destroying it is not timed.
void BM_StartupToShownWindow_InProcess(benchmark::State& state) {
  if (DemoGame().empty()) {
    state.SkipWithError("the demo game could not be written");
    return;
  }
  SilentPrompter prompter;
  bool archiveLoaded = true;
  for (auto _ : state) {
    auto frame = std::make_unique<CMainFrame>(ProgramFolder(), &prompter, DemoGame());
    frame->show();
    const bool exposed = WaitExposed(*frame);
    state.PauseTiming();
    archiveLoaded = archiveLoaded && frame->View()->LinkdataLoaded();
    frame.reset();
    QApplication::processEvents();
    ClearLoadedArchiveEntries();
    state.ResumeTiming();
    if (!exposed) {
      state.SkipWithError("the main window was never exposed");
      break;
    }
  }
  state.counters["messages"] = prompter.messages;
  state.counters["archive_loaded"] = archiveLoaded ? 1 : 0;
}
BENCHMARK(BM_StartupToShownWindow_InProcess)->Unit(benchmark::kMillisecond);

// Start-up of a fresh process: this executable started with --startup-probe
// builds its QApplication and the main window and exits once the window is
// exposed. The time covers process creation, loading the libraries, Qt's
// platform and font set-up, the window and the process exit; the counter
// probe_ms is the probe's own time from main() to the exposed window.
void BM_StartupToShownWindow_NewProcess(benchmark::State& state) {
  if (DemoGame().empty()) {
    state.SkipWithError("the demo game could not be written");
    return;
  }
  const QString self = QCoreApplication::applicationFilePath();
  const QStringList args = {QStringLiteral("--startup-probe"), QString::fromStdString(DemoGame().string()),
                            QString::fromStdString(ProgramFolder().string())};
  double probeMs = 0;
  for (auto _ : state) {
    QProcess probe;
    probe.start(self, args);
    const bool finished = probe.waitForFinished(30000);
    state.PauseTiming();
    const QByteArray out = probe.readAllStandardOutput().trimmed();
    state.ResumeTiming();
    if (!finished || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) {
      state.SkipWithError("the start-up probe failed");
      break;
    }
    probeMs += out.toDouble();
  }
  state.counters["probe_ms"] = benchmark::Counter(probeMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_StartupToShownWindow_NewProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// The offscreen platform warns on every shown main window that it cannot
// pass size hints on; that line is dropped, everything else goes through.
QtMessageHandler previousHandler = nullptr;
void FilterMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.contains(QStringLiteral("propagateSizeHints"))) return;
  if (previousHandler) previousHandler(type, context, message);
}

// The probe: prints the milliseconds from main() to the exposed window.
int StartupProbe(int argc, char** argv, const QElapsedTimer& sinceMain) {
  const fs::path game = argv[2];
  const fs::path program = argv[3];
  previousHandler = qInstallMessageHandler(FilterMessages);
  QApplication app(argc, argv);
  CodePageConverter::Instance().SetTableDirectory(BinFolder());
  SilentPrompter prompter;
  CMainFrame frame(program, &prompter, game);
  frame.show();
  if (!WaitExposed(frame)) return 1;
  std::printf("%.3f\n", static_cast<double>(sinceMain.nsecsElapsed()) / 1e6);
  return 0;
}

}  // namespace
}  // namespace drennik::bench

int main(int argc, char** argv) {
  QElapsedTimer sinceMain;
  sinceMain.start();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc == 4 && std::string_view(argv[1]) == "--startup-probe")
    return drennik::bench::StartupProbe(argc, argv, sinceMain);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  drennik::bench::previousHandler = qInstallMessageHandler(drennik::bench::FilterMessages);
  {
    QApplication app(argc, argv);
    drennik::CodePageConverter::Instance().SetTableDirectory(drennik::bench::BinFolder());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  }
  drennik::ClearLoadedArchiveEntries();
  return 0;
}
