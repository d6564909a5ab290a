// kelvoran: the tray application. Start-up, in order:
//  1. the command line ("/Kill", "--help", "--version" end here);
//  2. termination signals, then the single instance: a later start hands
//     UM_OPEN to the running one and ends with 0;
//  3. the Qt application, the data folder, the language texts and icons;
//  4. the main window (hidden, no taskbar button) and the shell around it;
//  5. the instance socket starts listening, the named events are created;
//  6. the tray icon, then UM_INIT (hide) and UM_LANGUAGE are posted;
//  7. the event loop, until the orderly exit ends it.
// No companion program is started.
#include <QApplication>
#include <cstdio>
#include <memory>

#include "app/app_locations.h"
#include "app/app_shell.h"
#include "app/command_line.h"
#include "app/hyper_link.h"
#include "app/instance_channel.h"
#include "app/named_events.h"
#include "app/placeholder_main_window.h"
#include "app/prompter.h"
#include "app/termination_signals.h"
#include "app/text_source.h"

namespace {

using namespace kelvoran::app;

// Runs when the command line asks for something other than the tray program;
// the exit code, or -1 to go on.
int RunOneShotAction(const CommandLine& line, const char* program) {
  switch (line.action) {
    case StartAction::kHelp:
      std::fputs(UsageText(program).c_str(), stdout);
      return 0;
    case StartAction::kVersion:
      std::printf("kelvoran %s\n", KELVORAN_VERSION);
      return 0;
    case StartAction::kError:
      std::fprintf(stderr, "kelvoran: %s\n", line.error.c_str());
      return 2;
    case StartAction::kKill: {
      // Ends at once whether or not an instance was running.
      const DirectoryResult dir = InstanceDirectoryFromEnvironment();
      if (dir.Ok()) {
        SignalRunningInstance(dir.path, MakeMessage(kUmKill));
      }
      return 0;
    }
    case StartAction::kRun:
      break;
  }
  return -1;
}

QString DeviceNote(const CommandLine& line) {
  if (!line.simulate) {
    return QString();
  }
  return line.simulate_state.empty() ? QStringLiteral("Simulated keyboard.")
                                     : QStringLiteral("Simulated keyboard, state file: %1")
                                           .arg(QString::fromStdString(line.simulate_state));
}

std::map<StateIcon, QIcon> LoadStateIcons(const AppLocations& locations) {
  std::map<StateIcon, QIcon> icons;
  for (StateIcon icon : {StateIcon::kNoKeyboard, StateIcon::kKeyboard, StateIcon::kNotification}) {
    icons[icon] = LoadStateIcon(locations, icon);
  }
  return icons;
}

}  // namespace

int main(int argc, char** argv) {
  const CommandLine line = ParseCommandLine(argc, argv);
  if (const int code = RunOneShotAction(line, argc > 0 ? argv[0] : "kelvoran"); code >= 0) {
    return code;
  }

  // Before the socket exists, so a `kill` from now on still ends in order.
  TerminationSignals termination;

  // A later start hands UM_OPEN to the running instance and ends.
  std::unique_ptr<InstanceServer> instance;
  const DirectoryResult dir = InstanceDirectoryFromEnvironment();
  if (!dir.Ok()) {
    std::fprintf(stderr, "kelvoran: no single-instance control: %s\n", dir.error.c_str());
  } else {
    ClaimResult claim = ClaimInstance(dir.path, MakeMessage(kUmOpen));
    if (claim.status == ClaimStatus::kSignalled) {
      return 0;
    }
    if (claim.status == ClaimStatus::kFailed) {
      std::fprintf(stderr, "kelvoran: no single-instance control: %s\n", claim.error.c_str());
    }
    instance = std::move(claim.server);
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("kelvoran"));
  QApplication::setApplicationVersion(QStringLiteral(KELVORAN_VERSION));
  // The program lives in the tray: closing or hiding a window never ends it.
  QApplication::setQuitOnLastWindowClosed(false);

  const AppLocations locations = FindAppLocations();
  // Every lookup reads the language file afresh, so an edited file shows at once.
  const TextSource text = IniTextSource(locations.LanguageFile());
  const std::map<StateIcon, QIcon> icons = LoadStateIcons(locations);

  PlaceholderMainWindow window(text, DeviceNote(line));
  window.setWindowIcon(icons.at(StateIcon::kNoKeyboard));
  MessageBoxPrompter prompter;

  ShellSettings settings;
  settings.start_in_tray = line.start_in_tray;
  settings.web_address = QString::fromStdString(ReadWebAddress(locations.SkinMainLayout()));
  settings.icons = icons;
  settings.open_link = OpenWebAddress;
  settings.open_help = [help = QString::fromStdString(locations.HelpIndex().string())] {
    OpenHelpPage(help);
  };

  AppShell shell(text, window, prompter, std::move(settings));
  QObject::connect(&shell, &AppShell::exitFinished, &app, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  if (instance) {
    shell.AdoptInstance(std::move(instance));
  }
  auto events = std::make_unique<NamedEventSet>();
  if (!events->Errors().empty()) {
    std::fprintf(stderr, "kelvoran: %zu named events could not be created, first: %s\n",
                 events->Errors().size(), events->Errors().front().c_str());
  }
  shell.AdoptNamedEvents(std::move(events));
  termination.Watch([&shell] { shell.RunCommand(kCommandExit); });
  // Without a system tray the program runs on; a second start opens the window.
  shell.Start(/*system_tray=*/true);
  if (!shell.Tray().IsAdded()) {
    std::fputs("kelvoran: no system tray; start the program again to open its window\n", stderr);
  }
  const int code = QApplication::exec();
  termination.StopWatching();
  return code;
}
