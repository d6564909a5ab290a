// SPDX-License-Identifier: GPL-3.0-or-later
// colour: the per-key colours of the custom effect, kept in the profile's
// selected colour set and sent key by key.
#include <algorithm>
#include <string>
#include <vector>

#include "cli/cli_error.h"
#include "cli/colour_set_files.h"
#include "cli/commands.h"
#include "cli/output.h"
#include "model/colour_map.h"
#include "model/key_buttons.h"
#include "model/key_table.h"

namespace kelvoran::cli {
namespace {

// The lambda holds a reference to `texts`, so the lookup is usable only while that Texts object
// lives. `RunColour` keeps both within one call.
model::TextLookup Lookup(const text::Texts& texts) {
  return [&texts](std::string_view key) { return texts.Text(key); };
}

std::string KeyNumberName(const model::KeyButton& button, const model::TextLookup& lookup) {
  // Fn and the shared G-key number get fixed names; every other button is named through `KeyName`
  // from its key code.
  if (button.key_number == model::kFnKeyNumber) {
    return "Fn";
  }
  if (button.key_number == model::kGKeyNumber) {
    return "G1-G9";  // the nine G keys share one colour
  }
  return model::KeyName(button.key_code, lookup);
}

// The distinct key numbers of the paintable buttons, with a name each.
std::vector<std::pair<int, std::string>> ColourKeys(const model::TextLookup& lookup) {
  std::vector<std::pair<int, std::string>> keys;
  // The first button seen for a key number supplies its name, and later buttons with the same
  // number are skipped. So the nine G keys, which share `kGKeyNumber`, give one entry, "G1-G9".
  for (const auto& button : model::PaintableButtons()) {
    const bool seen = std::any_of(keys.begin(), keys.end(),
                                  [&](const auto& k) { return k.first == button.key_number; });
    if (!seen) {
      keys.emplace_back(button.key_number, KeyNumberName(button, lookup));
    }
  }
  return keys;
}

int KeyNumberOf(std::string_view name, const model::TextLookup& lookup) {
  // "fn" in any letter case is taken before the name lookup, so Fn needs no entry in the key-name
  // table.
  if (Lower(name) == "fn") {
    return model::kFnKeyNumber;
  }
  const auto code = model::FindKeyByName(name, lookup);
  if (code) {
    // The first paintable button with the found code wins. A key that has a name but is not
    // paintable ends in the same UsageError as an unknown name.
    for (const auto& button : model::PaintableButtons()) {
      if (button.key_code == *code) {
        return button.key_number;
      }
    }
  }
  throw UsageError("no key with a colour is called '" + std::string(name) + "'");
}

struct ColourChange {
  std::string key;  // as typed
  int key_number;
  model::Rgb colour{};
};

std::vector<ColourChange> ParseColourChanges(const std::vector<std::string>& words,
                                             const model::TextLookup& lookup) {
  if (words.empty()) {
    throw UsageError("usage: colour set [--profile N] KEY=RRGGBB ...");
  }
  std::vector<ColourChange> changes;
  for (const auto& word : words) {
    // The last '=' splits the word, so a key name may itself contain '='. For example, "==FF0000"
    // gives key "=" and colour "FF0000".
    const size_t equals = word.rfind('=');
    if (equals == std::string::npos) {
      throw UsageError("expected KEY=RRGGBB, not '" + word + "'");
    }
    const std::string_view key = std::string_view(word).substr(0, equals);
    // Every word is parsed before the file or the keyboard is touched. An unknown key in any word
    // therefore stops the whole command as a UsageError.
    changes.push_back({std::string(key), KeyNumberOf(key, lookup),
                       ParseColour(std::string_view(word).substr(equals + 1))});
  }
  return changes;
}

int ProfileOrActive(const std::optional<int>& option, Context& ctx) {
  // Without --profile, the active profile is read from the keyboard, so even `colour show` needs
  // the session's protocol.
  return option ? *option : ReadActiveProfile(ctx.session.Protocol());
}

}  // namespace

void RunColour(const Args& args, Context& ctx) {
  const auto parsed = SplitCommandArgs(args, {"profile"}, {});
  const auto profile_option = ProfileOption(parsed);
  const auto lookup = Lookup(ctx.texts);
  // With no operands, `sub` is empty and falls through to the usage error below, since "" is
  // neither "show" nor "set".
  const std::string sub = parsed.operands.empty() ? "" : parsed.operands[0];
  // `begin() + 1` is used only when there is at least one operand. Otherwise `rest` is the empty
  // range end..end.
  const std::vector<std::string> rest(
      parsed.operands.empty() ? parsed.operands.end() : parsed.operands.begin() + 1,
      parsed.operands.end());
  if (sub == "show") {
    if (!rest.empty()) {
      throw UsageError("colour show takes no keys");
    }
    const int profile = ProfileOrActive(profile_option, ctx);
    const auto keys = ColourKeys(lookup);
    std::vector<int> numbers;
    for (const auto& key : keys) {
      numbers.push_back(key.first);
    }
    const auto selected = ReadSelectedColours(ctx.env, ctx.program_paths, profile, numbers);
    ColourResult result;
    // The file and the keyboard count profiles from 0; the output counts them from 1.
    result.profile = profile + 1;
    result.set = selected.set;
    // Results are paired with names by index, bounded by both sizes. If the file yields fewer keys
    // than were asked for, the extra names are dropped.
    for (size_t i = 0; i < keys.size() && i < selected.keys.size(); ++i) {
      result.keys.push_back({keys[i].second, keys[i].first, selected.keys[i].second});
    }
    ctx.out += FormatColours(result, ctx.globals.json);
    return;
  }
  if (sub != "set") {
    throw UsageError("usage: colour show|set [--profile N] ...");
  }
  // Changes are parsed before the protocol is fetched or the active profile read, so a bad word
  // fails before any keyboard traffic.
  const auto changes = ParseColourChanges(rest, lookup);
  auto& protocol = ctx.session.Protocol();
  const int profile = ProfileOrActive(profile_option, ctx);
  // The file first: a disk that cannot take it stops the command before the
  // keyboard changes, and a failed send leaves a file that has every colour
  // (the panel sends the set again).
  std::vector<PaintedKey> painted;
  for (const auto& change : changes) {
    painted.push_back({change.key_number, change.colour});
  }
  SavePaintedKeys(ctx.env, ctx.program_paths, profile, painted);
  model::ColourMap map;
  std::string sent;
  for (const auto& change : changes) {
    try {
      Check(model::SetKeyColour(protocol, map, profile, static_cast<size_t>(change.key_number),
                                change.colour),
            "sending the colour of " + change.key);
    } catch (const Failure& failure) {
      // The rethrow adds which keys got through. For example, if A and B were sent and C fails,
      // the message ends "the keyboard took only those of A, B".
      throw Failure(std::string(failure.what()) + "; the colour-set file has every new colour; " +
                    (sent.empty() ? "the keyboard took none of them"
                                  : "the keyboard took only those of " + sent));
    }
    // A key joins `sent`, as typed, only after its send has passed `Check`.
    sent += (sent.empty() ? "" : ", ") + change.key;
  }
}

}  // namespace kelvoran::cli
