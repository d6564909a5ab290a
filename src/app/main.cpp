// SPDX-License-Identifier: GPL-3.0-or-later
// kelvoran: the tray application. Start-up, in order:
//  1. the command line ("/Kill", "--help", "--version" end here);
//  2. termination signals, then the single instance: a later start hands
//     UM_OPEN to the running one and ends with 0;
//  3. the Qt application, the data folder (missing data ends with exit code
//     1 and a message), the language texts and icons;
//  4. the keyboard's backend (hidraw, or the simulated keyboard);
//  5. the application: the main window (skinned, hidden, no taskbar button),
//     the shell around it and the device link (tray_application.h);
//  6. the instance socket starts listening;
//  7. the tray icon, then UM_INIT (hide) and UM_LANGUAGE are posted, and the
//     device threads start;
//  8. the event loop, until the orderly exit ends it; a simulated keyboard's
//     state is saved last.
// No companion program is started.
#include <QApplication>
#include <QSessionManager>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/app_locations.h"
#include "app/app_shell.h"
#include "app/command_line.h"
#include "app/hyper_link.h"
#include "app/instance_channel.h"
#include "app/shown_reporter.h"
#include "app/simulation.h"
#include "app/termination_signals.h"
#include "app/text_source.h"
#include "app/tray_application.h"
#include "device/hidraw_backend.h"
#include "model/prompter.h"
#include "text/app_paths.h"
#include "text/autostart.h"
#include "text/environment.h"
#include "ui/main/main_prompter.h"
#include "ui/skin/skinned_dialog.h"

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

  // Qt aborts without a window system; a script gets one line and status 1.
  const std::string no_display = NoDisplayProblem(line, [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value ? value : "");
  });
  if (!no_display.empty()) {
    std::fprintf(stderr, "kelvoran: %s\n", no_display.c_str());
    return 1;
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
  // Wayland desktops match the window to its menu entry by this name.
  QGuiApplication::setDesktopFileName(QStringLiteral("org.kelvoran.Kelvoran"));
  // The program lives in the tray: closing or hiding a window never ends it.
  QApplication::setQuitOnLastWindowClosed(false);

  const AppLocations locations = FindAppLocations();
  // A program that cannot show its window must not end as if all went well.
  if (const std::string problem = MissingDataProblem(locations); !problem.empty()) {
    kelvoran::ui::ReportDataProblem(problem);
    return 1;
  }
  const std::map<StateIcon, QIcon> icons = LoadStateIcons(locations);

  // The keyboard: the real one through hidraw, or the simulated one.
  std::unique_ptr<Simulation> simulation;
  std::unique_ptr<kelvoran::device::HidBackend> hidraw;
  if (line.simulate) {
    simulation = std::make_unique<Simulation>(line.simulate_state);
    if (!simulation->LoadError().empty()) {
      std::fprintf(stderr,
                   "kelvoran: simulated keyboard state not loaded (%s); it will not be saved\n",
                   simulation->LoadError().c_str());
    }
  } else {
    hidraw = std::make_unique<kelvoran::device::HidrawBackend>();
  }
  kelvoran::device::HidBackend& backend =
      simulation ? static_cast<kelvoran::device::HidBackend&>(simulation->Backend()) : *hidraw;

  TrayApplicationOptions options;
  options.locations = locations;
  options.env = kelvoran::text::Environment::FromProcess();
  options.start_in_tray = line.start_in_tray;
  options.shell.web_address = QString::fromStdString(ReadWebAddress(locations.SkinMainLayout()));
  options.shell.icons = icons;
  options.shell.open_link = OpenWebAddress;
  options.shell.open_help = [help = QString::fromStdString(locations.HelpIndex().string())] {
    OpenHelpPage(help);
  };
  if (const auto program = kelvoran::text::OwnExecutable()) {
    options.shell.autostart.enabled = [env = options.env] {
      return kelvoran::text::AutostartEnabled(env);
    };
    options.shell.autostart.set = [env = options.env, program = *program](bool enabled) {
      return kelvoran::text::SetAutostart(env, enabled, program).message();
    };
  }
  kelvoran::ui::DialogPrompter main_prompter(QString::fromLatin1(kApplicationTitle));
  TrayApplication tray_app(backend, std::move(options), main_prompter, main_prompter);
  AppShell& shell = tray_app.Shell();
  main_prompter.SetStartFolder(tray_app.Paths().user_folder);
  tray_app.Window().setWindowIcon(icons.at(StateIcon::kNoKeyboard));
  QObject::connect(&shell, &AppShell::exitFinished, &app, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  if (instance) {
    shell.AdoptInstance(std::move(instance));
  }
  // Nobody to ask at a signal: the edits stay in the working file.
  termination.Watch([&shell] { shell.ExitApplication(); });
  // A logout first asks for the program's data, then quits it.
  QObject::connect(&app, &QGuiApplication::commitDataRequest, &shell,
                   [&shell](QSessionManager& /*manager*/) { shell.SessionEnding(); });
  QObject::connect(&app, &QCoreApplication::aboutToQuit, &shell,
                   [&shell] { shell.ExitApplication(); });
  if (qEnvironmentVariableIsSet(kReportShownVariable)) {
    new ShownReporter(tray_app.Window());  // owned by the window
  }
  // Without a system tray the program runs on and the window is the way in
  // until a tray comes. A skin that cannot be applied ends the program.
  if (!tray_app.Start(/*system_tray=*/true)) {
    kelvoran::ui::ReportDataProblem("the main window's skin cannot be applied");
    return 1;
  }
  if (!shell.Tray().IsAdded()) {
    std::fputs(
        "kelvoran: no system tray yet: the window opens when the keyboard is found, and "
        "the icon appears once a tray starts\n",
        stderr);
  }
  if (simulation) {
    tray_app.Window().AddMenu(simulation->NewMenu(&tray_app.Window()));
    shell.Tray().Menu()->addSeparator();
    shell.Tray().Menu()->addMenu(simulation->NewMenu(shell.Tray().Menu()));
  }
  const int code = QApplication::exec();
  termination.StopWatching();
  tray_app.Stop();
  if (simulation) {
    if (const std::string error = simulation->SaveState(); !error.empty()) {
      std::fprintf(stderr, "kelvoran: simulated keyboard state not saved: %s\n", error.c_str());
    }
  }
  return code;
}
