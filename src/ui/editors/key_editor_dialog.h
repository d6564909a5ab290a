// SPDX-License-Identifier: GPL-3.0-or-later
// The key editor dialog: four pages (single key, macro, multimedia, function
// key) that choose what one key of the current profile does, skinned from
// "Composite.ini". The rules live in model::KeyEditorState; this window shows
// that state, forwards the user's actions to it and stores its choice through
// a KeyEditorStore. The macro page is a view of its own (macro_page_view.h)
// that the dialog owns and shows and hides with the page. Window thread only.
#pragma once

#include <QFont>
#include <QImage>
#include <QPointer>
#include <QRect>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/assignment_text.h"
#include "model/capture_exit.h"
#include "model/key_editing.h"
#include "model/key_legends.h"
#include "model/key_table.h"
#include "model/macro_page.h"
#include "model/profile_file.h"
#include "model/prompter.h"
#include "text/atomic_file.h"
#include "ui/editors/editor_control.h"
#include "ui/editors/key_editor_controls.h"
#include "ui/editors/on_screen_keyboard.h"
#include "ui/skin/skin_button.h"
#include "ui/skin/skin_catalog.h"
#include "ui/skin/skinned_dialog.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace kelvoran::ui {

class KeyCaptureFilter;
class MacroPageView;

// What the editor needs of the profile store. Quick calls only: the window
// thread never waits for the keyboard.
class KeyEditorStore {
 public:
  virtual ~KeyEditorStore() = default;
  // The keyboard's active profile as last read; -1 when unknown.
  virtual int CurrentProfile() = 0;
  virtual model::KeyAssignment Assignment(int profile, uint16_t record) = 0;
  virtual model::MacroList Macros() = 0;
  // Stores the choice under the store lock (the key's text released), then
  // repaints the key buttons; the store turns the main window's Apply on.
  virtual void Store(int profile, uint16_t record, const model::AssignmentParse& parsed) = 0;
  // Whether some key of any profile plays macro `id`; when one does, the
  // all-profiles request is set, as deleting the macro changes them all.
  virtual bool MacroInUse(uint16_t id) = 0;
  // Runs `edit` (which may run more than once) on the store's data under
  // the store lock and repaints the key buttons; the store turns the main
  // window's Apply on when something changed.
  virtual void EditMacros(const std::function<void(model::StoreData&)>& edit) = 0;
  // The keyboard's macro area in bytes; 0 while unknown.
  virtual size_t MacroCapacity() = 0;
  // The store's history of edits: a mark of its newest step, the steps made
  // since a mark taken back, and one step back or forward (true when taken).
  virtual uint64_t HistoryMark() { return 0; }
  virtual void UndoTo(uint64_t /*mark*/) {}
  virtual bool Undo() { return false; }
  virtual bool Redo() { return false; }
};

struct KeyEditorParts {
  std::filesystem::path layout_file;  // Skins/Composite.ini
  model::TextLookup text;             // section "TEXT"
  // The names the desktop's keyboard layout gives keys.
  model::KeyLegends legends = model::KeyLegends::UsEnglish();
  std::function<void()> open_help;  // F1
  OnScreenKeyboard on_screen_keyboard;
  // The desktop may take the Super keys before this program sees them; the
  // hint of the single-key page says so.
  bool desktop_keeps_super = false;
  // The record-delay option in the per-user settings, by value name; both
  // may be empty (the option then lives for the opening only). A failed write
  // is told to the user; the option then holds for this opening only.
  std::function<std::optional<std::string>(std::string_view name)> read_profiles_setting;
  std::function<text::FileStatus(std::string_view name, std::string_view value)>
      write_profiles_setting;
  // Asks for a line of text to type and the delay after each key; nothing
  // when the user cancels. An input dialog when empty.
  struct TextToType {
    QString text;
    int delay_ms = 0;
  };
  std::function<std::optional<TextToType>(QWidget* parent)> ask_text_to_type;
  // Milliseconds for the recorder; a monotonic clock when empty.
  std::function<uint64_t()> clock;
};

class KeyEditorDialog : public SkinnedDialog {
  Q_OBJECT

 public:
  // `store` and `prompter` must outlive the dialog.
  KeyEditorDialog(KeyEditorParts parts, KeyEditorStore& store, model::Prompter& prompter,
                  QWidget* parent = nullptr);
  ~KeyEditorDialog() override;

  // Opens the dialog for `target`, beside `anchor` (a key button's screen
  // rectangle) or centred when there is none. False when the skin cannot
  // be applied or the dialog is open already.
  bool OpenFor(const model::EditorTarget& target, std::optional<QRect> anchor);
  bool IsOpen() const { return open_; }
  // Stores the current choice; false (after telling the user) when nothing
  // could be stored.
  bool Apply();
  // Sets every text from the current language.
  void ApplyLanguage();

  // ---- For the launcher and tests ----
  const model::KeyEditorState& State() const { return state_; }
  SkinButton* Button(KeyEditorControl control) const;
  QWidget* Control(KeyEditorControl control) const;
  bool CaptureInstalled() const;
  // Whether the key field takes the keys pressed (model/capture_exit.h).
  bool CaptureArmed() const { return armed_; }
  bool RecorderInstalled() const;
  const model::MacroPageState& MacroPage() const;

 signals:
  // The dialog closed (OK, Cancel, Esc never).
  void closed();

 protected:
  bool SetUpForOpening() override;
  void keyPressEvent(QKeyEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  SkinButton* AddImageButton(KeyEditorControl control, int picture_set);
  void BuildMacroPage();
  void FillLists();
  void SetFaces(KeyEditorControl control, int picture_set);
  DeferredFaces FacesOfSet(int picture_set, const skin_catalog::FaceOrder& order) const;
  void ReleasePictures();
  void ConnectActions();
  // Undo and Redo: a step of the store's history, then the editor shows the
  // store as it is now.
  void StepHistory(bool forward);
  // Shows the state: page, picture sets, selections, enabled controls and
  // the capture filter.
  void Sync();
  void Place(std::optional<QRect> anchor);
  void StartOnScreenKeyboard();
  void Captured(model::KeyCode code);
  // Arms the key field and gives it the focus.
  void ArmKeyField();
  // A repeated Tab or Esc: the field lets go and the focus moves on.
  void LeaveKeyField(bool forward);
  QString Text(std::string_view key) const;
  QString HeadingText() const;
  // The single-key hint grows down to the key field and then takes a smaller
  // font, so that no sentence is cut off in any language.
  void FitSingleHint();

  KeyEditorParts parts_;
  KeyEditorStore& store_;
  model::Prompter& prompter_;
  model::KeyEditorState state_;
  // The macros as this opening shows them.
  model::MacroList macros_;
  // Loaded when first drawn and released at every closing: a closed editor
  // would otherwise keep some 30 MB of pictures for the program's life.
  std::vector<std::shared_ptr<DeferredSurface>> pictures_;
  std::map<KeyEditorControl, SkinButton*> buttons_;
  // Shared with the macro page.
  EditorControls controls_{*this};
  std::map<KeyEditorControl, QPoint> sources_;
  QLineEdit* key_field_ = nullptr;
  QRadioButton* keyboard_radio_ = nullptr;
  QRadioButton* mouse_radio_ = nullptr;
  QListWidget* mouse_list_ = nullptr;
  QCheckBox* disable_key_ = nullptr;
  QListWidget* media_list_ = nullptr;
  QListWidget* function_list_ = nullptr;
  KeyCaptureFilter* capture_ = nullptr;
  // The key field takes keys only while armed: from the opening, a switch to
  // its page or the user coming into it, until the user leaves it.
  bool armed_ = false;
  model::CaptureExit capture_exit_;
  // The choice before a first Tab or Esc was taken, for its repeat to undo.
  std::optional<model::KeyEditorState> before_first_;
  MacroPageView* macro_page_ = nullptr;  // a child of the dialog, built with the controls
  // The hint's place and font as the skin gave them, before any fitting.
  QRect hint_rect_;
  QFont hint_font_;
  bool set_up_ = false;
  bool open_ = false;
  int profile_ = -1;  // the profile this opening edits; -1 when unknown
  // The store's newest step when this opening began: Cancel takes back the
  // steps made since.
  uint64_t history_mark_ = 0;
};

}  // namespace kelvoran::ui
