// The key editor dialog: four pages (single key, macro, multimedia, function
// key) that choose what one key of the current profile does, skinned from
// "Composite.ini". The rules live in model::KeyEditorState; this window shows
// that state, forwards the user's actions to it and stores its choice through
// a KeyEditorStore. Window thread only.
#pragma once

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
#include "model/key_editing.h"
#include "model/key_table.h"
#include "model/macro_page.h"
#include "model/profile_file.h"
#include "text/atomic_file.h"
#include "ui/editors/on_screen_keyboard.h"
#include "ui/main/main_prompter.h"
#include "ui/skin/skin_button.h"
#include "ui/skin/skin_catalog.h"
#include "ui/skin/skinned_dialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QTableWidget;

namespace kelvoran::ui {

class ColourSwatch;
class KeyCaptureFilter;
class MacroRecorderFilter;

// Control numbers of the dialog.
namespace composite_controls {
// clang-format off
inline constexpr uint16_t kOk             = 1;
inline constexpr uint16_t kCancel         = 2;
inline constexpr uint16_t kApply          = 1015;
inline constexpr uint16_t kSingleKeyPage  = 1028;
inline constexpr uint16_t kMacroPage      = 1029;
inline constexpr uint16_t kMediaPage      = 1030;
inline constexpr uint16_t kFunctionPage   = 1031;
inline constexpr uint16_t kClear          = 1032;
inline constexpr uint16_t kPagePicture    = 1033;
inline constexpr uint16_t kTitlePicture   = 1131;
inline constexpr uint16_t kOnScreenKeys   = 1132;
inline constexpr uint16_t kHeading        = 1199;
inline constexpr uint16_t kSingleHint     = 1201;
inline constexpr uint16_t kKeyField       = 1127;
inline constexpr uint16_t kKeyboardRadio  = 1185;
inline constexpr uint16_t kKeyboardLabel  = 1134;
inline constexpr uint16_t kMouseRadio     = 1186;
inline constexpr uint16_t kMouseLabel     = 1135;
inline constexpr uint16_t kMouseList      = 1187;
inline constexpr uint16_t kMediaLabel     = 1202;
inline constexpr uint16_t kMediaList      = 1128;
inline constexpr uint16_t kFunctionLabel  = 1203;
inline constexpr uint16_t kFunctionList   = 1129;
inline constexpr uint16_t kMacroLabel     = 1200;
inline constexpr uint16_t kMacroList      = 1126;
inline constexpr uint16_t kCyclesLabel    = 1130;
inline constexpr uint16_t kCycles         = 1125;
inline constexpr uint16_t kAddMacro       = 1017;
inline constexpr uint16_t kDeleteMacro    = 1018;
inline constexpr uint16_t kActionList     = 1019;
inline constexpr uint16_t kRecord         = 1020;
inline constexpr uint16_t kDeleteAction   = 1021;
inline constexpr uint16_t kClearActions   = 1022;
inline constexpr uint16_t kMoveTop        = 1023;
inline constexpr uint16_t kMoveUp         = 1024;
inline constexpr uint16_t kMoveDown       = 1025;
inline constexpr uint16_t kMoveBottom     = 1026;
inline constexpr uint16_t kRecordDelay    = 1027;
inline constexpr uint16_t kRecordDelayLabel = 1133;
// The storage meter has no resource number of its own.
inline constexpr uint16_t kMacroMeter     = 2001;
inline constexpr uint16_t kTypeText       = 2002;
// clang-format on
}  // namespace composite_controls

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
};

struct KeyEditorParts {
  std::filesystem::path layout_file;  // Skins/Composite.ini
  model::TextLookup text;             // section "TEXT"
  std::function<void()> open_help;    // F1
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
  KeyEditorDialog(KeyEditorParts parts, KeyEditorStore& store, MainPrompter& prompter,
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
  SkinButton* Button(uint16_t id) const;
  QWidget* Control(uint16_t id) const;
  bool CaptureInstalled() const;
  bool RecorderInstalled() const;
  const model::MacroPageState& MacroPage() const { return macro_page_; }

 signals:
  // The dialog closed (OK, Cancel, Esc never).
  void closed();

 protected:
  bool SetUpForOpening() override;
  void keyPressEvent(QKeyEvent* event) override;
  void done(int result) override;

 private:
  void BuildControls();
  SkinButton* AddImageButton(uint16_t id, std::string_view key, int picture_set);
  template <typename Widget>
  Widget* AddControl(uint16_t id, std::string_view key);
  void FillLists();
  void SetFaces(uint16_t id, int picture_set);
  DeferredFaces FacesOfSet(int picture_set, const skin_catalog::FaceOrder& order) const;
  void ReleasePictures();
  void ConnectActions();
  // Shows the state: page, picture sets, selections, enabled controls and
  // the capture filter.
  void Sync();
  void Place(std::optional<QRect> anchor);
  void StartOnScreenKeyboard();
  void Captured(model::KeyCode code);
  QString Text(std::string_view key) const;

  // ---- The macro page (key_editor_macro_page.cpp) ----
  void BuildMacroControls();
  void ConnectMacroActions();
  // Button captions, column headings and the record-delay label.
  void ApplyMacroLanguage();
  void LoadMacroPage();
  // Shows the macro list, the current macro's rows, its cycle count, the
  // buttons' states and the meter.
  void SyncMacroPage();
  void FillActionRows();
  void SetActionRow(int row);
  void UpdateMeter();
  // A language text of the macro page. Each lookup reads the language file,
  // so the page keeps what it read until the opening ends or the language
  // changes; a macro of 4,000 rows would otherwise read it 4,000 times.
  std::string PageText(std::string_view key);
  void MacroChanged();
  void AddMacro();
  void DeleteMacro();
  void RenameMacro(const QString& text);
  void SetRecording(bool on);
  void MoveAction(model::MoveTarget target);
  void EditActionCell(int row, int column);
  void CommitDelay(int row, const QString& text);
  void ToggleRecordDelay(bool on);
  // Saves the record-delay option; a failure is told, never silent.
  void SaveRecordDelay(std::string_view value);
  void TypeText();
  model::RecordVerdict RecordKey(model::KeyCode code, model::KeyPhase phase, uint64_t now);
  // Stores the macros and repairs the keys; false (after telling the user)
  // when the keyboard could not take them.
  bool StoreMacros();
  void CloseMacroPage();

  KeyEditorParts parts_;
  KeyEditorStore& store_;
  MainPrompter& prompter_;
  model::KeyEditorState state_;
  // The macros as this opening shows them.
  model::MacroList macros_;
  // Loaded when first drawn and released at every closing: a closed editor
  // would otherwise keep some 30 MB of pictures for the program's life.
  std::vector<std::shared_ptr<DeferredSurface>> pictures_;
  std::map<uint16_t, SkinButton*> buttons_;
  std::map<uint16_t, QWidget*> controls_;
  std::map<uint16_t, QPoint> sources_;
  QLineEdit* key_field_ = nullptr;
  QRadioButton* keyboard_radio_ = nullptr;
  QRadioButton* mouse_radio_ = nullptr;
  QListWidget* mouse_list_ = nullptr;
  QListWidget* media_list_ = nullptr;
  QListWidget* function_list_ = nullptr;
  QComboBox* macro_list_ = nullptr;
  QLineEdit* cycles_ = nullptr;
  QTableWidget* actions_ = nullptr;
  QCheckBox* record_delay_ = nullptr;
  QLabel* meter_ = nullptr;
  KeyCaptureFilter* capture_ = nullptr;
  MacroRecorderFilter* recorder_ = nullptr;
  model::MacroPageState macro_page_;
  std::map<std::string, std::string, std::less<>> page_texts_;
  bool name_cut_told_ = false;
  bool set_up_ = false;
  bool open_ = false;
};

}  // namespace kelvoran::ui
