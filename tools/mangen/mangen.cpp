// Writes the manual pages kelvoran.1 and kelvoranctl.1 from the programs' own
// --help texts, so the two cannot drift apart, and kelvoranctl's bash
// completion with the commands of its help and the names of its key table.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "cli/help.h"
#include "model/assignment_text.h"
#include "model/key_table.h"

namespace {

// A text line as roff shows it literally inside .nf: backslashes and minus
// signs escaped, a leading control character defused.
std::string RoffLine(std::string_view line) {
  std::string out;
  if (!line.empty() && (line.front() == '.' || line.front() == '\''))
    out = "\\&";
  for (char c : line) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  return out;
}

// `text` as a preformatted block.
std::string Verbatim(std::string_view text) {
  std::string out = ".nf\n";
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos)
      end = text.size();
    const std::string_view line = text.substr(start, end - start);
    out += line.empty() ? ".sp" : RoffLine(line);
    out += '\n';
    start = end + 1;
  }
  return out + ".fi\n";
}

std::string Header(std::string_view name, std::string_view summary) {
  std::string out =
      ".TH " + std::string(name) + " 1 \"\" \"kelvoran " KELVORAN_VERSION "\" \"User Commands\"\n";
  out += ".SH NAME\n" + std::string(name) + " \\- " + RoffLine(summary) + "\n";
  return out;
}

std::string TrayPage() {
  std::string page = Header("kelvoran", "keyboard settings in the system tray");
  page += ".SH SYNOPSIS\n";
  page += Verbatim(kelvoran::app::UsageText("kelvoran"));
  page +=
      ".SH DESCRIPTION\n"
      "Changes what the keyboard itself stores: the function of every key in three\n"
      "on\\-board profiles, macros, lighting effects and per\\-key colours, the report\n"
      "rate and the active profile. The program lives in the tray; its window shows\n"
      "a picture of the keyboard.\n"
      ".SH FILES\n"
      ".TP\n"
      ".I $XDG_DATA_HOME/Brannox\n"
      "the per\\-user profile and colour\\-set files\n"
      ".TP\n"
      ".I $XDG_CONFIG_HOME/autostart/kelvoran.desktop\n"
      "written by the tray menu's \"Start with the desktop session\"\n"
      ".SH SEE ALSO\n"
      ".BR kelvoranctl (1)\n";
  return page;
}

std::string ToolPage() {
  std::string page = Header("kelvoranctl", "configure the keyboard from the command line");
  page += ".SH SYNOPSIS\n";
  page += Verbatim(kelvoran::cli::ToolHelp());
  page += ".SH COMMANDS\n";
  for (std::string_view topic : kelvoran::cli::HelpTopics()) {
    page += ".SS " + RoffLine(topic) + "\n";
    page += Verbatim(kelvoran::cli::CommandHelp(topic));
  }
  page += ".SH SEE ALSO\n.BR kelvoran (1)\n";
  return page;
}

// Every key name a key can be given by: the short names the tool takes back.
std::string KeyWords() {
  using namespace kelvoran::model;
  std::string words;
  auto add = [&words](KeyCode code) {
    if (!IsAssignableKey(code))
      return;
    const std::string token = KeyToken(code);
    if (token.starts_with("0x"))
      return;
    words += (words.empty() ? "" : " ") + token;
  };
  for (uint16_t row = 0; row < kKeyTableRows; ++row) {
    if (!KeyTable()[row].IsEmpty())
      add(RowToKeyCode(row));
  }
  for (int g = 0; g < kGKeyCount; ++g)
    add(static_cast<KeyCode>(kKeyFirstGKey + g));
  return words;
}

std::string CommandWords() {
  std::string words;
  for (std::string_view topic : kelvoran::cli::HelpTopics())
    words += (words.empty() ? "" : " ") + std::string(topic);
  return words;
}

void Replace(std::string& text, std::string_view placeholder, const std::string& value) {
  for (size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size()))
    text.replace(at, placeholder.size(), value);
}

bool Read(const std::string& path, std::string& text) {
  std::ifstream file(path, std::ios::binary);
  text.assign(std::istreambuf_iterator<char>(file), {});
  if (!file && !file.eof()) {
    std::fprintf(stderr, "mangen: cannot read %s\n", path.c_str());
    return false;
  }
  return !text.empty();
}

bool Write(const std::string& path, const std::string& text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << text;
  file.close();
  if (!file) {
    std::fprintf(stderr, "mangen: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mangen OUTPUT_FOLDER COMPLETION_TEMPLATE\n");
    return 2;
  }
  const std::string folder = argv[1];
  std::string completion;
  if (!Read(argv[2], completion))
    return 1;
  Replace(completion, "@KEYS@", KeyWords());
  Replace(completion, "@COMMANDS@", CommandWords());
  const bool ok = Write(folder + "/kelvoran.1", TrayPage()) &&
                  Write(folder + "/kelvoranctl.1", ToolPage()) &&
                  Write(folder + "/kelvoranctl.bash", completion);
  return ok ? 0 : 1;
}
