// SPDX-License-Identifier: GPL-3.0-or-later
// The key editor as the main window's KeyEditorLauncher: finds the record a
// key button edits, highlights the button while the dialog is open and
// opens the dialog beside it. The dialog is built on the first opening, as a
// child of the main window.
#pragma once

#include <QPointer>

#include <memory>

#include "model/profile_store.h"
#include "ui/editors/key_editor_dialog.h"
#include "ui/main/editor_seams.h"
#include "ui/main/window_services.h"

namespace kelvoran::ui {

// The editor's store: the profile store's working copy, the main window's
// idea of the current profile and its key buttons.
class ProfileStoreEditing final : public KeyEditorStore {
 public:
  // Both must outlive it.
  ProfileStoreEditing(model::ProfileStore& store, WindowServices& window);

  int CurrentProfile() override;
  model::KeyAssignment Assignment(int profile, uint16_t record) override;
  model::MacroList Macros() override;
  void Store(int profile, uint16_t record, const model::AssignmentParse& parsed) override;
  bool MacroInUse(uint16_t id) override;
  void EditMacros(const std::function<void(model::StoreData&)>& edit) override;
  size_t MacroCapacity() override;
  uint64_t HistoryMark() override;
  void UndoTo(uint64_t mark) override;
  bool Undo() override;
  bool Redo() override;

 private:
  void Repaint();

  model::ProfileStore& store_;
  WindowServices& window_;
};

class KeyEditor final : public KeyEditorLauncher {
 public:
  explicit KeyEditor(KeyEditorParts parts);
  ~KeyEditor() override;

  // Before the first opening: the window whose buttons open the editor (its
  // boxes too) and the store it edits. Both must outlive the editor's use.
  void Attach(WindowServices& window, KeyEditorStore& store);

  void Open(uint16_t control_id) override;
  bool IsOpen() const override;
  void CloseIfOpen() override;
  void ApplyLanguage(int slot) override;

  // Null before the first opening.
  KeyEditorDialog* Dialog() const { return dialog_; }

 private:
  void Highlight(bool on);

  KeyEditorParts parts_;
  WindowServices* window_ = nullptr;
  KeyEditorStore* store_ = nullptr;
  QPointer<KeyEditorDialog> dialog_;
  uint16_t open_control_ = 0;
};

}  // namespace kelvoran::ui
