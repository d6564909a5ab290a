// SPDX-License-Identifier: GPL-3.0-or-later
// Every operation that moves the store to or from the keyboard, with a fault
// at every report it sends: the keyboard unplugged, one answer lost, every
// answer lost from there on, or the request refused with status 0xFE. For
// each case: success is reported only when the keyboard holds what was
// meant; the working file is a valid profile file holding either the old
// state or the user's edits; after a failure the edits are still pending;
// and once the fault clears, running the operation again leaves the keyboard
// as meant.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "model/profile_store.h"
#include "sim/factory_data.h"
#include "store_support.h"
#include "text/atomic_file.h"

namespace kelvoran::model {
namespace {

using sim::Area;
using testing::Bytes;
using testing::Disabled;
using testing::kFullCapacity;
using testing::kRecordA;
using testing::MakeMacro;
using testing::ReadBytes;
using testing::StoreRig;
// Short, so that losing every answer costs little; long enough for a
// simulated keyboard that answers at once, even under a sanitizer.
constexpr device::ExchangeTimings kFastTimings{std::chrono::milliseconds(200),
                                               std::chrono::milliseconds(25)};

enum class Fault { kUnplug, kLostAnswer, kAllAnswersLost, kOutOfRangeAnswer };
enum class Operation { kApply, kRestore, kSwitchWithApply, kArrivalRead };

const char* Name(Fault fault) {
  switch (fault) {
    case Fault::kUnplug:
      return "unplug";
    case Fault::kLostAnswer:
      return "lost answer";
    case Fault::kAllAnswersLost:
      return "all answers lost";
    case Fault::kOutOfRangeAnswer:
      return "status 0xFE";
  }
  return "?";
}

const char* Name(Operation operation) {
  switch (operation) {
    case Operation::kApply:
      return "Apply";
    case Operation::kRestore:
      return "Restore";
    case Operation::kSwitchWithApply:
      return "switch with a pending Apply";
    case Operation::kArrivalRead:
      return "arrival read";
  }
  return "?";
}

// The user's edit: A disabled on every profile, and one macro.
void ApplyEdit(StoreData& data) {
  for (int profile = 0; profile < 3; ++profile)
    data.profiles[static_cast<size_t>(profile)][kRecordA] = Disabled();
  data.macros = {MakeMacro(1, u"Kept", 3)};
}

bool HoldsEdit(const StoreData& data, int profiles) {
  for (int profile = 0; profile < profiles; ++profile) {
    if (data.profiles[static_cast<size_t>(profile)][kRecordA] != Disabled())
      return false;
  }
  return data.macros.size() == 1;
}

bool HoldsOldState(const StoreData& data) {
  return data.profiles[0][kRecordA] == KeyAssignment{} && data.macros.empty();
}

// What the keyboard holds, decoded as the store reads it.
StoreData KeyboardState(StoreRig& rig) {
  StoreData data;
  for (int profile = 0; profile < 3; ++profile)
    data.profiles[static_cast<size_t>(profile)] = testing::KeyboardRecords(rig, profile);
  const DecodedMacroArea macros = DecodeMacroArea(rig.keyboard().AreaBytes(Area::kMacros), "M");
  if (macros.ok())
    data.macros = macros.macros;
  return data;
}

// One case: a store over a fresh keyboard, prepared for the operation.
class SweepCase {
 public:
  explicit SweepCase(Operation operation) : operation_(operation), rig_(kFullCapacity) {
    rig_.rig.protocol.SetTimings(kFastTimings);
    rig_.ReadKeyboard();
    switch (operation_) {
      case Operation::kApply:
        rig_.store.Edit(ApplyEdit);
        break;
      case Operation::kRestore: {
        StoreData backup = rig_.store.Data();
        ApplyEdit(backup);
        backup_ = rig_.folders.temp.path() / "backup.fwc";
        if (!text::WriteFileAtomically(backup_, EncodeProfileFile(backup)))
          throw std::runtime_error("cannot write the backup");
        break;
      }
      case Operation::kSwitchWithApply:
        rig_.store.Edit(ApplyEdit);
        break;
      case Operation::kArrivalRead: {
        // Another program changed the keyboard since this store read it.
        StoreRig writer(kFullCapacity);
        writer.ReadKeyboard();
        writer.store.Edit(ApplyEdit);
        if (!writer.store.Apply(true))
          throw std::runtime_error("cannot prepare the keyboard");
        for (Area area : {Area::kMatrix1, Area::kMatrix2, Area::kMatrix3, Area::kMacros}) {
          if (!rig_.keyboard().PokeArea(area, 0, writer.keyboard().AreaBytes(area)))
            throw std::runtime_error("cannot prepare the keyboard");
        }
        break;
      }
    }
    rig_.rig.backend.ClearLog();
  }

  // Runs the operation once; true when it reports success.
  bool Run() {
    switch (operation_) {
      case Operation::kApply:
        return rig_.store.Apply().ok();
      case Operation::kRestore:
        return rig_.store.Restore(backup_).ok();
      case Operation::kSwitchWithApply:
        rig_.prompt.answers = {true};
        return rig_.SwitchProfile(1) == ActivateResult::kSwitched;
      case Operation::kArrivalRead:
        return rig_.store.ReloadFromDevice(false).ok();
    }
    return false;
  }

  // Arms `fault` to strike at the `at`-th request (0 = the first).
  void Arm(Fault fault, size_t at) {
    size_t sent = 0;
    if (at == 0)
      Strike(fault);
    rig_.rig.protocol.SetTrace(
        [this, fault, at, sent](bool to_device,
                                std::span<const uint8_t, device::kReportSize>) mutable {
          if (to_device && ++sent == at)
            Strike(fault);
        });
  }

  // Requests the operation sends when nothing goes wrong.
  size_t CountRequests() {
    size_t sent = 0;
    rig_.rig.protocol.SetTrace(
        [&sent](bool to_device, std::span<const uint8_t, device::kReportSize>) {
          sent += to_device ? 1 : 0;
        });
    if (!Run())
      throw std::runtime_error(std::string(Name(operation_)) + " fails without a fault");
    rig_.rig.protocol.SetTrace({});
    return sent;
  }

  // The fault is over: the keyboard is back and answers again.
  void Clear() {
    rig_.rig.protocol.SetTrace({});
    rig_.rig.backend.DropAnswers(0);
    rig_.rig.backend.AnswerWithStatus(0, 0);
    if (!rig_.rig.backend.IsPlugged()) {
      rig_.rig.backend.Plug();
      rig_.rig.vendor.OpenHidInterface(rig_.rig.backend.PathOf(sim::SimInterface::kVendor),
                                       {.read = true, .write = true});
    }
  }

  // The keyboard holds what the operation meant.
  bool KeyboardAsMeant() {
    const StoreData keyboard = KeyboardState(rig_);
    switch (operation_) {
      case Operation::kApply:
        return HoldsEdit(keyboard, 1);
      case Operation::kRestore:
        return HoldsEdit(keyboard, 3);
      case Operation::kSwitchWithApply:
        return HoldsEdit(keyboard, 1) && rig_.keyboard().ActiveProfile() == 1;
      case Operation::kArrivalRead:
        return HoldsEdit(rig_.store.Data(), 3);
    }
    return false;
  }

  // After a failure: the edits are still there and pending (or, for the
  // arrival, the store is as it was).
  bool NothingLostAfterFailure() {
    const StoreData store = rig_.store.Data();
    if (operation_ == Operation::kArrivalRead)
      return HoldsOldState(store) && !rig_.store.ApplyPending();
    const int profiles = operation_ == Operation::kRestore ? 3 : 1;
    if (!HoldsEdit(store, profiles))
      return false;
    // Pending, or on the keyboard already (a switch that failed after its
    // Apply succeeded).
    return rig_.store.ApplyPending() || HoldsEdit(KeyboardState(rig_), profiles);
  }

  bool WorkingFileSound() {
    std::optional<StoreData> file = DecodeProfileFile(ReadBytes(rig_.store.WorkingFile()));
    return file && (HoldsOldState(*file) || HoldsEdit(*file, 1));
  }

 private:
  void Strike(Fault fault) {
    switch (fault) {
      case Fault::kUnplug:
        rig_.rig.backend.Unplug();
        break;
      case Fault::kLostAnswer:
        rig_.rig.backend.DropAnswers(1);
        break;
      case Fault::kAllAnswersLost:
        rig_.rig.backend.DropAnswers(1 << 20);
        break;
      case Fault::kOutOfRangeAnswer:
        rig_.rig.backend.AnswerWithStatus(1, 0xFE);
        break;
    }
  }

  Operation operation_;
  StoreRig rig_;
  std::filesystem::path backup_;
};

class FaultSweepTest : public ::testing::TestWithParam<Operation> {};

TEST_P(FaultSweepTest, EveryFaultAtEveryReport) {
  const Operation operation = GetParam();
  int tried = 0;
  int passed = 0;
  const size_t requests = SweepCase(operation).CountRequests();
  ASSERT_GT(requests, 0u);
  for (Fault fault :
       {Fault::kUnplug, Fault::kLostAnswer, Fault::kAllAnswersLost, Fault::kOutOfRangeAnswer}) {
    for (size_t at = 0; at < requests; ++at) {
      SCOPED_TRACE(std::string(Name(fault)) + " at request " + std::to_string(at));
      ++tried;
      SweepCase sweep(operation);
      sweep.Arm(fault, at);
      bool ok = true;
      if (sweep.Run()) {
        EXPECT_TRUE(sweep.KeyboardAsMeant()) << "success reported, keyboard differs";
        ok = ok && sweep.KeyboardAsMeant();
      } else {
        EXPECT_TRUE(sweep.NothingLostAfterFailure()) << "edits lost after the failure";
        ok = ok && sweep.NothingLostAfterFailure();
      }
      EXPECT_TRUE(sweep.WorkingFileSound()) << "working file damaged or foreign";
      ok = ok && sweep.WorkingFileSound();
      sweep.Clear();
      const bool retried = sweep.Run();
      EXPECT_TRUE(retried) << "the retry after the fault failed";
      EXPECT_TRUE(sweep.KeyboardAsMeant()) << "the retry left the keyboard wrong";
      ok = ok && retried && sweep.KeyboardAsMeant();
      passed += ok ? 1 : 0;
    }
  }
  std::printf("fault sweep, %s: %d cases tried, all but %d held\n", Name(operation), tried,
              tried - passed);
  EXPECT_EQ(passed, tried);
}

INSTANTIATE_TEST_SUITE_P(Operations, FaultSweepTest,
                         ::testing::Values(Operation::kApply, Operation::kRestore,
                                           Operation::kSwitchWithApply, Operation::kArrivalRead),
                         [](const ::testing::TestParamInfo<Operation>& case_info) {
                           switch (case_info.param) {
                             case Operation::kApply:
                               return std::string("Apply");
                             case Operation::kRestore:
                               return std::string("Restore");
                             case Operation::kSwitchWithApply:
                               return std::string("SwitchWithPendingApply");
                             case Operation::kArrivalRead:
                               return std::string("ArrivalRead");
                           }
                           return std::string("Unknown");
                         });

}  // namespace
}  // namespace kelvoran::model
