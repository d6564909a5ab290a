// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/editors/key_editor.h"

#include "model/assignment_text.h"
#include "model/macro_editing.h"
#include "ui/main/main_prompter.h"
#include "ui/skin/skin_button.h"

namespace kelvoran::ui {

// ---- ProfileStoreEditing ----

ProfileStoreEditing::ProfileStoreEditing(model::ProfileStore& store, WindowServices& window)
    : store_(store), window_(window) {}

int ProfileStoreEditing::CurrentProfile() {
  return window_.Store().KnownCurrentProfile();
}

model::KeyAssignment ProfileStoreEditing::Assignment(int profile, uint16_t record) {
  return store_.Assignment(profile, record);
}

model::MacroList ProfileStoreEditing::Macros() {
  return store_.Macros();
}

// One store edit per assignment, then both rows of key buttons are repainted so the main window
// shows the new assignment at once.
void ProfileStoreEditing::Store(int profile, uint16_t record,
                                const model::AssignmentParse& parsed) {
  store_.Edit(
      [&](model::StoreData& data) { model::StoreAssignment(data, profile, record, parsed); });
  window_.RefreshKeyButtons();
  window_.RefreshGKeyButtons();
}

// Checks under the store's read access. Only when some key plays the macro does it also ask the
// store to request all profiles.
bool ProfileStoreEditing::MacroInUse(uint16_t id) {
  bool used = false;
  store_.Read(
      [&](const model::StoreData& data) { used = !model::KeysPlayingMacro(data, id).empty(); });
  if (used) {
    store_.RequestAllProfiles();
  }
  return used;
}

void ProfileStoreEditing::EditMacros(const std::function<void(model::StoreData&)>& edit) {
  // An Apply that changes nothing must not turn the main window's Apply on.
  model::StoreData edited = store_.Data();
  const model::StoreData before = edited;
  edit(edited);
  if (edited == before) {
    return;
  }
  store_.Edit(edit);
  window_.RefreshKeyButtons();
  window_.RefreshGKeyButtons();
}

size_t ProfileStoreEditing::MacroCapacity() {
  return store_.MacroCapacity();
}

uint64_t ProfileStoreEditing::HistoryMark() {
  return store_.Working().HistoryMark();
}

// Undoes only when the history has moved past `mark`. An equal or older mark changes nothing and
// triggers no repaint.
void ProfileStoreEditing::UndoTo(uint64_t mark) {
  if (store_.Working().HistoryMark() > mark) {
    store_.Working().UndoTo(mark);
    Repaint();
  }
}

// The done flag decides the repaint: with nothing to undo, the window is left alone. Redo follows
// the same rule.
bool ProfileStoreEditing::Undo() {
  const bool done = store_.Working().Undo().done;
  if (done) {
    Repaint();
  }
  return done;
}

bool ProfileStoreEditing::Redo() {
  const bool done = store_.Working().Redo().done;
  if (done) {
    Repaint();
  }
  return done;
}

void ProfileStoreEditing::Repaint() {
  window_.RefreshKeyButtons();
  window_.RefreshGKeyButtons();
}

// ---- KeyEditor ----

KeyEditor::KeyEditor(KeyEditorParts parts) : parts_(std::move(parts)) {}

KeyEditor::~KeyEditor() = default;

// Must run before Open, which returns early while window_ is null. store_ is dereferenced when the
// dialog is first made.
void KeyEditor::Attach(WindowServices& window, KeyEditorStore& store) {
  window_ = &window;
  store_ = &store;
}

// Control ids with no editor target are ignored, as is any call while the editor is already open.
void KeyEditor::Open(uint16_t control_id) {
  const std::optional<model::EditorTarget> target = model::EditorTargetOf(control_id);
  if (!target || window_ == nullptr || IsOpen()) {
    return;
  }
  // The dialog is made on the first Open and kept. Because the closed handler has dialog_ as its
  // context, the handler goes away together with the dialog.
  if (dialog_ == nullptr) {
    dialog_ = new KeyEditorDialog(parts_, *store_, window_->Prompter(), window_->DialogParent());
    QObject::connect(dialog_, &KeyEditorDialog::closed, dialog_, [this] {
      // The highlight is removed before open_control_ is cleared, because Highlight does nothing
      // once it is 0.
      Highlight(false);
      open_control_ = 0;
    });
  }
  std::optional<QRect> anchor;
  SkinButton* button = window_->KeyButton(control_id);
  // An anchor is given only for targets that are not macro-only and whose button is visible;
  // otherwise OpenFor gets no anchor.
  if (!target->macro_only && button != nullptr && button->isVisible()) {
    anchor = QRect(button->mapToGlobal(QPoint(0, 0)), button->size());
  }
  // Set before OpenFor, and reset to 0 when OpenFor fails, so no frame is drawn for an editor that
  // did not open.
  open_control_ = control_id;
  if (!dialog_->OpenFor(*target, anchor)) {
    open_control_ = 0;
    return;
  }
  Highlight(true);
}

bool KeyEditor::IsOpen() const {
  return dialog_ != nullptr && dialog_->IsOpen();
}

void KeyEditor::CloseIfOpen() {
  if (IsOpen()) {
    dialog_->reject();
  }
}

void KeyEditor::ApplyLanguage(int /*slot*/) {
  if (dialog_ != nullptr) {
    dialog_->ApplyLanguage();
  }
}

// Draws or removes a frame in one fixed colour on the button of the open control. With no window,
// or no open control, nothing happens.
void KeyEditor::Highlight(bool on) {
  if (window_ == nullptr || open_control_ == 0) {
    return;
  }
  if (SkinButton* button = window_->KeyButton(open_control_)) {
    button->SetFrame(QColor(0x33, 0xc3, 0xff), on);
  }
}

}  // namespace kelvoran::ui
