// The profile store's keyboard side: reading the keyboard into a profile
// file, writing the store to the keyboard, and the active profile.
#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

#include "model/byte_order.h"
#include "model/profile_params.h"
#include "model/profile_store.h"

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

struct ProfileStore::Transfer {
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

  bool LeftOut() const { return !sends_area || !known.empty(); }
  // Another program may have written: nothing is known to be there.
  void SendEverything() {
    sends_area = true;
    std::move(known.begin(), known.end(), std::back_inserter(matrices));
    known.clear();
    known_count.reset();
  }
};

int ProfileStore::GetCurrentProfile() {
  if (int known = KnownCurrentProfile(); known >= 0)
    return known;
  const ActiveProfileRead read = ReadActiveProfile(keyboard_.Protocol());
  if (read.profile >= 0)
    keyboard_.SetCachedProfile(read.profile);
  return read.profile;
}

int ProfileStore::ReadCurrentProfile() {
  const ActiveProfileRead read = ReadActiveProfile(keyboard_.Protocol());
  if (read.profile >= 0)
    keyboard_.SetCachedProfile(read.profile);
  return read.profile;
}

int ProfileStore::KnownCurrentProfile() const {
  const int cached = keyboard_.CachedProfile();
  return IsKeyboardProfile(cached) ? cached : -1;
}

bool ProfileStore::SetCurrentProfile(int profile) {
  if (!IsKeyboardProfile(profile))
    return false;
  device::CommandProtocol& protocol = keyboard_.Protocol();
  // Read, change, write back: no other program's write may come between.
  const device::TransferFrame frame = protocol.BeginFrame();
  DeviceInfo info;
  if (protocol.ReadDeviceInfo(info.bytes) != CommandResult::kSuccess)
    return false;
  info.SetCurrentProfile(static_cast<uint8_t>(profile));
  if (protocol.WriteDeviceInfo(info.bytes) != CommandResult::kSuccess) {
    keyboard_.SetCachedProfile(-1);
    return false;
  }
  keyboard_.SetCachedProfile(profile);
  return true;
}

StoreStatus ProfileStore::PrepareTransfer(bool all_profiles, Transfer& transfer) {
  if (!KeyboardStateKnown()) {
    prompt_.Inform(Text("STORE_NOT_READ"));
    return StoreStatus::Failure(
        "the keyboard's key assignments and macros were never read, so writing this store "
        "would erase them");
  }
  MacroAreaPlan plan = MacroAreaPlan::kTooLong;
  {
    auto store_lock = LockStore();
    std::lock_guard snapshot_lock(snapshot_mutex_);
    transfer.generation = generation_;
    // The string area itself goes nowhere; building it keeps the text
    // records' offsets what a file saved now would hold.
    const std::vector<uint8_t> strings = BuildStringArea(working_);
    snapshot_ = working_;
    RewriteFileHeader(snapshot_.file_header,
                      static_cast<uint16_t>(std::min(snapshot_.macros.size(), kMaxMacros)),
                      static_cast<uint32_t>(strings.size()));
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
    prompt_.Inform(Text("EXTRA_MACRO_TOO_LONG"));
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
  std::lock_guard snapshot_lock(snapshot_mutex_);
  for (int profile : profiles) {
    transfer.matrices.emplace_back(
        profile, EncodeKeyMatrix(snapshot_.profiles[static_cast<size_t>(profile)], default_matrix,
                                 snapshot_.macros));
  }
  return {};
}

void ProfileStore::DropKnownAreas(Transfer& transfer) {
  std::lock_guard snapshot_lock(snapshot_mutex_);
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

void ProfileStore::TakeKnownAreas(const Transfer& transfer) {
  std::lock_guard snapshot_lock(snapshot_mutex_);
  // Only a verified write tells what the keyboard holds, and only while the
  // write counter tells whether another program wrote after it.
  if (!VerifiesWrites() || !transfer.count_after) {
    keyboard_bytes_.reset();
    return;
  }
  // Without trusted bytes before, what is known now is what went.
  if (!transfer.known_count || !keyboard_bytes_)
    keyboard_bytes_.emplace();
  if (transfer.sends_area)
    keyboard_bytes_->area = transfer.area;
  for (const auto& [profile, matrix] : transfer.matrices)
    keyboard_bytes_->matrices[static_cast<size_t>(profile)] = matrix;
  keyboard_bytes_->write_count = transfer.count_after;
}

void ProfileStore::ForgetKeyboardBytes() {
  std::lock_guard snapshot_lock(snapshot_mutex_);
  keyboard_bytes_.reset();
}

StoreStatus ProfileStore::WriteNotKept(const WriteMismatch& mismatch) {
  ForgetKeyboardBytes();
  if (mismatch.profile == WriteMismatch::kMacroArea) {
    prompt_.Inform(Text("STORE_VERIFY_MACROS_FAILED"));
  } else {
    prompt_.Inform(texts_.FormatNumber("STORE_VERIFY_MATRIX_FAILED",
                                       static_cast<uint32_t>(mismatch.profile + 1),
                                       texts_.CurrentLanguageSlot()));
  }
  return StoreStatus::Failure(std::string(kNotKeptReason) + DescribeMismatch(mismatch));
}

StoreStatus ProfileStore::SendTransfer(Transfer& transfer, std::optional<WriteMismatch>& mismatch) {
  device::CommandProtocol& protocol = keyboard_.Protocol();
  // One frame from begin to end: no other program's transfer comes between.
  const device::TransferFrame frame = protocol.BeginFrame();
  if (frame.Result() == CommandResult::kDeviceBusy)
    return StoreStatus::Failure(Describe("the begin command", frame.Result()));
  // Checked under the lock: no other program can write from here to the end.
  if (transfer.LeftOut() && protocol.FrameWriteCount() != transfer.known_count)
    transfer.SendEverything();
  if (!transfer.sends_area && transfer.matrices.empty()) {
    transfer.count_after = protocol.FrameWriteCount();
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
  if (!status || !VerifiesWrites())
    return status;
  // Still inside the frame: what is read back is what this transfer left.
  status = VerifyWritten(protocol, transfer.sends_area ? &transfer.area : nullptr,
                         transfer.matrices, mismatch);
  if (status)
    transfer.count_after = protocol.FrameWriteCount();
  return status;
}

StoreStatus ProfileStore::WriteAll(bool all_profiles) {
  Transfer transfer;
  if (StoreStatus prepared = PrepareTransfer(all_profiles, transfer); !prepared)
    return prepared;
  DropKnownAreas(transfer);
  std::optional<WriteMismatch> mismatch;
  StoreStatus sent = SendTransfer(transfer, mismatch);
  if (mismatch)
    return WriteNotKept(*mismatch);
  if (!sent) {
    // Part of it may have arrived: what the keyboard holds is unknown now.
    ForgetKeyboardBytes();
    return sent;
  }
  TakeKnownAreas(transfer);
  {
    std::lock_guard snapshot_lock(snapshot_mutex_);
    keyboard_copy_ = snapshot_;
  }
  all_profiles_request_.store(false);
  TransferTaken(transfer.generation);
  if (transfer.names_dropped)
    prompt_.Inform(Text("EXTRA_PROFILE_SPACE_TIGHT"));
  return sent;
}

StoreStatus ProfileStore::ReadDeviceData(StoreData& data, KeyboardBytes* bytes) {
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
    DecodedMacroArea decoded = DecodeMacroArea(area, Text("MACRO_NEW_PREFIX"));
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

StoreStatus ProfileStore::ReadDeviceToFile(const std::filesystem::path& path) {
  StoreData data;
  if (StoreStatus read = ReadDeviceData(data); !read)
    return read;
  if (text::FileStatus written = text::WriteFileAtomically(path, EncodeProfileFile(data));
      !written) {
    return StoreStatus::Failure(written.message());
  }
  return {};
}

StoreStatus ProfileStore::ReloadFromDevice(bool keep_apply) {
  StoreStatus status = EnsureUserFolder();
  // Edits the keyboard has not got win over what it holds: they stay, with
  // Apply on, whether they are in memory or (after a restart) in the file.
  // Those paths read nothing, and the keyboard may have been written while
  // it was away: the next write sends every area.
  if (KeyboardStateKnown() && ApplyPending()) {
    ForgetKeyboardBytes();
    NotifyKeyButtons();
    return status;
  }
  if (!ApplyPending() && TakeMarkedWorkingFile()) {
    ForgetKeyboardBytes();
    return status;
  }

  StoreData data;
  KeyboardBytes bytes;
  if (StoreStatus read = ReadDeviceData(data, &bytes); !read) {
    ForgetKeyboardBytes();
    // The previous store and file stay; a store never read stays unwritable.
    if (!reload_failure_told_.exchange(true))
      prompt_.Inform(Text("STORE_RELOAD_FAILED"));
    return read;
  }
  reload_failure_told_.store(false);
  {
    auto lock = LockStore();
    working_ = data;
    ++generation_;
    keyboard_state_known_.store(true);
    NotifyKeyButtons();
  }
  {
    std::lock_guard snapshot_lock(snapshot_mutex_);
    keyboard_copy_ = std::move(data);
    keyboard_bytes_ = std::move(bytes);
  }
  if (!keep_apply)
    SetApplyPending(false);
  // The first successful read creates the working file.
  StoreStatus saved;
  {
    auto lock = LockStore();
    saved = WriteWorkingFile(ApplyPending() && keeps_edits_in_file_);
  }
  if (!saved && status)
    status = saved;
  return status;
}

StoreStatus ProfileStore::Apply(bool all_profiles) {
  if (!ApplyPending())
    return {};
  // Checked before anything is saved: a store the keyboard cannot take is
  // not worth a half-done Apply.
  if (PlanMacroArea(Macros(), keyboard_.MacroCapacity()) == MacroAreaPlan::kTooLong) {
    prompt_.Inform(Text("EXTRA_MACRO_TOO_LONG"));
    return StoreStatus::Failure("the macros do not fit the keyboard's macro area");
  }
  // The edit saved the file already, marked, as a store that keeps its edits
  // there does: saving the same bytes again only costs time.
  if (StoreStatus saved =
          WorkingFileHolds(keeps_edits_in_file_) ? StoreStatus() : SaveWorkingFileMarked(true);
      !saved) {
    return StoreStatus::Failure("cannot save the working profile file: " + saved.reason());
  }
  return WriteAll(all_profiles);
}

StoreStatus ProfileStore::DiscardEdits() {
  std::optional<StoreData> keyboard_state;
  {
    std::lock_guard snapshot_lock(snapshot_mutex_);
    keyboard_state = keyboard_copy_;
  }
  if (!keyboard_state) {
    StoreData read;
    if (StoreStatus status = ReadDeviceData(read); !status)
      return status;
    keyboard_state = std::move(read);
  }
  {
    auto lock = LockStore();
    working_ = std::move(*keyboard_state);
    ++generation_;
    keyboard_state_known_.store(true);
  }
  SetApplyPending(false);
  return SaveWorkingFileMarked(false);
}

ActivateResult ProfileStore::ActivateProfile(int profile, std::string_view question) {
  if (!IsKeyboardProfile(profile))
    profile = kFirstProfile;
  StoreHost& host = Host();
  if (host.KeyEditorOpen()) {
    prompt_.Inform(Text("PROFILE_SEELCT_PROMPT2"));
    return ActivateResult::kRefused;
  }

  bool switched = false;
  if ((host.ProfileManagerHasUnappliedChanges() || ApplyPending()) && !asking_switch_.load()) {
    asking_switch_.store(true);
    const bool apply = prompt_.AskYesNo(Text(question));
    asking_switch_.store(false);
    if (apply) {
      // Switching after a failed Apply would leave the edits behind on a
      // profile the keyboard no longer shows.
      if (StoreStatus applied = host.RunApply(*this); !applied) {
        prompt_.Inform(Text("PROFILE_SWITCH_APPLY_FAILED"));
        return ActivateResult::kApplyFailed;
      }
    } else if (StoreStatus dropped = DiscardEdits(); !dropped) {
      // Without the keyboard's state the edits are all there is: keep them.
      prompt_.Inform(Text("STORE_RELOAD_FAILED"));
      return ActivateResult::kApplyFailed;
    }
    switched = SetCurrentProfile(profile);
  } else {
    switched = SetCurrentProfile(profile);
    host.ProfileManagerSwitched(profile);
  }

  NotifyKeyButtons();
  host.RefreshProfileDisplay();
  return switched ? ActivateResult::kSwitched : ActivateResult::kKeyboardFailed;
}

}  // namespace kelvoran::model
