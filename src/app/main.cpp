// DrennikEditor: start-up.
//   DrennikEditor [--game-folder DIR] [--open SAVE] [--screenshot PNG]
// --game-folder sets the game's folder when none is configured; --open
// opens a save file once the window is up (scripts/run.sh uses both for the
// demo game); --screenshot saves a picture of the window once it is shown
// and quits (for the README).
#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <locale>

#include "app/MainWindow.h"
#include "sources/CodePageConverter.h"
#include "sources/ProgramFolder.h"
#include "view/GameEditorView.h"

int main(int argc, char** argv) {
  try {
    std::locale::global(std::locale(""));
  } catch (const std::runtime_error&) {
    // An unknown locale name in the environment: go on with the classic one.
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("DrennikEditor"));

  const std::filesystem::path programFolder = drennik::ExecutableFolder();
  drennik::CodePageConverter::Instance().SetTableDirectory(programFolder);

  QString gameFolder, openSave, screenshot;
  const QStringList args = QApplication::arguments();
  for (int i = 1; i + 1 < args.size(); ++i) {
    if (args[i] == QStringLiteral("--game-folder")) gameFolder = args[i + 1];
    if (args[i] == QStringLiteral("--open")) openSave = args[i + 1];
    if (args[i] == QStringLiteral("--screenshot")) screenshot = args[i + 1];
  }
  drennik::CMainFrame frame(programFolder, nullptr, gameFolder.toStdString());
  frame.show();
  if (!openSave.isEmpty()) frame.View()->OpenSaveFile(openSave.toStdString());
  if (!screenshot.isEmpty()) {
    QTimer::singleShot(800, &frame, [&frame, screenshot] {
      frame.grab().save(screenshot);
      QApplication::quit();
    });
  }
  return QApplication::exec();
}
