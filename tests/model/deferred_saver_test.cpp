// SPDX-License-Identifier: GPL-3.0-or-later
#include "model/deferred_saver.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "model/profile_store.h"
#include "store_support.h"

namespace kelvoran::model {
namespace {

using testing::ReadBytes;
using testing::StoreRig;

constexpr uint16_t kRecordA = 30;

KeyAssignment KeyOf(uint32_t code) {
  return {AssignmentType::kKey, 0, code};
}

void EditA(StoreRig& rig, uint32_t code) {
  rig.store.Edit([code](StoreData& data) { data.profiles[0][kRecordA] = KeyOf(code); });
}

// What the working file holds: the store and whether it is marked as not
// yet on the keyboard.
struct OnDisk {
  StoreData data;
  bool marked = false;
};

std::optional<OnDisk> ReadWorkingFile(StoreRig& rig) {
  const testing::Bytes bytes = ReadBytes(rig.store.WorkingFile());
  std::optional<StoreData> data = DecodeProfileFile(bytes);
  if (!data)
    return std::nullopt;
  return OnDisk{std::move(*data), MarksEditsPending(bytes)};
}

// Outcomes as the saver reports them; the first report can be held back so
// that edits arrive while a save runs.
class Reports {
 public:
  explicit Reports(bool hold_first = false) : held_(hold_first) {}

  DeferredSaver::Report Sink() {
    return [this](const StoreStatus& saved) {
      std::unique_lock lock(mutex_);
      outcomes_.push_back(saved.ok());
      changed_.notify_all();
      changed_.wait(lock, [this] { return !held_; });
    };
  }
  void WaitForFirst() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !outcomes_.empty(); });
  }
  void Release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }
  std::vector<bool> Outcomes() {
    std::lock_guard lock(mutex_);
    return outcomes_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<bool> outcomes_;
  bool held_;
};

// Edits made while a save runs go into one more save, which writes the last
// of them; the editing thread writes nothing itself.
TEST(DeferredSaverTest, EditsDuringASaveMakeOneMoreSaveOfTheLast) {
  StoreRig rig;
  rig.ReadKeyboard();
  Reports reports(/*hold_first=*/true);
  DeferredSaver saver(rig.store.Working(), reports.Sink());

  EditA(rig, 0x04);
  reports.WaitForFirst();
  const testing::Bytes first = ReadBytes(rig.store.WorkingFile());
  for (uint32_t code : {0x05u, 0x06u, 0x07u})
    EditA(rig, code);
  EXPECT_EQ(ReadBytes(rig.store.WorkingFile()), first) << "an edit wrote the file itself";
  reports.Release();
  saver.Wait();

  EXPECT_EQ(reports.Outcomes(), (std::vector<bool>{true, true}));
  const std::optional<OnDisk> disk = ReadWorkingFile(rig);
  ASSERT_TRUE(disk);
  EXPECT_EQ(disk->data.profiles[0][kRecordA], KeyOf(0x07));
  EXPECT_TRUE(disk->marked);
  EXPECT_TRUE(rig.store.WorkingFileHolds(true));
}

// Whatever ends the edits (the program's end, Apply), the file holds the
// last edit afterwards, with the mark that fits: nothing is left unsaved and
// a save still queued never brings back the mark Apply took off.
TEST(DeferredSaverTest, FinishAndApplyLeaveTheLastEditSaved) {
  struct Case {
    const char* name;
    bool apply;
  };
  for (const Case& c : {Case{"finish", false}, Case{"apply", true}}) {
    SCOPED_TRACE(c.name);
    StoreRig rig;
    rig.ReadKeyboard();
    Reports reports;
    DeferredSaver saver(rig.store.Working(), reports.Sink());
    for (uint32_t code : {0x04u, 0x05u, 0x06u})
      EditA(rig, code);
    if (c.apply) {
      ASSERT_TRUE(rig.store.Apply());
    }
    saver.Finish();

    const std::optional<OnDisk> disk = ReadWorkingFile(rig);
    ASSERT_TRUE(disk);
    EXPECT_EQ(disk->data.profiles[0][kRecordA], KeyOf(0x06));
    EXPECT_EQ(disk->marked, !c.apply);
    EXPECT_EQ(rig.store.ApplyPending(), !c.apply);
    EXPECT_TRUE(rig.store.WorkingFileHolds(!c.apply));

    // Once finished, an edit saves on its own thread again.
    EditA(rig, 0x08);
    const std::optional<OnDisk> after = ReadWorkingFile(rig);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->data.profiles[0][kRecordA], KeyOf(0x08));
    EXPECT_TRUE(after->marked);
  }
}

// A save the disk refuses is reported, the edit stays in memory with Apply
// on, and the next edit's save, once the disk takes it again, writes both.
TEST(DeferredSaverTest, FailedSaveIsReportedAndTheEditKept) {
  StoreRig rig;
  rig.ReadKeyboard();
  Reports reports;
  DeferredSaver saver(rig.store.Working(), reports.Sink());
  const std::filesystem::path file = rig.store.WorkingFile();
  const testing::Bytes before = ReadBytes(file);
  // A folder in the file's place is never replaced.
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);

  EditA(rig, 0x04);
  saver.Wait();
  EXPECT_EQ(reports.Outcomes(), std::vector<bool>{false});
  EXPECT_NE(rig.store.WorkingFileNotSaved().find(file.parent_path().string()), std::string::npos)
      << rig.store.WorkingFileNotSaved();
  EXPECT_TRUE(rig.store.ApplyPending());
  EXPECT_EQ(rig.store.Assignment(0, kRecordA), KeyOf(0x04));

  std::filesystem::remove(file);
  testing::WriteBytes(file, before);
  rig.store.Edit([](StoreData& data) { data.profiles[1][kRecordA] = KeyOf(0x05); });
  saver.Wait();
  EXPECT_EQ(reports.Outcomes(), (std::vector<bool>{false, true}));
  EXPECT_TRUE(rig.store.WorkingFileNotSaved().empty());
  const std::optional<OnDisk> disk = ReadWorkingFile(rig);
  ASSERT_TRUE(disk);
  EXPECT_EQ(disk->data.profiles[0][kRecordA], KeyOf(0x04));
  EXPECT_EQ(disk->data.profiles[1][kRecordA], KeyOf(0x05));
  EXPECT_TRUE(disk->marked);
}

}  // namespace
}  // namespace kelvoran::model
