// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/keyboard_mirror.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/byte_order.h"
#include "model/keyboard_operations.h"
#include "model/profile_params.h"
#include "text/unicode.h"

namespace kelvoran::model {
namespace {

using device::CommandResult;

constexpr int kFirstProfile = 0;

bool IsKeyboardProfile(int profile) {
  return profile >= kFirstProfile && profile < kProfileCount;
}

std::string Describe(std::string_view what, CommandResult result) {
  if (result == CommandResult::kDeviceBusy) {
    return std::string(what) + " failed: another program is using the keyboard";
  }
  return std::string(what) + " failed (" + std::to_string(static_cast<int>(result)) + ")";
}

using WrittenMatrices = std::vector<std::pair<int, KeyMatrix>>;

// Reads back the macro area (when `area` is given) and each matrix written; a
// read that fails fails, a difference fills `mismatch`.
StoreStatus VerifyWritten(device::CommandProtocol& protocol, const MacroArea* area,
                          const WrittenMatrices& matrices, std::optional<WriteMismatch>& mismatch) {
  auto check = [&](const ReadBack& back, const std::string& what) {
    if (back.result != CommandResult::kSuccess)
      return StoreStatus::Failure(Describe("reading back " + what, back.result));
    mismatch = back.mismatch;
    return mismatch
               ? StoreStatus::Failure(std::string(kNotKeptReason) + DescribeMismatch(*mismatch))
               : StoreStatus();
  };
  if (area) {
    if (StoreStatus checked = check(ReadBackMacroArea(protocol, *area), "the macro area"); !checked)
      return checked;
  }
  for (const auto& [profile, matrix] : matrices) {
    const std::string what = "the key matrix of profile " + std::to_string(profile + 1);
    if (StoreStatus checked = check(ReadBackKeyMatrix(protocol, profile, matrix), what); !checked)
      return checked;
  }
  return {};
}

}  // namespace

KeyboardMirror::KeyboardMirror(KeyboardAccess& keyboard, WorkingStore& working)
    : keyboard_(keyboard), working_(working) {}

struct KeyboardMirror::Transfer {
  MacroArea area;
  bool sends_area = true;  // false: the keyboard holds this area already
  bool names_dropped = false;
  WrittenMatrices matrices;  // to send
  WrittenMatrices known;     // left out: the keyboard holds them already
  // The store's edit count when it was copied for sending.
  uint64_t generation = 0;
  // The write count the left-out areas were true at; nullopt when none
  // were left out.
  std::optional<uint64_t> known_count;
  // The lock file's write count once the transfer was sent and checked.
  std::optional<uint64_t> count_after;
  // Once sent, checked or not: the count the keyboard's copy is true at.
  std::optional<uint64_t> sent_count;
  // What a merge needs, copied before the frame: the keyboard's copy, the
  // count it was true at, and the store as sent.
  std::optional<StoreData> base;
  std::optional<uint64_t> base_count;
  StoreData ours;
  // Set when another program had written: the merge sent, and the keyboard's
  // areas as read before it.
  std::optional<StoreMerge> merge;
  std::optional<KeyboardBytes> read_bytes;
  // The user's answer about conflicts, once asked; with none yet and a front
  // end that asks, a transfer that finds conflicts sends nothing and keeps
  // what the keyboard holds (theirs) to show them.
  std::optional<ConflictWinner> winner;
  std::optional<StoreData> theirs;
  bool AwaitsAnswer() const { return theirs.has_value(); }

  bool LeftOut() const { return !sends_area || !known.empty(); }
  // Another program may have written: nothing is known to be there.
  void SendEverything() {
    sends_area = true;
    std::move(known.begin(), known.end(), std::back_inserter(matrices));
    known.clear();
    known_count.reset();
  }
};

int KeyboardMirror::GetCurrentProfile() {
  if (int known = KnownCurrentProfile(); known >= 0)
    return known;
  const ActiveProfileRead read = ReadActiveProfile(keyboard_.Protocol());
  if (read.profile >= 0)
    keyboard_.SetCachedProfile(read.profile);
  return read.profile;
}

int KeyboardMirror::ReadCurrentProfile() {
  const ActiveProfileRead read = ReadActiveProfile(keyboard_.Protocol());
  if (read.profile >= 0)
    keyboard_.SetCachedProfile(read.profile);
  return read.profile;
}

int KeyboardMirror::KnownCurrentProfile() const {
  const int cached = keyboard_.CachedProfile();
  return IsKeyboardProfile(cached) ? cached : -1;
}

std::optional<StoreData> KeyboardMirror::KeyboardCopy() const {
  std::lock_guard lock(mirror_mutex_);
  return keyboard_copy_;
}

ActiveProfileSwitch SwitchActiveProfile(KeyboardAccess& keyboard, int profile) {
  ActiveProfileSwitch result;
  if (!IsKeyboardProfile(profile)) {
    result.read = CommandResult::kBadProfile;
    return result;
  }
  device::CommandProtocol& protocol = keyboard.Protocol();
  // Read, change, write back: no other program's write may come between.
  const device::TransferFrame frame = protocol.BeginFrame();
  if (frame.Result() == CommandResult::kDeviceBusy) {
    result.read = frame.Result();
    return result;
  }
  DeviceInfo info;
  result.read = protocol.ReadDeviceInfo(info.bytes);
  if (result.read != CommandResult::kSuccess)
    return result;
  info.SetCurrentProfile(static_cast<uint8_t>(profile));
  result.write = protocol.WriteDeviceInfo(info.bytes);
  keyboard.SetCachedProfile(result.write == CommandResult::kSuccess ? profile : -1);
  return result;
}

bool KeyboardMirror::SetCurrentProfile(int profile) {
  return SwitchActiveProfile(keyboard_, profile).ok();
}

StoreStatus KeyboardMirror::PrepareTransfer(bool all_profiles, Transfer& transfer) {
  if (!KeyboardStateKnown()) {
    working_.Prompt().Inform(working_.Text("STORE_NOT_READ"));
    return StoreStatus::Failure(
        "the keyboard's key assignments and macros were never read, so writing this store "
        "would erase them");
  }
  MacroAreaPlan plan = MacroAreaPlan::kTooLong;
  {
    auto store_lock = working_.LockStore();
    std::lock_guard mirror_lock(mirror_mutex_);
    transfer.generation = working_.Generation();
    working_.Read([&](const StoreData& data) { snapshot_ = data; });
    if (keyboard_copy_ && copy_write_count_) {
      transfer.base = keyboard_copy_;
      transfer.base_count = copy_write_count_;
      transfer.ours = snapshot_;
    }
    // The copy keeps the text records' offsets what a file saved now would
    // hold; the store itself is left as it is.
    SetFileLayout(snapshot_);
    plan = PlanMacroArea(snapshot_.macros, keyboard_.MacroCapacity());
    if (plan != MacroAreaPlan::kTooLong) {
      std::optional<MacroArea> area =
          EncodeMacroArea(snapshot_.macros, plan == MacroAreaPlan::kWithNames);
      if (area)
        transfer.area = std::move(*area);
      else
        plan = MacroAreaPlan::kTooLong;
    }
  }
  if (plan == MacroAreaPlan::kTooLong) {
    working_.Prompt().Inform(working_.Text("EXTRA_MACRO_TOO_LONG"));
    return StoreStatus::Failure("the macros do not fit the keyboard's macro area");
  }
  transfer.names_dropped = plan == MacroAreaPlan::kWithoutNames;

  std::vector<int> profiles;
  if (all_profiles || all_profiles_request_.load()) {
    profiles = {0, 1, 2};
  } else if (int current = GetCurrentProfile(); current >= 0) {
    profiles = {current};
  } else {
    // Which matrix to write is unknown: write none.
    return StoreStatus::Failure("the keyboard's active profile cannot be read");
  }

  const KeyMatrix default_matrix = keyboard_.DefaultMatrix();
  std::lock_guard snapshot_lock(mirror_mutex_);
  for (int profile : profiles) {
    transfer.matrices.emplace_back(
        profile, EncodeKeyMatrix(snapshot_.profiles[static_cast<size_t>(profile)], default_matrix,
                                 snapshot_.macros));
  }
  return {};
}

void KeyboardMirror::DropKnownAreas(Transfer& transfer) {
  std::lock_guard snapshot_lock(mirror_mutex_);
  if (!keyboard_bytes_ || !keyboard_bytes_->write_count)
    return;
  transfer.known_count = keyboard_bytes_->write_count;
  transfer.sends_area = transfer.area != keyboard_bytes_->area;
  auto held = std::stable_partition(
      transfer.matrices.begin(), transfer.matrices.end(),
      [&](const std::pair<int, KeyMatrix>& written) {
        return keyboard_bytes_->matrices[static_cast<size_t>(written.first)] != written.second;
      });
  std::move(held, transfer.matrices.end(), std::back_inserter(transfer.known));
  transfer.matrices.erase(held, transfer.matrices.end());
  if (!transfer.LeftOut())
    transfer.known_count.reset();
}

void KeyboardMirror::TakeKnownAreas(const Transfer& transfer) {
  std::lock_guard snapshot_lock(mirror_mutex_);
  // Only a verified write tells what the keyboard holds, and only while the
  // write counter tells whether another program wrote after it.
  if (!VerifiesWrites() || !transfer.count_after) {
    keyboard_bytes_.reset();
    return;
  }
  // Without trusted bytes before, what is known now is what went (and what
  // a merge read).
  if (transfer.read_bytes)
    keyboard_bytes_ = transfer.read_bytes;
  else if (!transfer.known_count || !keyboard_bytes_)
    keyboard_bytes_.emplace();
  if (transfer.sends_area)
    keyboard_bytes_->area = transfer.area;
  for (const auto& [profile, matrix] : transfer.matrices)
    keyboard_bytes_->matrices[static_cast<size_t>(profile)] = matrix;
  keyboard_bytes_->write_count = transfer.count_after;
}

void KeyboardMirror::ResetCopiedProfiles() {
  std::lock_guard mirror_lock(mirror_mutex_);
  if (!keyboard_copy_)
    return;
  for (int profile = 0; profile < device::kProfileCount; ++profile)
    model::ResetProfileAssignments(keyboard_copy_->profiles[static_cast<size_t>(profile)]);
}

void KeyboardMirror::ForgetKeyboardBytes() {
  std::lock_guard snapshot_lock(mirror_mutex_);
  keyboard_bytes_.reset();
  // Our own write around the store moved the count too: merging would take
  // what it left (half of a failed write, say) for another program's change.
  copy_write_count_.reset();
}

StoreStatus KeyboardMirror::WriteNotKept(const WriteMismatch& mismatch) {
  ForgetKeyboardBytes();
  if (mismatch.profile == WriteMismatch::kMacroArea) {
    working_.Prompt().Inform(working_.Text("STORE_VERIFY_MACROS_FAILED"));
  } else {
    working_.Prompt().Inform(working_.Texts().FormatNumber(
        "STORE_VERIFY_MATRIX_FAILED", static_cast<uint32_t>(mismatch.profile + 1),
        working_.Texts().CurrentLanguageSlot()));
  }
  return StoreStatus::Failure(std::string(kNotKeptReason) + DescribeMismatch(mismatch));
}

StoreStatus KeyboardMirror::SendTransfer(Transfer& transfer,
                                         std::optional<WriteMismatch>& mismatch) {
  device::CommandProtocol& protocol = keyboard_.Protocol();
  // One frame from begin to end: no other program's transfer comes between.
  const device::TransferFrame frame = protocol.BeginFrame();
  if (frame.Result() == CommandResult::kDeviceBusy)
    return StoreStatus::Failure(Describe("the begin command", frame.Result()));
  // Checked under the lock: no other program can write from here to the end.
  const std::optional<uint64_t> count = protocol.FrameWriteCount();
  if (transfer.base && count != transfer.base_count) {
    if (StoreStatus merged = MergeTheirs(transfer); !merged)
      return merged;
    if (transfer.AwaitsAnswer())
      return {};  // asked outside the frame: nobody waits for the lock meanwhile
  } else if (transfer.LeftOut() && count != transfer.known_count) {
    transfer.SendEverything();
  }
  if (!transfer.sends_area && transfer.matrices.empty()) {
    transfer.count_after = protocol.FrameWriteCount();
    transfer.sent_count = transfer.count_after;
    return {};
  }
  if (CommandResult begin = protocol.BeginWrite(); begin != CommandResult::kSuccess)
    return StoreStatus::Failure(Describe("the begin command", begin));

  StoreStatus status;
  if (transfer.sends_area) {
    if (CommandResult area = protocol.WriteMacroArea(transfer.area);
        area != CommandResult::kSuccess) {
      status = StoreStatus::Failure(Describe("writing the macro area", area));
    }
  }
  for (const auto& [profile, matrix] : transfer.matrices) {
    if (!status)
      break;
    if (CommandResult written = protocol.WriteKeyMatrix(profile, matrix);
        written != CommandResult::kSuccess) {
      status = StoreStatus::Failure(
          Describe("writing the key matrix of profile " + std::to_string(profile + 1), written));
    }
  }
  // The frame is closed whatever happened inside it.
  if (CommandResult end = protocol.EndWrite(); end != CommandResult::kSuccess && status)
    status = StoreStatus::Failure(Describe("the end command", end));
  if (status)
    transfer.sent_count = protocol.FrameWriteCount();
  if (!status || !VerifiesWrites())
    return status;
  // Still inside the frame: what is read back is what this transfer left.
  status = VerifyWritten(protocol, transfer.sends_area ? &transfer.area : nullptr,
                         transfer.matrices, mismatch);
  if (status)
    transfer.count_after = protocol.FrameWriteCount();
  return status;
}

StoreStatus KeyboardMirror::MergeTheirs(Transfer& transfer) {
  StoreData theirs;
  KeyboardBytes bytes;
  if (StoreStatus read = ReadDeviceData(theirs, &bytes); !read)
    return read;
  StoreMerge merge = MergeStores(*transfer.base, transfer.ours, theirs,
                                 transfer.winner.value_or(ConflictWinner::kOurs));
  if (!merge.conflicts.empty() && asks_on_conflict_.load() && !transfer.winner) {
    transfer.merge = std::move(merge);
    transfer.theirs = std::move(theirs);
    return {};
  }
  StoreData& merged = merge.merged;
  SetFileLayout(merged);
  const MacroAreaPlan plan = PlanMacroArea(merged.macros, keyboard_.MacroCapacity());
  std::optional<MacroArea> area;
  if (plan != MacroAreaPlan::kTooLong)
    area = EncodeMacroArea(merged.macros, plan == MacroAreaPlan::kWithNames);
  if (!area) {
    return StoreStatus::Failure(
        "the macros of this program and another program's together do not fit the keyboard's "
        "macro area");
  }
  transfer.names_dropped = plan == MacroAreaPlan::kWithoutNames;
  transfer.area = std::move(*area);
  transfer.sends_area = transfer.area != bytes.area;

  // The same profiles as before, each sent only when the keyboard lacks it.
  WrittenMatrices profiles = std::move(transfer.matrices);
  std::move(transfer.known.begin(), transfer.known.end(), std::back_inserter(profiles));
  transfer.matrices.clear();
  transfer.known.clear();
  const KeyMatrix default_matrix = keyboard_.DefaultMatrix();
  for (const auto& written : profiles) {
    const auto index = static_cast<size_t>(written.first);
    KeyMatrix matrix = EncodeKeyMatrix(merged.profiles[index], default_matrix, merged.macros);
    const bool held = bytes.matrices[index] == matrix;
    (held ? transfer.known : transfer.matrices).emplace_back(written.first, std::move(matrix));
  }
  transfer.known_count = bytes.write_count;
  transfer.read_bytes = std::move(bytes);
  transfer.merge = std::move(merge);
  return {};
}

void KeyboardMirror::TakeMerge(const Transfer& transfer) {
  const StoreMerge& merge = *transfer.merge;
  {
    auto store_lock = working_.LockStore();
    if (working_.Generation() == transfer.generation) {
      working_.Replace([&](StoreData& data) { data = merge.merged; });
      working_.TransferTaken(working_.Generation());
      // The file held ours alone; a file that cannot be written now is
      // written whole by the next save.
      (void)working_.WriteWorkingFile(false);
    } else {
      // Edited while it was sent: the new edits stay on top of the merge.
      working_.Replace(
          [&](StoreData& data) { data = MergeStores(transfer.ours, data, merge.merged).merged; });
    }
  }
  if (!merge.conflicts.empty() && !transfer.winner)
    working_.Prompt().Inform(working_.Text("STORE_MERGE_KEPT_OURS"));
}

namespace {

// "Profile 1, Caps Lock: Left Ctrl / Esc" (ours / theirs), "Macro Copy".
std::string ConflictLine(const MergeConflict& conflict, const StoreData& ours,
                         const StoreData& theirs, const TextLookup& lookup) {
  if (conflict.kind == MergeConflict::Kind::kMacro)
    return lookup("MACRO_SETTING") + " " +
           text::EscapeControlCharacters(text::Utf16ToUtf8(conflict.macro));
  const auto side = [&](const StoreData& data) {
    return AssignmentTargetName(
        data.profiles[static_cast<size_t>(conflict.profile)][conflict.record],
        MacroLabels(data.macros), lookup);
  };
  return lookup("PROFILE_" + std::to_string(conflict.profile + 1)) + ", " +
         KeyDisplayName(RowToKeyCode(conflict.record), lookup) + ": " + side(ours) + " / " +
         side(theirs);
}

}  // namespace

std::optional<ConflictWinner> KeyboardMirror::AskWhoKeepsConflicts(const Transfer& transfer) {
  // A long list would not fit a message box: the first lines say enough.
  constexpr size_t kShownLines = 8;
  const TextLookup lookup = [this](std::string_view key) { return working_.Text(key); };
  const std::vector<MergeConflict>& conflicts = transfer.merge->conflicts;
  std::string question = working_.Text("STORE_MERGE_CONFLICT_ASK") + "\n";
  for (size_t i = 0; i < conflicts.size() && i < kShownLines; ++i)
    question += "\n" + ConflictLine(conflicts[i], transfer.ours, *transfer.theirs, lookup);
  if (conflicts.size() > kShownLines)
    question += "\n…";
  switch (working_.Prompt().AskYesNoCancel(question)) {
    case Prompter::Choice::kYes:
      return ConflictWinner::kOurs;
    case Prompter::Choice::kNo:
      return ConflictWinner::kTheirs;
    case Prompter::Choice::kCancel:
      break;
  }
  working_.Prompt().Inform(working_.Text("STORE_MERGE_APPLY_CANCELLED"));
  return std::nullopt;
}

StoreStatus KeyboardMirror::WriteAll(bool all_profiles) {
  Transfer transfer;
  std::optional<WriteMismatch> mismatch;
  StoreStatus sent;
  // A second pass only after another program's write met ours with
  // conflicts: asked once, it merges with the answer, whatever the keyboard
  // holds by then.
  for (std::optional<ConflictWinner> winner;;) {
    transfer = Transfer{};
    transfer.winner = winner;
    if (StoreStatus prepared = PrepareTransfer(all_profiles, transfer); !prepared)
      return prepared;
    DropKnownAreas(transfer);
    sent = SendTransfer(transfer, mismatch);
    if (!sent || !transfer.AwaitsAnswer() || winner)
      break;
    // Nothing was sent.
    winner = AskWhoKeepsConflicts(transfer);
    if (!winner)
      return StoreStatus::Failure("not applied: the changes of another program were not merged");
  }
  if (mismatch)
    return WriteNotKept(*mismatch);
  if (!sent) {
    // Part of it may have arrived: what the keyboard holds is unknown now.
    ForgetKeyboardBytes();
    return sent;
  }
  TakeKnownAreas(transfer);
  {
    std::lock_guard snapshot_lock(mirror_mutex_);
    keyboard_copy_ = transfer.merge ? transfer.merge->merged : snapshot_;
    copy_write_count_ = transfer.sent_count;
  }
  all_profiles_request_.store(false);
  if (transfer.merge)
    TakeMerge(transfer);
  else
    working_.TransferTaken(transfer.generation);
  if (transfer.names_dropped)
    working_.Prompt().Inform(working_.Text("EXTRA_PROFILE_SPACE_TIGHT"));
  return sent;
}

StoreStatus KeyboardMirror::ReadDeviceData(StoreData& data, KeyboardBytes* bytes) {
  if (GetCurrentProfile() < 0)
    return StoreStatus::Failure("the keyboard's active profile cannot be read");
  device::CommandProtocol& protocol = keyboard_.Protocol();
  // The matrices and the macro area of one moment: another program's Apply
  // cannot come between them.
  const device::TransferFrame frame = protocol.BeginFrame();
  if (frame.Result() == CommandResult::kDeviceBusy)
    return StoreStatus::Failure(Describe("reading the keyboard", frame.Result()));

  std::array<KeyMatrix, kProfileCount> matrices{};
  for (int profile = 0; profile < kProfileCount; ++profile) {
    if (CommandResult read = protocol.ReadKeyMatrix(profile, matrices[profile]);
        read != CommandResult::kSuccess) {
      return StoreStatus::Failure(
          Describe("reading the key matrix of profile " + std::to_string(profile + 1), read));
    }
  }

  MacroList macros;
  MacroArea read_area;
  std::array<uint8_t, kMacroAreaHeaderSize> head{};
  if (CommandResult read = protocol.ReadMacroArea(head); read != CommandResult::kSuccess)
    return StoreStatus::Failure(Describe("reading the macro area header", read));
  if (std::optional<MacroAreaHeader> header = ParseMacroAreaHeader(head)) {
    // A total below the header is read as the header alone; decoding then
    // rejects it.
    MacroArea area(std::max<size_t>(header->total_size, kMacroAreaHeaderSize));
    if (CommandResult read = protocol.ReadMacroArea(area); read != CommandResult::kSuccess)
      return StoreStatus::Failure(Describe("reading the macro area", read));
    DecodedMacroArea decoded = DecodeMacroArea(area, working_.Text("MACRO_NEW_PREFIX"));
    // Taking a damaged area as "no macros" would let the next write erase
    // whatever the keyboard still holds.
    if (!decoded.ok()) {
      return StoreStatus::Failure("the keyboard's macro area is damaged: " +
                                  std::string(DescribeMacroAreaError(decoded.error)));
    }
    macros = std::move(decoded.macros);
    read_area = std::move(area);
  } else {
    read_area.assign(head.begin(), head.end());
  }
  if (bytes) {
    bytes->write_count = protocol.FrameWriteCount();
    bytes->area = std::move(read_area);
    for (int profile = 0; profile < kProfileCount; ++profile)
      bytes->matrices[static_cast<size_t>(profile)] = matrices[static_cast<size_t>(profile)];
  }

  const KeyMatrix default_matrix = keyboard_.DefaultMatrix();
  data = StoreData();
  data.file_header = MakeFileHeader(static_cast<uint16_t>(macros.size()), 0);
  data.key_header = MakeKeyHeader();
  for (int profile = 0; profile < kProfileCount; ++profile)
    data.profiles[profile] = DecodeKeyMatrix(matrices[profile], default_matrix);
  data.macros = std::move(macros);
  return {};
}

StoreStatus KeyboardMirror::ReadDeviceToFile(const std::filesystem::path& path) {
  StoreData data;
  if (StoreStatus read = ReadDeviceData(data); !read)
    return read;
  if (text::FileStatus written = text::WriteFileAtomically(path, EncodeProfileFile(data));
      !written) {
    return StoreStatus::Failure(written.message());
  }
  return {};
}

StoreStatus KeyboardMirror::ReloadFromDevice(bool keep_apply) {
  StoreStatus status = working_.EnsureUserFolder();
  // Edits the keyboard has not got win over what it holds: they stay, with
  // Apply on, whether they are in memory or (after a restart) in the file.
  // Those paths read nothing, and the keyboard may have been written while
  // it was away: the next write sends every area.
  if (KeyboardStateKnown() && working_.ApplyPending()) {
    ForgetKeyboardBytes();
    working_.NotifyKeyButtons();
    return status;
  }
  if (!working_.ApplyPending() && working_.TakeMarkedWorkingFile()) {
    // The file was read from the keyboard before it was edited.
    SetKeyboardStateKnown();
    ForgetKeyboardBytes();
    return status;
  }

  StoreData data;
  KeyboardBytes bytes;
  if (StoreStatus read = ReadDeviceData(data, &bytes); !read) {
    ForgetKeyboardBytes();
    // The previous store and file stay; a store never read stays unwritable.
    if (!reload_failure_told_.exchange(true))
      working_.Prompt().Inform(working_.Text("STORE_RELOAD_FAILED"));
    return read;
  }
  reload_failure_told_.store(false);
  bool history_cleared = false;
  {
    auto lock = working_.LockStore();
    history_cleared = working_.ReplaceFromKeyboard(data);
    keyboard_state_known_.store(true);
  }
  if (history_cleared)
    working_.TellHistoryCleared();
  {
    std::lock_guard snapshot_lock(mirror_mutex_);
    keyboard_copy_ = std::move(data);
    copy_write_count_ = bytes.write_count;
    keyboard_bytes_ = std::move(bytes);
  }
  if (!keep_apply)
    working_.SetApplyPending(false);
  // The first successful read creates the working file.
  StoreStatus saved =
      working_.WriteWorkingFile(working_.ApplyPending() && working_.KeepsEditsInWorkingFile());
  if (!saved && status)
    status = saved;
  return status;
}

bool KeyboardMirror::OtherWritesToFollow() const {
  const std::optional<uint64_t> seen = keyboard_.Protocol().PeekWriteCount();
  std::lock_guard mirror_lock(mirror_mutex_);
  return seen && copy_write_count_ && seen != copy_write_count_ && seen != told_write_count_ &&
         KeyboardStateKnown();
}

KeyboardMirror::OtherWrites KeyboardMirror::FollowOtherWrites() {
  if (!OtherWritesToFollow())
    return OtherWrites::kNone;
  uint64_t generation = 0;
  bool edits = false;
  {
    auto store_lock = working_.LockStore();
    generation = working_.Generation();
    edits = working_.ApplyPending();
    if (edits) {
      std::lock_guard mirror_lock(mirror_mutex_);
      told_write_count_ = keyboard_.Protocol().PeekWriteCount();
    }
  }
  if (edits) {
    // Said with no lock held: the window's box waits for the user.
    working_.Prompt().Inform(working_.Text("STORE_KEYBOARD_CHANGED"));
    return OtherWrites::kEditsKept;
  }
  StoreData data;
  KeyboardBytes bytes;
  if (!ReadDeviceData(data, &bytes))
    return OtherWrites::kNone;  // the next look tries again
  bool history_cleared = false;
  {
    auto store_lock = working_.LockStore();
    // An edit made while the keyboard was read wins; Apply merges it.
    if (working_.ApplyPending() || working_.Generation() != generation)
      return OtherWrites::kNone;
    history_cleared = working_.ReplaceFromKeyboard(data);
    std::lock_guard mirror_lock(mirror_mutex_);
    keyboard_copy_ = std::move(data);
    copy_write_count_ = bytes.write_count;
    keyboard_bytes_ = std::move(bytes);
  }
  if (history_cleared)
    working_.TellHistoryCleared();
  // The store follows whether or not the file can be written now; the next
  // save writes it whole.
  (void)working_.WriteWorkingFile(false);
  return OtherWrites::kReloaded;
}

StoreStatus KeyboardMirror::Apply(bool all_profiles) {
  if (!working_.ApplyPending())
    return {};
  // Checked before anything is saved: a store the keyboard cannot take is
  // not worth a half-done Apply.
  if (PlanMacroArea(working_.Macros(), keyboard_.MacroCapacity()) == MacroAreaPlan::kTooLong) {
    working_.Prompt().Inform(working_.Text("EXTRA_MACRO_TOO_LONG"));
    return StoreStatus::Failure("the macros do not fit the keyboard's macro area");
  }
  // The edit saved the file already, marked, as a store that keeps its edits
  // there does: saving the same bytes again only costs time. For such a
  // store a failed save is the disk's trouble and does not keep the edits
  // from the keyboard (WorkingFileNotSaved says why); a one-shot store's
  // failure may be its refusal to overwrite another program's edits, which
  // stops it.
  const bool keeps = working_.KeepsEditsInWorkingFile();
  if (!working_.WorkingFileHolds(keeps)) {
    if (StoreStatus saved = working_.SaveWorkingFileMarked(true); !saved && !keeps)
      return StoreStatus::Failure("cannot save the working profile file: " + saved.reason());
  }
  return WriteAll(all_profiles);
}

StoreStatus KeyboardMirror::DiscardEdits() {
  std::optional<StoreData> keyboard_state;
  {
    std::lock_guard snapshot_lock(mirror_mutex_);
    keyboard_state = keyboard_copy_;
  }
  if (!keyboard_state) {
    StoreData read;
    if (StoreStatus status = ReadDeviceData(read); !status)
      return status;
    keyboard_state = std::move(read);
  }
  {
    auto lock = working_.LockStore();
    // The user dropped the edits: their history goes without a word.
    (void)working_.ReplaceFromKeyboard(std::move(*keyboard_state), /*repaint=*/false);
    keyboard_state_known_.store(true);
  }
  working_.SetApplyPending(false);
  // The edits are dropped as asked; a disk that cannot take the file leaves
  // its old copy (marked, offered again at the next start), which loses nothing.
  (void)working_.SaveWorkingFileMarked(false);
  return {};
}

}  // namespace kelvoran::model
