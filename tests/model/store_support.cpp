// SPDX-License-Identifier: GPL-3.0-or-later
#include "store_support.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>
#include <system_error>

#include "model/key_table.h"
#include "text/settings_store.h"

namespace kelvoran::model::testing {
namespace {

namespace fs = std::filesystem;

// Every text the store shows, named after its key so tests can tell them
// apart; the format message keeps its file name.
constexpr std::string_view kLanguageFile =
    "[TEXT]\n"
    "PROFILE_FORMAT_ERROR=PROFILE_FORMAT_ERROR %s\n"
    "MAIN_PROMPT_INPORT=MAIN_PROMPT_INPORT\n"
    "EXTRA_MACRO_TOO_LONG=EXTRA_MACRO_TOO_LONG\n"
    "EXTRA_PROFILE_SPACE_TIGHT=EXTRA_PROFILE_SPACE_TIGHT\n"
    "PROFILE_SELECT_PROMPT=PROFILE_SELECT_PROMPT\n"
    "KEYBOARD_RESET_APPLY_PROMPT=KEYBOARD_RESET_APPLY_PROMPT\n"
    "PROFILE_SEELCT_PROMPT2=PROFILE_SEELCT_PROMPT2\n"
    "PROFILE_SWITCH_APPLY_FAILED=PROFILE_SWITCH_APPLY_FAILED\n"
    "STORE_RELOAD_FAILED=STORE_RELOAD_FAILED\n"
    "STORE_NOT_READ=STORE_NOT_READ\n"
    "STORE_VERIFY_MATRIX_FAILED=STORE_VERIFY_MATRIX_FAILED %d\n"
    "STORE_VERIFY_MACROS_FAILED=STORE_VERIFY_MACROS_FAILED\n"
    "STORE_MERGE_KEPT_OURS=STORE_MERGE_KEPT_OURS\n"
    "STORE_MERGE_CONFLICT_ASK=STORE_MERGE_CONFLICT_ASK\n"
    "STORE_MERGE_APPLY_CANCELLED=STORE_MERGE_APPLY_CANCELLED\n"
    "STORE_KEYBOARD_CHANGED=STORE_KEYBOARD_CHANGED\n"
    "HISTORY_CLEARED=HISTORY_CLEARED\n"
    "HISTORY_OUT_OF_STEP=HISTORY_OUT_OF_STEP\n"
    "MACRO_NEW_PREFIX=\"Macro \"\n";

// A minimal colour set template, written next to the language file.
constexpr std::string_view kColourTemplate = "[colour set template]\n";

// Every key-table row except 0, plus five mouse button and wheel codes; these are the candidates
// for random key assignments and macro actions.
std::vector<KeyCode> KeyCandidates() {
  std::vector<KeyCode> codes;
  for (uint16_t row = 1; row < kKeyTableRows; ++row)
    codes.push_back(RowToKeyCode(row));
  for (KeyCode mouse :
       {kKeyMouseLeft, kKeyMouseRight, kKeyMouseMiddle, kKeyWheelUp, kKeyWheelDown}) {
    codes.push_back(mouse);
  }
  return codes;
}

// The first row the factory matrix names, with its own key.
uint16_t ProbeRow(const KeyMatrix& default_matrix) {
  // Scans matrix positions in order and returns the first that maps to a row above 0 and below
  // kFirstGKeyRecord. Without such a position no random store can be built, so it throws.
  for (size_t position = 0; position < kMatrixPositions; ++position) {
    KeyCode key = DeviceCodeToKeyCode(MatrixEntry(default_matrix, position));
    std::optional<uint16_t> row = KeyCodeToRow(key);
    if (row && *row > 0 && *row < kFirstGKeyRecord)
      return *row;
  }
  throw std::runtime_error("the factory matrix names no key");
}

// Encodes a profile holding only this record at row, then decodes it back. Only records that come
// back equal are fit for round-trip tests.
bool Survives(const KeyAssignment& record, uint16_t row, const KeyMatrix& default_matrix) {
  ProfileAssignments records{};
  records[row] = record;
  ProfileAssignments back =
      DecodeKeyMatrix(EncodeKeyMatrix(records, default_matrix, {}), default_matrix);
  return back[row] == record;
}

// Rows of the keys the factory matrix places.
std::vector<uint16_t> PlacedRows(const KeyMatrix& default_matrix) {
  // Row 0 is skipped; a row appears once for each position that names its key.
  std::vector<uint16_t> rows;
  for (size_t position = 0; position < kMatrixPositions; ++position) {
    std::optional<uint16_t> row =
        KeyCodeToRow(DeviceCodeToKeyCode(MatrixEntry(default_matrix, position)));
    if (row && *row > 0)
      rows.push_back(*row);
  }
  return rows;
}

template <typename T>
const T& Pick(std::mt19937& random, const std::vector<T>& items) {
  // Picks an index uniformly; items must not be empty.
  return items[std::uniform_int_distribution<size_t>(0, items.size() - 1)(random)];
}

int Below(std::mt19937& random, int bound) {
  // Uniform in 0 to bound − 1; bound must be positive.
  return std::uniform_int_distribution<int>(0, bound - 1)(random);
}

std::u16string RandomText(std::mt19937& random, size_t min_length, size_t max_length) {
  // ASCII letters, digits and path punctuation mixed with two units outside ASCII.
  static const std::u16string kUnits = u"abcdefXYZ 0123456789\\/.:-_\u00e9\u4e2d";
  // The length is uniform from min_length to max_length; for example, 1 to 20 gives 1 +
  // Below(random, 20). The u'a' fill is overwritten below.
  std::u16string text(min_length + static_cast<size_t>(Below(
                                       random, static_cast<int>(max_length - min_length + 1))),
                      u'a');
  for (char16_t& unit : text)
    unit = kUnits[static_cast<size_t>(Below(random, static_cast<int>(kUnits.size())))];
  return text;
}

MacroList RandomMacros(std::mt19937& random, const std::vector<KeyCode>& keys,
                       const RandomStoreOptions& options) {
  MacroList macros;
  // Between 0 and max_macros macros, with ids 1 upward in list order.
  const size_t count = static_cast<size_t>(Below(random, static_cast<int>(options.max_macros + 1)));
  for (size_t i = 0; i < count; ++i) {
    Macro macro;
    macro.SetId(static_cast<uint16_t>(i + 1));
    macro.SetName(RandomText(random, 1, 20));
    // Cycle counts run from 1 to 255, so none is zero.
    macro.SetCycleCount(static_cast<uint8_t>(1 + Below(random, 255)));
    std::vector<MacroAction> actions(
        static_cast<size_t>(Below(random, static_cast<int>(options.max_actions + 1))));
    for (MacroAction& action : actions) {
      // Delays are multiples of 10 from 0 to 40950 ms, and the state is 0 or 1.
      action.delay_ms = 10 * static_cast<uint32_t>(Below(random, 4096));
      action.key = Pick(random, keys);
      action.state = static_cast<uint16_t>(Below(random, 2));
    }
    macro.SetActions(actions);
    macros.push_back(macro);
  }
  return macros;
}

}  // namespace

TempDir::TempDir() {
  // mkdtemp replaces the XXXXXX in the buffer itself, so on success pattern names the new folder;
  // failure throws with errno.
  std::string pattern = (fs::temp_directory_path() / "kelvoran-store-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Owner rights are added back first, so folders a test made unreadable or unwritable can still
  // be removed. Errors land in ignored rather than being thrown from the destructor.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

Bytes ReadBytes(const fs::path& path) {
  // A stream that failed to open yields no characters, so a missing file reads as empty bytes.
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
  // trunc leaves the file exactly these bytes, however long it was before.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Each question is recorded. Queued answers are used in order, and once they run out the answer is
// no.
bool ScriptedPrompt::AskYesNo(const std::string& text) {
  questions.push_back(text);
  if (answers.empty())
    return false;
  bool answer = answers.front();
  answers.pop_front();
  return answer;
}

// Same for three-way questions, answering kCancel when no choice is queued.
Prompter::Choice ScriptedPrompt::AskYesNoCancel(const std::string& text) {
  questions.push_back(text);
  if (choices.empty())
    return Choice::kCancel;
  const Choice choice = choices.front();
  choices.pop_front();
  return choice;
}

ActivateResult ScriptedFrontEnd::Switch(KeyboardOperations& operations, Prompter& prompt,
                                        const text::Texts& texts, int profile,
                                        bool after_keyboard_reset) {
  // Acts as a front end would. The context comes from this object's flags and the call's reset
  // flag.
  SwitchStep step =
      operations.BeginProfileSwitch(profile, {.key_editor_open = key_editor_open,
                                              .unapplied_elsewhere = manager_unapplied,
                                              .after_keyboard_reset = after_keyboard_reset});
  if (step.result == ActivateResult::kChoiceNeeded) {
    // A yes applies first and a no discards; this front end never cancels.
    const bool apply = prompt.AskYesNo(texts.Text(step.text));
    applies += apply ? 1 : 0;
    step = operations.FinishProfileSwitch(
        profile, apply ? SwitchChoice::kApplyFirst : SwitchChoice::kDiscard);
  }
  // Any text the final step carries is shown as information, such as a refusal or a failed apply.
  if (!step.text.empty())
    prompt.Inform(texts.Text(step.text));
  // Only a direct switch is recorded in manager_rows, while every attempted switch counts one
  // display refresh.
  if (step.direct)
    manager_rows.push_back(step.profile);
  if (step.Attempted())
    ++display_refreshes;
  return step.result;
}

KeyboardRig::KeyboardRig(sim::KeyboardOptions options)
    : backend(std::make_shared<sim::SimulatedKeyboard>(options)) {
  // The vendor interface must open for both reading and writing, or the rig throws before any test
  // runs.
  if (!vendor.OpenHidInterface(backend.PathOf(sim::SimInterface::kVendor),
                               {.read = true, .write = true})) {
    throw std::runtime_error("cannot open the simulated vendor interface");
  }
  protocol.SetConnected(true);
}

std::vector<Bytes> KeyboardRig::Requests() const {
  std::vector<Bytes> requests;
  // Only reports sent to the device on the vendor interface count as requests; answers and other
  // interfaces are left out.
  for (const sim::ReportLogEntry& entry : backend.Log()) {
    if (entry.interface == sim::SimInterface::kVendor && entry.to_device)
      requests.push_back(entry.bytes);
  }
  return requests;
}

std::vector<Bytes> RequestsOf(const std::vector<Bytes>& requests, uint8_t command) {
  std::vector<Bytes> selected;
  for (const Bytes& request : requests) {
    // Keeps the requests whose command matches, in their original order.
    if (CommandOf(request) == command)
      selected.push_back(request);
  }
  return selected;
}

StoreFolders::StoreFolders()
    : paths(text::BuildProgramPaths(temp.path() / "program", "kelvoran")),
      texts(temp.path() / "program", text::SettingsStore(), 0x0409) {
  // The skin folder is created with any missing parents before the language file and colour
  // template are written.
  fs::create_directories(paths.skin_folder);
  std::ofstream(paths.program_folder / "Lang0409.ini") << kLanguageFile;
  std::ofstream(paths.ColourSetTemplate()) << kColourTemplate;
  // The user folder and its settings and colour-set paths are moved under the temporary folder's
  // data subfolder; the folder itself is not created here.
  paths.user_folder = temp.path() / "data" / text::kUserFolderName;
  paths.user_settings_file = paths.user_folder / "wskb.ini";
  paths.user_colour_set_prefix = paths.user_folder / text::kColourSetPrefix;
}

StoreRig::StoreRig(sim::KeyboardOptions options)
    : rig(options), store(access, folders.paths, folders.texts, prompt) {
  // Keyboard facts are read once and failure throws. The log and stats are then cleared, so each
  // test sees only its own traffic.
  if (access.ReadKeyboardFacts() != device::CommandResult::kSuccess)
    throw std::runtime_error("cannot read the simulated keyboard's facts");
  store.SetObserver(&observer);
  rig.backend.ClearLog();
  keyboard().ResetStats();
}

ProfileAssignments KeyboardRecords(StoreRig& rig, int profile) {
  // profile must be 0, 1 or 2 to pick one of the three matrix areas.
  constexpr sim::Area kAreas[] = {sim::Area::kMatrix1, sim::Area::kMatrix2, sim::Area::kMatrix3};
  const Bytes bytes = rig.keyboard().AreaBytes(kAreas[profile]);
  KeyMatrix matrix{};
  // Only the first matrix.size() bytes of the area are decoded, against the access object's
  // default matrix.
  std::copy_n(bytes.begin(), matrix.size(), matrix.begin());
  return DecodeKeyMatrix(matrix, rig.access.DefaultMatrix());
}

void StoreRig::ReadKeyboard() {
  // After reloading from the keyboard, the log, stats, informs and observer are reset so the read
  // itself does not show in a test's checks.
  if (!store.ReloadFromDevice(false))
    throw std::runtime_error("cannot read the simulated keyboard's store");
  rig.backend.ClearLog();
  keyboard().ResetStats();
  prompt.informs.clear();
  observer = RecordingObserver();
}

// In this language file every text is its own key, so a key's text is the key.
std::string TextOf(std::string_view key) {
  return std::string(key);
}

// Matches the language file's "PROFILE_FORMAT_ERROR %s", with the path in place of %s.
std::string FormatErrorText(const fs::path& path) {
  return "PROFILE_FORMAT_ERROR " + path.string();
}

std::string EnglishText(std::string_view key) {
  static const std::map<std::string, std::string, std::less<>> kTexts = {
      {"IDS_KEYBOARD_ESC", "Esc"},
      {"IDS_KEYBOARD_LCTRL", "Left Ctrl"},
      {"IDS_KEYBOARD_CAPS", "Caps Lock"},
      {"MEDIA_MUTE_8", "Mute"},
      {"CHANGES_MACRO_ADDED", "Macro %s: added"},
      {"CHANGES_MACRO_CHANGED", "Macro %s: changed"},
      {"CHANGES_MACRO_REMOVED", "Macro %s: removed"},
      {"CHANGES_WRITES", "Apply writes %u reports (%u bytes) to the keyboard."},
      {"CHANGES_MORE", "...and %u more"},
      {"CHANGES_NONE", "Nothing to apply."},
  };
  auto found = kTexts.find(key);
  // Keys outside this short table give kMissingText.
  return found != kTexts.end() ? found->second : std::string(kMissingText);
}

Macro MakeMacro(uint16_t id, std::u16string_view name, size_t action_count, uint8_t cycles) {
  Macro macro;
  macro.SetId(id);
  macro.SetName(name);
  macro.SetCycleCount(cycles);
  std::vector<MacroAction> actions(action_count);
  for (size_t i = 0; i < action_count; ++i) {
    // Keys cycle through ten codes from 0x1E; for example, action 11 uses 0x1F.
    actions[i].key = static_cast<KeyCode>(0x1E + i % 10);  // A, S, D ...
    // Even actions press and odd ones release. Delays step 0, 10, ..., 60 ms and repeat, so action
    // 8 waits 10 ms.
    actions[i].state = i % 2 ? MacroAction::kRelease : MacroAction::kPress;
    actions[i].delay_ms = static_cast<uint32_t>(10 * (i % 7));
  }
  macro.SetActions(actions);
  return macro;
}

StoreData RandomStore(std::mt19937& random, const KeyMatrix& default_matrix,
                      const RandomStoreOptions& options) {
  const uint16_t probe = ProbeRow(default_matrix);
  std::vector<KeyCode> keys;
  for (KeyCode key : KeyCandidates()) {
    // A key is kept only if it differs from the probe row's own key and survives an encode and
    // decode at that row. Media indexes are filtered the same way below.
    if (key != RowToKeyCode(probe) &&
        Survives({AssignmentType::kKey, 0, key}, probe, default_matrix))
      keys.push_back(key);
  }
  std::vector<uint32_t> media;
  for (uint32_t index = 0; index < kMediaKeyCount; ++index) {
    if (Survives({AssignmentType::kMedia, 0, index}, probe, default_matrix))
      media.push_back(index);
  }

  StoreData data = EmptyStore();
  data.macros = RandomMacros(random, keys, options);
  const std::vector<uint16_t> rows = PlacedRows(default_matrix);
  for (int profile = 0; profile < kStoreProfileCount; ++profile) {
    ProfileAssignments& records = data.profiles[static_cast<size_t>(profile)];
    // G key ids are set on each profile before its rows are drawn.
    SetGKeyIds(records);
    for (uint16_t row : rows) {
      KeyAssignment& record = records[row];
      // Ten equal outcomes per placed row. 0 disables; 1 and 2 assign a key, unless it is the
      // row's own key. 3 plays a random macro with its cycle count, 4 stops macros and 5 picks
      // media. 6 gives a function byte from 0 to 255, 7 a program or text when enabled, and 8 and
      // 9 leave the row alone.
      switch (Below(random, 10)) {
        case 0:
          // Only the type changes here, so the record keeps its previous parameter and value.
          record.type = AssignmentType::kDisabled;
          break;
        case 1:
        case 2: {
          KeyCode key = Pick(random, keys);
          if (key != RowToKeyCode(row))
            record = {AssignmentType::kKey, record.parameter, key};
          break;
        }
        case 3:
          if (!data.macros.empty()) {
            const Macro& macro = Pick(random, data.macros);
            record = {AssignmentType::kPlayMacro, macro.CycleCount(), macro.Id()};
          }
          break;
        case 4:
          record.type = AssignmentType::kStopMacro;
          break;
        case 5:
          record = {AssignmentType::kMedia, record.parameter, Pick(random, media)};
          break;
        case 6:
          record = {AssignmentType::kFunction, record.parameter,
                    static_cast<uint32_t>(Below(random, 256))};
          break;
        case 7:
          if (options.with_texts) {
            record.type =
                Below(random, 2) ? AssignmentType::kLaunchProgram : AssignmentType::kTextBlock;
            // The text is stored under the record's global index and may be empty.
            data.strings[GlobalRecordIndex(profile, row)] = RandomText(random, 0, 40);
          }
          break;
        default:
          break;  // most keys keep their factory function
      }
    }
  }
  return data;
}

ProfileAssignments ExpectedAfterKeyboard(const ProfileAssignments& records) {
  // Shapes records as the keyboard gives them back. Parameters are zeroed, a launch-program record
  // becomes a default record, a text block becomes disabled, and disabled or stop-macro records
  // lose their value.
  ProfileAssignments expected = records;
  for (KeyAssignment& record : expected) {
    record.parameter = 0;
    if (record.type == AssignmentType::kLaunchProgram)
      record = {};
    else if (record.type == AssignmentType::kTextBlock)
      record = {AssignmentType::kDisabled, 0, 0};
    else if (record.type == AssignmentType::kDisabled || record.type == AssignmentType::kStopMacro)
      record.value = 0;
  }
  // G key ids are set after the parameters are zeroed; in the other order the loop would wipe
  // them.
  SetGKeyIds(expected);
  return expected;
}

}  // namespace kelvoran::model::testing
