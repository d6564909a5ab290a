// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/cli_support.h"
#include "model/profile_file.h"
#include "model/working_store.h"
#include "permission_checks.h"
#include "text/user_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <span>
#include <sstream>
#include <stdexcept>

namespace kelvoran::cli::testing {
namespace {

// Reads until read returns 0 at end of file or a negative value on error, so an error just ends
// the text with what was gathered so far; only the first n bytes of the reused 4096-byte buffer
// are appended each round.
std::string ReadAll(int fd) {
  std::string text;
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n <= 0) {
      return text;
    }
    text.append(buffer.data(), static_cast<size_t>(n));
  }
}

// A file that cannot be opened gives an empty string, the same as an empty file, so RunRaw's
// callers cannot tell a missing output file from a silent run.
std::string ReadFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return {};
  }
  std::string text = ReadAll(fd);
  ::close(fd);
  return text;
}

}  // namespace

// mkdtemp rewrites the trailing XXXXXX in place, which is why the pattern is a mutable string
// whose data is passed. The home folder is made at once so that HOME points at an existing
// directory in every run.
CliSandbox::CliSandbox() {
  std::string pattern = (std::filesystem::temp_directory_path() / "kelvoranctl-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  dir_ = pattern;
  std::filesystem::create_directories(dir_ / "home");
}

// The error_code overload of remove_all keeps a failed cleanup from throwing out of the
// destructor.
CliSandbox::~CliSandbox() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::filesystem::path CliSandbox::UserFolder() const {
  return dir_ / "home" / ".local" / "share" / text::kUserFolderName;
}

std::filesystem::path CliSandbox::WorkingFile() const {
  return UserFolder() / model::kWorkingFileName;
}

void CliSandbox::SetEnvironment(std::string name, std::string value) {
  environment_.emplace_back(std::move(name), std::move(value));
}

RunResult CliSandbox::RunRaw(const std::vector<std::string>& args) const {
  // stdout and stderr go to files, so a chatty run cannot fill a pipe.
  const std::string out_path = (dir_ / "stdout.txt").string();
  const std::string err_path = (dir_ / "stderr.txt").string();
  // Everything up to execv runs only in the child. It redirects its output, points HOME and the
  // XDG folders into the sandbox, and fixes the C locale so messages compare as plain text. Exit
  // code 127 reports an exec that did not start.
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int out_fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    const std::string home = (dir_ / "home").string();
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    // The keyboard lock in a folder of the sandbox: every simulated keyboard
    // has the same node path, and other test programs must not hold its lock.
    ::setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
    ::setenv("LANG", "C", 1);
    ::unsetenv("LC_ALL");
    ::unsetenv("LC_MESSAGES");
    // Applied after the fixed variables, so a test's pair can override any of them, LANG included.
    for (const auto& [name, value] : environment_) {
      ::setenv(name.c_str(), value.c_str(), 1);
    }
    // argv[0] is the built tool's path, followed by the caller's words. The char pointers point
    // into `words`, which outlives execv, and the list ends with the null pointer that execv
    // requires.
    std::vector<std::string> words = {KELVORANCTL_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& word : words) {
      argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    test_support::DropPermissionOverridesBeforeExec();
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  RunResult result;
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child stopped by a signal reports -1, the same as RunResult's default. Both files are read
  // only after waitpid, when the child can no longer write to them.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadFile(out_path);
  result.err = ReadFile(err_path);
  return result;
}

RunResult CliSandbox::Run(const std::vector<std::string>& args) const {
  // Every Run passes the sandbox's own state file, so all runs in one sandbox share one simulated
  // keyboard whose state lasts from run to run.
  std::vector<std::string> words = {"--simulate=" + StateFile().string()};
  words.insert(words.end(), args.begin(), args.end());
  return RunRaw(words);
}

// A failed dump throws with its stderr instead of returning bytes that a test would compare
// without noticing the failure.
std::vector<uint8_t> CliSandbox::Dump(const std::string& area) const {
  const RunResult result = Run({"sim", "dump", area});
  if (result.status != 0) {
    throw std::runtime_error("sim dump failed: " + result.err);
  }
  return ParseHex(result.out);
}

// Splits the text on whitespace and reads each token as hex, e.g. "0a ff" gives {10, 255}. A token
// that is not hex makes stoul throw, and a value above 255 is cut to its low byte by the cast.
std::vector<uint8_t> ParseHex(const std::string& text) {
  std::vector<uint8_t> bytes;
  std::istringstream in(text);
  std::string pair;
  while (in >> pair) {
    bytes.push_back(static_cast<uint8_t>(std::stoul(pair, nullptr, 16)));
  }
  return bytes;
}

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // istreambuf_iterator copies the bytes unchanged, and a file that cannot be opened yields an
  // empty string.
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Counts newline characters, so text without a final newline counts one line fewer than it shows.
size_t LineCount(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

RunResult MustRun(const CliSandbox& box, const std::vector<std::string>& args) {
  RunResult result = box.Run(args);
  // EXPECT rather than ASSERT, so the test goes on and still gets the result; args.front() names
  // the failing command in the message.
  EXPECT_EQ(result.status, 0) << args.front() << ": " << result.err;
  return result;
}

namespace {

// The areas are dumped in the order of `names`, so indexes match that list, e.g. index 3 is
// "macros" for both helpers below.
KeyboardAreas Dumps(const CliSandbox& box, std::initializer_list<const char*> names) {
  KeyboardAreas areas;
  for (const char* name : names)
    areas.push_back(box.Dump(name));
  return areas;
}

}  // namespace

KeyboardAreas KeysAndMacros(const CliSandbox& box) {
  return Dumps(box, {"matrix1", "matrix2", "matrix3", "macros"});
}

KeyboardAreas WholeKeyboard(const CliSandbox& box) {
  return Dumps(box, {"matrix1", "matrix2", "matrix3", "macros", "params", "colours"});
}

// The order matters: the macro exists before PrepareKeyboard runs, and the backup and export are
// written after it, so both files hold the prepared keyboard.
void SavedKeyboardTest::SetUp() {
  MustRun(box_, {"macro", "add", "Copy", "LCTRL down 100, C down, C up, LCTRL up"});
  PrepareKeyboard();
  MustRun(box_, {"backup", Backup().string()});
  MustRun(box_, {"export", Exported().string()});
}

// Decodes the backup, lets the test change the store, and writes it as the working file with the
// edits-pending flag. A fatal failure in any step leaves the working file as it was.
void SavedKeyboardTest::MarkTrayEdit(const std::function<void(model::StoreData&)>& edit) {
  const model::ProfileFileRead read = model::ReadProfileFile(Backup());
  ASSERT_EQ(read.check, model::ProfileFileCheck::kValid);
  std::optional<model::StoreData> data = model::DecodeProfileFile(read.bytes);
  ASSERT_TRUE(data);
  edit(*data);
  // `edit` may fail an ASSERT of its own; then nothing is written.
  if (HasFatalFailure())
    return;
  WriteBytes(box_.WorkingFile(), model::EncodeProfileFile(*data, /*edits_pending=*/true));
  const std::string bytes = ReadBytes(box_.WorkingFile());
  // Rereads the written bytes to confirm that the mark is really in the file on disk.
  ASSERT_TRUE(model::MarksEditsPending(
      std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())));
}

}  // namespace kelvoran::cli::testing
