// SPDX-License-Identifier: GPL-3.0-or-later
#include "text/ini_writer.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "text/ini_file.h"
#include "text/unicode.h"

namespace kelvoran::text {
namespace {

constexpr std::string_view kBlanks = " \t\r\n\v\f";
constexpr std::string_view kUtf16Bom = "\xFF\xFE";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Same trimming as the reader, so that what we match is what it sees.
std::string_view Trim(std::string_view s) {
  size_t first = s.find_first_not_of(kBlanks);
  if (first == std::string_view::npos)
    return {};
  size_t last = s.find_last_not_of(kBlanks);
  return s.substr(first, last - first + 1);
}

// Offsets into the whole text. On a last line with no break, content_end equals end.
struct Line {
  size_t start = 0;
  size_t content_end = 0;  // before "\r\n" or "\n"
  size_t end = 0;          // after the line break, if any
  bool has_break() const { return end > content_end; }
};

// Example: "a\r\nb" gives {0,1,3} and {3,4,4}. An empty text gives no lines, and a final "\n" adds
// no empty line after it. The newline > pos guard keeps the look-back for '\r' inside the current
// line.
std::vector<Line> SplitLines(std::string_view text) {
  std::vector<Line> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t newline = text.find('\n', pos);
    Line line;
    line.start = pos;
    if (newline == std::string_view::npos) {
      line.content_end = line.end = text.size();
    } else {
      line.end = newline + 1;
      line.content_end = (newline > pos && text[newline - 1] == '\r') ? newline - 1 : newline;
    }
    lines.push_back(line);
    pos = line.end;
  }
  return lines;
}

// Only the first line break decides. A text with no break, or an empty text, gets "\n".
std::string_view LineBreakOf(std::string_view text) {
  size_t newline = text.find('\n');
  if (newline != std::string_view::npos && newline > 0 && text[newline - 1] == '\r') {
    return "\r\n";
  }
  return "\n";
}

// The section name of a "[...]" line, as the reader takes it.
std::optional<std::string_view> SectionName(std::string_view trimmed) {
  if (trimmed.empty() || trimmed.front() != '[')
    return std::nullopt;
  size_t close = trimmed.find(']');
  return Trim(
      trimmed.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
}

bool HasLineBreakOrNul(std::string_view s) {
  // The explicit length 3 puts the NUL into the set; a plain literal would end before it.
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Each refusal keeps the written line reading back as the same name: ']' would end a section name
// early, '=' would split a key, a leading '[' would turn the line into a header, ';' into a
// comment, and outer blanks would be trimmed away.
FileStatus CheckNames(std::string_view section, std::string_view key, std::string_view value) {
  if (section.empty() || Trim(section) != section || HasLineBreakOrNul(section) ||
      section.find(']') != std::string_view::npos) {
    return FileStatus::Failure("unusable INI section name \"" + std::string(section) + "\"");
  }
  if (key.empty() || Trim(key) != key || HasLineBreakOrNul(key) ||
      key.find('=') != std::string_view::npos || key.front() == '[' || key.front() == ';') {
    return FileStatus::Failure("unusable INI key \"" + std::string(key) + "\"");
  }
  if (HasLineBreakOrNul(value)) {
    return FileStatus::Failure("INI value for \"" + std::string(key) + "\" has a line break");
  }
  return {};
}

// The reader trims a value and drops one pair of enclosing quotes; quoting
// such values keeps them as they are.
std::string EncodeValue(std::string_view value) {
  // Example: " x" is written in double quotes, and the reader trims nothing inside them and
  // unquotes back to " x". 'a' in single quotes gains double quotes and reads back with its single
  // quotes. An empty value is written bare and reads back as empty.
  bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front();
  if (Trim(value) != value || quoted)
    return "\"" + std::string(value) + "\"";
  return std::string(value);
}

struct ParsedLine {
  std::string_view content;                 // without the line break
  std::optional<std::string_view> section;  // set on "[...]" lines
  std::optional<std::string_view> key;      // set on key lines inside a section
  bool blank = false;
};

// Keys are marked only where the reader takes them: after some header, on non-blank lines that do
// not start with ';' and contain '='. Key lines before the first header are never edited.
std::vector<ParsedLine> ParseLines(std::string_view text, const std::vector<Line>& lines) {
  std::vector<ParsedLine> parsed;
  bool in_section = false;
  for (const Line& line : lines) {
    ParsedLine p;
    p.content = text.substr(line.start, line.content_end - line.start);
    std::string_view trimmed = Trim(p.content);
    p.blank = trimmed.empty();
    p.section = SectionName(trimmed);
    if (p.section) {
      in_section = true;
    } else if (in_section && !p.blank && trimmed.front() != ';') {
      size_t eq = p.content.find('=');
      if (eq != std::string_view::npos)
        p.key = Trim(p.content.substr(0, eq));
    }
    parsed.push_back(p);
  }
  return parsed;
}

// The reader consults the first section of a name that holds any key, so the
// edit goes there; without one, into the first section of that name.
std::optional<size_t> TargetSection(const std::vector<ParsedLine>& parsed,
                                    std::string_view section) {
  std::optional<size_t> first_named;
  std::optional<size_t> current;
  for (size_t i = 0; i < parsed.size(); ++i) {
    if (parsed[i].section) {
      current =
          EqualsIgnoreCase(*parsed[i].section, section) ? std::optional<size_t>(i) : std::nullopt;
      if (current && !first_named)
        first_named = current;
    } else if (current && parsed[i].key) {
      return current;
    }
  }
  return first_named;
}

std::string EditText(std::string_view text, std::string_view section, std::string_view key,
                     std::string_view value) {
  const std::string_view line_break = LineBreakOf(text);
  const std::string key_line = std::string(key) + "=" + EncodeValue(value);
  const std::vector<Line> lines = SplitLines(text);
  const std::vector<ParsedLine> parsed = ParseLines(text, lines);

  if (std::optional<size_t> header = TargetSection(parsed, section)) {
    // Starting at the header puts a new key straight after the header of a section that has no
    // lines.
    size_t last_filled = *header;  // last non-blank line of the section
    for (size_t i = *header + 1; i < parsed.size() && !parsed[i].section; ++i) {
      if (parsed[i].blank)
        continue;
      last_filled = i;
      if (!parsed[i].key || !EqualsIgnoreCase(*parsed[i].key, key))
        continue;
      // Keep the key as written and the blanks after "="; replace the rest.
      std::string_view content = parsed[i].content;
      // Example: "Key = old": '=' is at 4 and the first non-blank after it is at 6, so "Key = " is
      // kept and the new value follows. For "Key=" with nothing after it, value_start becomes the
      // line's length and the value is appended.
      size_t value_start = content.find_first_not_of(" \t", content.find('=') + 1);
      if (value_start == std::string_view::npos)
        value_start = content.size();
      // content begins at lines[i].start, so start + value_start is an offset into text.
      std::string out(text.substr(0, lines[i].start + value_start));
      out += EncodeValue(value);
      // Everything from the old line break on is kept, so only the first matching key line changes
      // and later duplicates stay as they are.
      out += text.substr(lines[i].content_end);
      return out;
    }
    // The key goes after the last non-blank line, so blank lines between sections stay below it.
    // If that line ends the file without a break, the break goes before the key and none after it,
    // so the file still ends without one.
    const Line& after = lines[last_filled];
    std::string out(text.substr(0, after.end));
    if (after.has_break()) {
      out += key_line;
      out += line_break;
    } else {
      out += line_break;
      out += key_line;
    }
    out += text.substr(after.end);
    return out;
  }

  std::string out(text);
  // Example: "a=1" gives "a=1", a break, a blank line, "[S]", "k=v" and a final break. A text
  // already ending in a blank line gets no extra separator, and an empty text gets only the header
  // and the key. out.back() is reached only when parsed is non-empty, so the text is never empty
  // there.
  if (!parsed.empty()) {
    if (out.back() != '\n')
      out += line_break;
    if (!parsed.back().blank)
      out += line_break;
  }
  out += "[";
  out += section;
  out += "]";
  out += line_break;
  out += key_line;
  out += line_break;
  return out;
}

}  // namespace

IniEdit SetIniValue(std::string_view file_bytes, std::string_view section, std::string_view key,
                    std::string_view value) {
  IniEdit edit;
  edit.status = CheckNames(section, key, value);
  if (!edit.status)
    return edit;

  // A UTF-16LE file is edited as UTF-8 and converted back, and its byte-order mark is put back in
  // front by hand.
  if (file_bytes.substr(0, 2) == kUtf16Bom) {
    std::span<const uint8_t> units(reinterpret_cast<const uint8_t*>(file_bytes.data()) + 2,
                                   file_bytes.size() - 2);
    std::string text = EditText(Utf16LeBytesToUtf8(units), section, key, value);
    edit.bytes = std::string(kUtf16Bom) + Utf8ToUtf16LeBytes(text);
    return edit;
  }
  // A UTF-8 byte-order mark is cut off before editing, so it is not part of the first line, and
  // put back in front afterwards.
  std::string_view bom = file_bytes.substr(0, 3) == kUtf8Bom ? kUtf8Bom : std::string_view{};
  edit.bytes = std::string(bom) + EditText(file_bytes.substr(bom.size()), section, key, value);
  return edit;
}

FileStatus WriteIniValue(const std::filesystem::path& path, std::string_view section,
                         std::string_view key, std::string_view value) {
  FileBytes current = ReadFileBytes(path);
  // A missing file is edited as empty bytes, giving just the new section. Any other read failure
  // returns before anything is written.
  if (!current.status && !current.missing)
    return current.status;
  IniEdit edit = SetIniValue(current.bytes, section, key, value);
  if (!edit.status)
    return edit.status;
  // No FileLock is taken here.
  return WriteFileAtomically(path, edit.bytes);
}

}  // namespace kelvoran::text
