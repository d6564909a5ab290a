// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the manual pages kelvoran.1 and kelvoranctl.1 from the programs' own
// --help texts, so the two cannot drift apart, and kelvoranctl's bash
// completion with the commands of its help and the names of its key table.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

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

// A --help text taken apart at its blank lines into the manual's sections:
// the "usage:" lines make the synopsis, the option list and the "Exit status:"
// paragraph their own sections, the rest the description.
struct HelpSections {
  std::string synopsis;
  std::string description;
  std::string options;
  std::string exit_status;
};

std::vector<std::string> Paragraphs(std::string_view text) {
  std::vector<std::string> paragraphs;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\n\n", start);
    if (end == std::string_view::npos)
      end = text.size();
    if (end > start)
      paragraphs.emplace_back(text.substr(start, end - start));
    start = end + 2;
  }
  return paragraphs;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// Every line an option: indented and starting with "-" or "/", or a
// continuation indented further.
bool IsOptionList(std::string_view paragraph) {
  return StartsWith(paragraph, "  -") || StartsWith(paragraph, "  /");
}

void Append(std::string& to, std::string_view paragraph) {
  if (!to.empty())
    to += "\n\n";
  to += paragraph;
}

HelpSections SplitHelp(std::string_view help) {
  HelpSections sections;
  for (const std::string& paragraph : Paragraphs(help)) {
    if (StartsWith(paragraph, "usage: ")) {
      // Its first lines are the usage forms ("usage: " or lined up under it).
      size_t at = 0;
      while (at < paragraph.size() &&
             (StartsWith(std::string_view(paragraph).substr(at), "usage: ") ||
              StartsWith(std::string_view(paragraph).substr(at), "       "))) {
        size_t end = paragraph.find('\n', at);
        if (end == std::string::npos)
          end = paragraph.size();
        sections.synopsis += paragraph.substr(at + 7, end - at - 7) + "\n";
        at = end + 1;
      }
      if (at < paragraph.size())
        Append(sections.description, std::string_view(paragraph).substr(at));
    } else if (StartsWith(paragraph, "Global options:\n")) {
      Append(sections.options, std::string_view(paragraph).substr(16));
    } else if (IsOptionList(paragraph)) {
      Append(sections.options, paragraph);
    } else if (StartsWith(paragraph, "Exit status: ")) {
      Append(sections.exit_status, std::string_view(paragraph).substr(13));
    } else {
      Append(sections.description, paragraph);
    }
  }
  return sections;
}

std::string Header(std::string_view name, std::string_view summary) {
  std::string out = ".TH " + std::string(name) +
                    " 1 " KELVORAN_RELEASE_DATE " \"kelvoran " KELVORAN_VERSION
                    "\" \"User Commands\"\n";
  out += ".SH NAME\n" + std::string(name) + " \\- " + RoffLine(summary) + "\n";
  return out;
}

// SYNOPSIS, DESCRIPTION (then `more`), OPTIONS and EXIT STATUS from `help`;
// false when the help lacks one of them, so the build stops.
bool AddHelpSections(std::string& page, std::string_view help, std::string_view more) {
  const HelpSections sections = SplitHelp(help);
  if (sections.synopsis.empty() || sections.options.empty() || sections.exit_status.empty()) {
    std::fprintf(stderr, "mangen: a --help text lacks its usage, options or exit status\n");
    return false;
  }
  page += ".SH SYNOPSIS\n" + Verbatim(sections.synopsis);
  page += ".SH DESCRIPTION\n" + Verbatim(sections.description);
  page += more;
  page += ".SH OPTIONS\n" + Verbatim(sections.options);
  page += ".SH EXIT STATUS\n" + Verbatim(sections.exit_status);
  return true;
}

std::string TrayPage() {
  std::string page = Header("kelvoran", "keyboard settings in the system tray");
  const std::string more =
      ".PP\n"
      "Changes what the keyboard itself stores: the function of every key in three\n"
      "on\\-board profiles, macros, lighting effects and per\\-key colours, the report\n"
      "rate and the active profile. The program lives in the tray; its window shows\n"
      "a picture of the keyboard.\n";
  if (!AddHelpSections(page, kelvoran::app::UsageText("kelvoran"), more))
    return {};
  page +=
      ".SH FILES\n"
      ".TP\n"
      ".I $XDG_DATA_HOME/kelvoran\n"
      "the per\\-user profile and colour\\-set files (earlier versions'\n"
      ".I $XDG_DATA_HOME/Brannox\n"
      "is renamed to it at the next start)\n"
      ".TP\n"
      ".I $XDG_CONFIG_HOME/kelvoran\n"
      "the settings\n"
      ".TP\n"
      ".I $XDG_CONFIG_HOME/autostart/kelvoran.desktop\n"
      "written by the tray menu's \"Start with the desktop session\"\n"
      ".SH SEE ALSO\n"
      ".BR kelvoranctl (1)\n";
  return page;
}

std::string ToolPage() {
  std::string page = Header("kelvoranctl", "configure the keyboard from the command line");
  if (!AddHelpSections(page, kelvoran::cli::ToolHelp(), {}))
    return {};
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
  const std::string tray_page = TrayPage();
  const std::string tool_page = ToolPage();
  if (tray_page.empty() || tool_page.empty())
    return 1;
  const bool ok = Write(folder + "/kelvoran.1", tray_page) &&
                  Write(folder + "/kelvoranctl.1", tool_page) &&
                  Write(folder + "/kelvoranctl.bash", completion);
  return ok ? 0 : 1;
}
