// SPDX-License-Identifier: GPL-3.0-or-later
// The key editor's macro page: the macro list, the current macro's actions,
// the recorder and the storage meter. The rules live in model::MacroPageState;
// this view builds the page's controls on the KeyEditorDialog that owns it,
// shows that state and forwards the user's actions to it. Nothing reaches the
// store before StoreMacros (the dialog's Apply). Window thread only.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "model/capture_exit.h"
#include "model/key_editing.h"
#include "model/macro_page.h"
#include "model/prompter.h"
#include "ui/editors/editor_control.h"
#include "ui/editors/key_editor_controls.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTableWidget;

namespace kelvoran::ui {

class KeyEditorStore;
class MacroRecorderFilter;
class SkinButton;
class SkinnedDialog;
struct KeyEditorParts;

class MacroPageView final : public QObject {
  Q_OBJECT

 public:
  // What the page asks of its dialog.
  struct Host {
    // An image button of the dialog with faces from `picture_set`.
    std::function<SkinButton*(KeyEditorControl control, int picture_set)> add_image_button;
    // Shows the dialog's whole state again (this page's included).
    std::function<void()> sync;
    std::function<bool()> open;
    // A recorded key turns Apply on without a whole sync.
    std::function<void()> enable_apply;
  };

  // Builds the page's controls on `dialog`, whose skin is applied. Every
  // reference must outlive the page.
  MacroPageView(SkinnedDialog& dialog, EditorControls& controls, const KeyEditorParts& parts,
                KeyEditorStore& store, model::Prompter& prompter, model::KeyEditorState& state,
                Host host);
  ~MacroPageView() override;

  // A control of the editor other than its image buttons; null for others.
  QWidget* Control(KeyEditorControl control) const;
  const model::MacroPageState& State() const { return page_; }
  bool RecorderInstalled() const;

  // Button captions, column headings and the record-delay label.
  void ApplyLanguage();
  // At the dialog's opening, with the macros as the store has them.
  void Load(const model::MacroList& macros);
  void Close();
  // Shows the macro list, the current macro's rows, its cycle count, the
  // buttons' states and the meter.
  void Sync();
  void SetRecording(bool on);
  // Stores the macros and repairs the keys; false (after telling the user)
  // when the keyboard could not take them.
  bool StoreMacros();

 private:
  void BuildControls();
  void ConnectActions();
  void FillActionRows();
  void SetActionRow(int row);
  void UpdateMeter();
  QString Text(std::string_view key) const;
  // A language text of the page. Each lookup reads the language file, so the
  // page keeps what it read until the opening ends or the language changes;
  // a macro of 4,000 rows would otherwise read it 4,000 times.
  std::string PageText(std::string_view key);
  void MacroChanged();
  void AddMacro();
  void DeleteMacro();
  void RenameMacro(const QString& text);
  void MoveAction(model::MoveTarget target);
  void EditActionCell(int row, int column);
  void CommitDelay(int row, const QString& text);
  void ToggleRecordDelay(bool on);
  // Saves the record-delay option; a failure is told, never silent.
  void SaveRecordDelay(std::string_view value);
  void TypeText();
  model::RecordVerdict RecordKey(model::KeyCode code, model::KeyPhase phase, uint64_t now);

  SkinnedDialog& dialog_;
  const KeyEditorParts& parts_;
  KeyEditorStore& store_;
  model::Prompter& prompter_;
  model::KeyEditorState& state_;
  Host host_;
  std::map<KeyEditorControl, SkinButton*> buttons_;
  EditorControls& controls_;
  QComboBox* macro_list_ = nullptr;
  QLineEdit* cycles_ = nullptr;
  QTableWidget* actions_ = nullptr;
  QCheckBox* record_delay_ = nullptr;
  QLabel* meter_ = nullptr;
  QProgressBar* meter_bar_ = nullptr;
  QLabel* meter_figure_ = nullptr;
  MacroRecorderFilter* recorder_ = nullptr;
  model::MacroPageState page_;
  // Tab or Esc pressed twice ends a recording without keeping the first
  // press (model/capture_exit.h): the page from before it.
  model::CaptureExit record_exit_;
  std::optional<model::MacroPageState> before_first_;
  std::map<std::string, std::string, std::less<>> page_texts_;
  bool name_cut_told_ = false;
};

}  // namespace kelvoran::ui
