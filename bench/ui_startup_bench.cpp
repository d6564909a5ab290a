// SPDX-License-Identifier: GPL-3.0-or-later
// How fast the program starts and how much memory it holds.
//
//   startup_ms            median over runs of build/bin/kelvoran --simulate
//                         (offscreen, fresh user folders): from the spawn until
//                         the program says its main window painted its first
//                         frame ("KELVORAN_REPORT_SHOWN")
//   startup_cpu_ms        CPU time (all threads) the program had used by then:
//                         steadier than startup_ms on a busy machine
//   resident_mb           VmRSS of that program just after it said so
//   resident_after_use_mb VmRSS after every window was opened once and closed
//                         again: the tray application built in this process,
//                         as ui_preview_bench does, since another process
//                         cannot be told to open them
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/shown_reporter.h"
#include "app_rig.h"
#include "bench_report.h"
#include "model/key_buttons.h"
#include "text/unique_fd.h"
#include "ui/editors/key_editor.h"

extern char** environ;

namespace {

using namespace kelvoran;
namespace fs = std::filesystem;

const int kRuns = bench::Runs(7, 1);
constexpr int kShownTimeoutMs = 20000;

fs::path BinFolder() {
  return rig::SiblingBinFolder();
}

// VmRSS of a process in megabytes; -1 when it cannot be read.
double ResidentMb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string word;
  while (status >> word) {
    if (word == "VmRSS:") {
      double kb = 0;
      status >> kb;
      return kb / 1024.0;
    }
  }
  return -1;
}

// The environment of the spawned program: ours, with its own folders.
std::vector<std::string> ChildEnvironment(const fs::path& home) {
  constexpr std::array<std::string_view, 5> kOurs = {
      "HOME=", "XDG_CONFIG_HOME=", "XDG_DATA_HOME=", "XDG_RUNTIME_DIR=", "QT_QPA_PLATFORM="};
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view line = *entry;
    if (std::none_of(kOurs.begin(), kOurs.end(),
                     [&](std::string_view ours) { return line.starts_with(ours); })) {
      env.emplace_back(line);
    }
  }
  env.push_back("HOME=" + home.string());
  env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
  env.push_back("XDG_DATA_HOME=" + (home / "data").string());
  env.push_back("XDG_RUNTIME_DIR=" + (home / "run").string());
  env.push_back("QT_QPA_PLATFORM=offscreen");
  env.push_back(std::string(app::kReportShownVariable) + "=1");
  return env;
}

// User and system time of a whole process so far, in milliseconds.
double CpuMs(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The command name may hold spaces; the fields after it do not.
  const size_t end = line.rfind(')');
  if (end == std::string::npos) {
    return -1;
  }
  std::istringstream fields(line.substr(end + 2));
  std::string field;
  double ticks = 0;
  // utime and stime are fields 14 and 15; the state (field 3) comes first here.
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index >= 14) {
      ticks += std::stod(field);
    }
  }
  return ticks * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

struct StartResult {
  double ms = -1;
  double cpu_ms = -1;
  double resident_mb = -1;
};

// Waits for the "shown" line on `out`; false on a time-out or end of output.
bool WaitForShown(int out) {
  QElapsedTimer clock;
  clock.start();
  std::string seen;
  while (clock.elapsed() < kShownTimeoutMs) {
    pollfd wait{out, POLLIN, 0};
    const int ready = ::poll(&wait, 1, static_cast<int>(kShownTimeoutMs - clock.elapsed()));
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready <= 0) {
      return false;
    }
    char chunk[256];
    const ssize_t n = ::read(out, chunk, sizeof chunk);
    if (n <= 0) {
      return false;
    }
    seen.append(chunk, static_cast<size_t>(n));
    if (seen.find("shown\n") != std::string::npos) {
      return true;
    }
  }
  return false;
}

void EndChild(pid_t pid) {
  ::kill(pid, SIGTERM);
  for (int waited = 0; waited < 100; ++waited) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) {
      return;
    }
    ::usleep(100000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

std::optional<StartResult> StartOnce(const fs::path& program, const fs::path& home) {
  fs::remove_all(home);
  fs::create_directories(home / "run");
  fs::permissions(home / "run", fs::perms::owner_all);
  std::vector<std::string> env = ChildEnvironment(home);
  std::vector<char*> envp;
  for (std::string& line : env) {
    envp.push_back(line.data());
  }
  envp.push_back(nullptr);
  std::string path = program.string();
  std::string simulate = "--simulate";
  char* argv[] = {path.data(), simulate.data(), nullptr};

  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    return std::nullopt;
  }
  text::UniqueFd out(pipe_fds[0]);
  text::UniqueFd in(pipe_fds[1]);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.Get(), STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  QElapsedTimer clock;
  clock.start();
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  in.Reset();
  if (spawned != 0) {
    return std::nullopt;
  }
  StartResult result;
  if (WaitForShown(out.Get())) {
    result.ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    result.cpu_ms = CpuMs(pid);
    result.resident_mb = ResidentMb(pid);
  }
  EndChild(pid);
  if (result.ms < 0) {
    return std::nullopt;
  }
  return result;
}

double Median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2),
                   values.end());
  return values[values.size() / 2];
}

void Settle() {
  for (int i = 0; i < 20; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
}

// Opens the main window, its lighting panel, the key and macro editor, the
// profile manager, the update launcher and the about box, each once.
std::optional<double> ResidentAfterUse() {
  rig::AppRig rig({.program = "ui_startup_bench",
                   .answer_yes = false,
                   .program_dir = BinFolder(),
                   .adjust = {}});
  if (!rig.Start()) {
    return std::nullopt;
  }
  app::TrayApplication* tray = &rig.Tray();
  ui::MainWindow& window = tray->Window();
  window.ShowNormally();
  Settle();
  // The key editor first: with the lighting panel on, a key click paints the
  // key instead of opening the editor.
  const uint16_t first_key = model::OrdinaryKeyButtons().front().button_id;
  window.KeyButton(first_key)->click();
  Settle();
  ui::KeyEditorDialog* editor = tray->KeyEditor().Dialog();
  if (editor == nullptr || !editor->isVisible()) {
    std::fprintf(stderr, "ui_startup_bench: the key editor did not open\n");
    return std::nullopt;
  }
  editor->Button(ui::KeyEditorControl::kMacroPage)->click();
  Settle();
  tray->KeyEditor().CloseIfOpen();
  Settle();
  tray->Lighting().SwitchClicked();
  rig::RunUntil([&] { return !window.DeviceBusy() && !tray->Lighting().Writing(); },
                kShownTimeoutMs);
  Settle();
  tray->ProfileManager().Open();
  Settle();
  tray->ProfileManager().CloseIfOpen();
  tray->UpdateLauncher().OpenModal();
  Settle();
  tray->UpdateLauncher().CloseIfOpen();
  tray->Shell().ShowAboutBox();
  Settle();
  tray->Shell().CloseAboutBox();
  Settle();
  return ResidentMb(::getpid());
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path program = BinFolder() / "kelvoran";
  const fs::path home =
      fs::temp_directory_path() / ("kelvoran-startup-bench-" + std::to_string(::getpid()));
  // One start first so the figures do not include a cold file cache.
  (void)StartOnce(program, home);
  std::vector<double> times;
  std::vector<double> cpu;
  std::vector<double> resident;
  for (int run = 0; run < kRuns; ++run) {
    const std::optional<StartResult> result = StartOnce(program, home);
    if (!result) {
      std::fprintf(stderr, "ui_startup_bench: %s never showed its window\n", program.c_str());
      return 1;
    }
    times.push_back(result->ms);
    cpu.push_back(result->cpu_ms);
    resident.push_back(result->resident_mb);
  }
  bench::Report("startup_ms", Median(times), "ms");
  bench::Report("startup_cpu_ms", Median(cpu), "ms");
  bench::Report("resident_mb", Median(resident), "MB");

  if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  QApplication app(argc, argv);
  fs::remove_all(home);
  const std::optional<double> after_use = ResidentAfterUse();
  if (!after_use) {
    std::fprintf(stderr, "ui_startup_bench: the program did not start in this process\n");
    return 1;
  }
  bench::Report("resident_after_use_mb", *after_use, "MB");
  std::error_code error;
  fs::remove_all(home, error);
  return 0;
}
