// The key editor's macro page: the macro list, its actions, the recorder and
// the storage meter. The rules live in model::MacroPageState.
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableWidget>

#include "model/macro_editing.h"
#include "text/language.h"
#include "ui/editors/key_editor_dialog.h"
#include "ui/editors/macro_recorder.h"
#include "ui/skin/colour_swatch.h"
#include "ui/skin/skin_catalog.h"
#include "ui/skin/skin_placement.h"

namespace kelvoran::ui {

namespace catalog = skin_catalog;
namespace cc = composite_controls;

namespace {

struct MacroButtonRow {
  uint16_t id;
  std::string_view layout_key;
  std::string_view caption_key;  // "" for none
};
// clang-format off
constexpr std::array<MacroButtonRow, 9> kMacroButtons = {{
    {cc::kAddMacro,      "FUNC_MACRO_ADD",         ""},
    {cc::kDeleteMacro,   "FUNC_MACRO_DELETE",      ""},
    {cc::kRecord,        "FUNC_MACRO_RECORD",      "A_RECORD"},
    {cc::kDeleteAction,  "FUNC_MACRO_DELETE2",     "A_DELETE"},
    {cc::kClearActions,  "FUNC_MACRO_CLEAR",       "A_CLEAR"},
    {cc::kMoveTop,       "FUNC_MACRO_UP_TOP",      "A_TOP"},
    {cc::kMoveUp,        "FUNC_MACRO_UP",          "A_UP"},
    {cc::kMoveDown,      "FUNC_MACRO_DOWN",        "A_DOWN"},
    {cc::kMoveBottom,    "FUNC_MACRO_DOWN_BOTTOM", "A_BOTTOM"},
}};
// clang-format on

constexpr int kNameFieldHeight = 26;
constexpr int kActionColumnWidth = 63;
// Headings shrink to fit their column down to this size, then elide.
constexpr qreal kMinHeadingPoints = 6.0;
// The meter sits in the free space under the name field.
constexpr QRect kMeterRect(190, 170, 180, 124);
constexpr QRect kTypeTextRect(190, 302, 180, 28);

const QString kPressText = QStringLiteral("\u2193");
const QString kReleaseText = QStringLiteral("  \u2191");

// The columns keep their width whatever the language, so a long heading
// gets a smaller font rather than a cut word.
QFont HeadingFont(const QHeaderView& header, const QStringList& headings) {
  const int margins =
      2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header) + 2;
  QFont font = header.parentWidget() != nullptr ? header.parentWidget()->font() : header.font();
  const auto fits = [&](QFont candidate) {
    // A heading turns bold while its column is selected.
    candidate.setBold(true);
    const QFontMetrics metrics(candidate);
    for (const QString& text : headings) {
      if (metrics.horizontalAdvance(text) + margins > kActionColumnWidth) {
        return false;
      }
    }
    return true;
  };
  if (font.pointSizeF() <= 0) {
    return font;  // sized in pixels: nothing to step
  }
  while (!fits(font) && font.pointSizeF() - 0.5 >= kMinHeadingPoints) {
    font.setPointSizeF(font.pointSizeF() - 0.5);
  }
  return font;
}

QString StateText(uint16_t state) {
  return state == model::MacroAction::kRelease ? kReleaseText : kPressText;
}

std::u16string U16(const QString& text) {
  return text.toStdU16String();
}

}  // namespace

bool KeyEditorDialog::RecorderInstalled() const {
  return recorder_ != nullptr && recorder_->Installed();
}

void KeyEditorDialog::BuildMacroControls() {
  ButtonTextStyle caption;
  caption.draw_text = true;
  caption.points = 9;
  caption.face_name = QStringLiteral("Arial Unicode MS");
  caption.colors = {Qt::white, Qt::white, Qt::white, QColor(0x70, 0x74, 0x7c), Qt::white};
  for (const MacroButtonRow& row : kMacroButtons) {
    SkinButton* button = AddImageButton(row.id, row.layout_key, catalog::kCompositeMacroSet);
    if (!row.caption_key.empty()) {
      button->SetTextStyle(caption);
    }
  }
  macro_list_ = AddControl<QComboBox>(cc::kMacroList, "FUNC_MACRO_LIST");
  macro_list_->setEditable(true);
  macro_list_->setInsertPolicy(QComboBox::NoInsert);
  macro_list_->setMaxVisibleItems(20);
  macro_list_->setGeometry(macro_list_->x(), macro_list_->y(), macro_list_->width(),
                           kNameFieldHeight);
  cycles_ = AddControl<QLineEdit>(cc::kCycles, "FUNC_MACRO_CYCLES");
  actions_ = AddControl<QTableWidget>(cc::kActionList, "FUNC_MACRO_LIST2");
  actions_->setColumnCount(3);
  actions_->setSelectionBehavior(QAbstractItemView::SelectRows);
  actions_->setSelectionMode(QAbstractItemView::SingleSelection);
  actions_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  actions_->verticalHeader()->hide();
  for (int column = 0; column < 3; ++column) {
    actions_->setColumnWidth(column, kActionColumnWidth);
  }
  actions_->horizontalHeader()->setTextElideMode(Qt::ElideRight);
  record_delay_ = AddControl<QCheckBox>(cc::kRecordDelay, "FUNC_MACRO_RECORD_DELAY");
  AddControl<ColourSwatch>(cc::kRecordDelayLabel, "FUNC_MACRO_RECORD_DELAY2");
  meter_ = AddControl<ColourSwatch>(cc::kMacroMeter, "");
  meter_->setObjectName(QStringLiteral("MACRO_METER"));
  meter_->setGeometry(kMeterRect);
  meter_->setWordWrap(true);
  meter_->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  auto* type_text = AddControl<QPushButton>(cc::kTypeText, "");
  type_text->setObjectName(QStringLiteral("MACRO_TYPE_TEXT"));
  type_text->setGeometry(kTypeTextRect);

  recorder_ = new MacroRecorderFilter(
      [this](model::KeyCode code, model::KeyPhase phase, uint64_t now) {
        return RecordKey(code, phase, now);
      },
      parts_.clock ? parts_.clock : std::function<uint64_t()>(MonotonicMilliseconds), this);
}

void KeyEditorDialog::ConnectMacroActions() {
  connect(macro_list_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0) {
      macro_page_.Select(static_cast<size_t>(index));
      MacroChanged();
    }
  });
  connect(macro_list_->lineEdit(), &QLineEdit::textEdited, this,
          [this](const QString& text) { RenameMacro(text); });
  connect(cycles_, &QLineEdit::textEdited, this, [this](const QString& text) {
    const int corrected = macro_page_.SetCycleText(text.toStdString());
    if (QString::number(corrected) != text) {
      cycles_->setText(QString::number(corrected));
    }
    state_.SetCycles(corrected);
    MacroChanged();
  });
  connect(buttons_.at(cc::kAddMacro), &QAbstractButton::clicked, this, [this] { AddMacro(); });
  connect(buttons_.at(cc::kDeleteMacro), &QAbstractButton::clicked, this,
          [this] { DeleteMacro(); });
  connect(buttons_.at(cc::kRecord), &QAbstractButton::clicked, this,
          [this] { SetRecording(!macro_page_.Recording()); });
  connect(buttons_.at(cc::kDeleteAction), &QAbstractButton::clicked, this, [this] {
    if (macro_page_.DeleteSelectedRow()) {
      MacroChanged();
    }
  });
  connect(buttons_.at(cc::kClearActions), &QAbstractButton::clicked, this, [this] {
    if (!macro_page_.Rows().empty() &&
        prompter_.AskYesNo(this, Text("MACRO_ACTION_CLEAR_CONFIRM"))) {
      macro_page_.ClearRows();
      MacroChanged();
    }
  });
  const std::array<std::pair<uint16_t, model::MoveTarget>, 4> moves = {{
      {cc::kMoveTop, model::MoveTarget::kTop},
      {cc::kMoveUp, model::MoveTarget::kUp},
      {cc::kMoveDown, model::MoveTarget::kDown},
      {cc::kMoveBottom, model::MoveTarget::kBottom},
  }};
  for (const auto& [id, target] : moves) {
    connect(buttons_.at(id), &QAbstractButton::clicked, this,
            [this, target = target] { MoveAction(target); });
  }
  connect(actions_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    macro_page_.SelectRow(row >= 0 ? std::optional<size_t>(static_cast<size_t>(row))
                                   : std::nullopt);
  });
  connect(actions_, &QTableWidget::cellDoubleClicked, this,
          [this](int row, int column) { EditActionCell(row, column); });
  connect(record_delay_, &QCheckBox::clicked, this, [this](bool on) { ToggleRecordDelay(on); });
  connect(static_cast<QPushButton*>(controls_.at(cc::kTypeText)), &QPushButton::clicked, this,
          [this] { TypeText(); });
}

void KeyEditorDialog::ApplyMacroLanguage() {
  page_texts_.clear();
  for (const MacroButtonRow& row : kMacroButtons) {
    if (!row.caption_key.empty()) {
      buttons_.at(row.id)->setText(Text(row.caption_key));
    }
  }
  const QStringList headings = {Text("MACRO_KEYS_TISHI"), Text("MACRO_ACTION_TISHI"),
                                Text("MACRO_DELAY_MS")};
  actions_->setHorizontalHeaderLabels(headings);
  actions_->horizontalHeader()->setFont(HeadingFont(*actions_->horizontalHeader(), headings));
  static_cast<QLabel*>(controls_.at(cc::kRecordDelayLabel))->setText(Text("RECORD_DELAY"));
}

// ---- Opening and closing ----

void KeyEditorDialog::LoadMacroPage() {
  page_texts_.clear();
  macro_page_.Load(macros_);
  name_cut_told_ = false;
  bool on = false;
  if (parts_.read_profiles_setting) {
    const std::string name = parts_.text("MACRO_ACTION_RECORD_DELAY");
    const model::RecordDelayOption option =
        model::ParseRecordDelayOption(parts_.read_profiles_setting(name).value_or("0"));
    on = option.on;
    if (!option.normal) {
      SaveRecordDelay("0");
    }
  }
  macro_page_.SetRecordDelay(on);
  const QSignalBlocker block(record_delay_);
  record_delay_->setChecked(on);
}

void KeyEditorDialog::CloseMacroPage() {
  SetRecording(false);
  macro_page_.Close();
  const QSignalBlocker block(macro_list_);
  macro_list_->clear();
  actions_->setRowCount(0);
}

// ---- Showing ----

void KeyEditorDialog::SetActionRow(int row) {
  const model::MacroAction& action = macro_page_.Rows()[static_cast<size_t>(row)];
  const std::array<QString, 3> texts = {
      QString::fromStdString(
          model::KeyName(action.key, [this](std::string_view key) { return PageText(key); })),
      StateText(action.state), QString::number(action.delay_ms)};
  for (int column = 0; column < 3; ++column) {
    QTableWidgetItem* item = actions_->item(row, column);
    if (item == nullptr) {
      actions_->setItem(row, column, new QTableWidgetItem(texts[static_cast<size_t>(column)]));
    } else {
      item->setText(texts[static_cast<size_t>(column)]);
    }
  }
}

void KeyEditorDialog::FillActionRows() {
  const QSignalBlocker block(actions_);
  actions_->setUpdatesEnabled(false);
  const int count = static_cast<int>(macro_page_.Rows().size());
  actions_->setRowCount(count);
  for (int row = 0; row < count; ++row) {
    SetActionRow(row);
  }
  if (macro_page_.SelectedRow()) {
    const int selected = static_cast<int>(*macro_page_.SelectedRow());
    actions_->setCurrentCell(selected, 0);
    actions_->scrollToItem(actions_->item(selected, 0));
  } else {
    actions_->setCurrentCell(-1, -1);
  }
  actions_->setUpdatesEnabled(true);
}

void KeyEditorDialog::SyncMacroPage() {
  // The key's choice follows the page's current macro.
  const std::optional<size_t> wanted = state_.MacroIndex();
  if (wanted && wanted != macro_page_.Current() && *wanted < macro_page_.Macros().size() &&
      !macro_page_.Recording()) {
    macro_page_.Select(*wanted);
  }
  {
    const QSignalBlocker block(macro_list_);
    const model::MacroList& macros = macro_page_.Macros();
    const QString edited = macro_list_->currentText();
    if (macro_list_->count() != static_cast<int>(macros.size())) {
      macro_list_->clear();
      for (const model::Macro& macro : macros) {
        macro_list_->addItem(QString::fromStdU16String(macro.Name()));
      }
    } else {
      for (size_t i = 0; i < macros.size(); ++i) {
        macro_list_->setItemText(static_cast<int>(i), QString::fromStdU16String(macros[i].Name()));
      }
    }
    const int current = macro_page_.Current() ? static_cast<int>(*macro_page_.Current()) : -1;
    if (macro_list_->currentIndex() != current) {
      macro_list_->setCurrentIndex(current);
    } else if (macro_list_->lineEdit()->hasFocus()) {
      // While the user types, the field keeps the typed text.
      const int cursor = macro_list_->lineEdit()->cursorPosition();
      macro_list_->setEditText(edited);
      macro_list_->lineEdit()->setCursorPosition(cursor);
    }
  }
  {
    const QSignalBlocker block(cycles_);
    if (cycles_->text() != QString::number(macro_page_.CycleCount())) {
      cycles_->setText(QString::number(macro_page_.CycleCount()));
    }
  }
  FillActionRows();

  const bool has_macro = macro_page_.Current().has_value();
  const bool recording = macro_page_.Recording();
  for (uint16_t id : {cc::kRecord, cc::kDeleteAction, cc::kClearActions, cc::kMoveTop, cc::kMoveUp,
                      cc::kMoveDown, cc::kMoveBottom}) {
    buttons_.at(id)->setEnabled(has_macro);
  }
  buttons_.at(cc::kAddMacro)->setEnabled(!recording);
  buttons_.at(cc::kDeleteMacro)->setEnabled(!recording && has_macro);
  macro_list_->setEnabled(!recording);
  auto* type_text = static_cast<QPushButton*>(controls_.at(cc::kTypeText));
  type_text->setEnabled(has_macro && !recording);
  type_text->setText(QString::fromStdString(PageText("MACRO_TYPE_TEXT")));
  cycles_->setEnabled(has_macro);
  buttons_.at(cc::kRecord)
      ->setText(QString::fromStdString(
          PageText(recording ? "MACRO_ACTION_STOP_RECORD" : "MACRO_ACTION_RECORD")));
  buttons_.at(cc::kRecord)->SetActive(recording);
  UpdateMeter();
}

void KeyEditorDialog::UpdateMeter() {
  const model::MacroMeter meter = model::MeasureMacros(macro_page_.Saved(), store_.MacroCapacity());
  const std::string used = std::to_string(meter.used_bytes);
  std::string text;
  if (meter.capacity == 0) {
    text = text::FormatText(PageText("MACRO_METER_UNKNOWN"), used);
  } else {
    text = text::FormatText(PageText(meter.fits ? "MACRO_METER" : "MACRO_METER_OVER"),
                            used + " / " + std::to_string(meter.capacity));
  }
  text +=
      "\n" + text::FormatNumber(PageText("MACRO_METER_COUNT"), static_cast<uint32_t>(meter.count));
  if (meter.fits && meter.names_dropped) {
    text += "\n" + PageText("MACRO_METER_NO_NAMES");
  }
  meter_->setText(QString::fromStdString(text));
}

std::string KeyEditorDialog::PageText(std::string_view key) {
  auto found = page_texts_.find(key);
  if (found == page_texts_.end()) {
    found = page_texts_.emplace(std::string(key), parts_.text(key)).first;
  }
  return found->second;
}

// ---- The user's actions ----

void KeyEditorDialog::MacroChanged() {
  state_.SetMacros(macro_page_.Macros(), macro_page_.Current(), macro_page_.CycleCount());
  state_.SetApplyEnabled(true);
  Sync();
}

void KeyEditorDialog::AddMacro() {
  if (!macro_page_.Add(U16(Text("MACRO_NEW_PREFIX")))) {
    prompter_.Warn(this, QString::fromStdString(
                             text::FormatNumber(parts_.text("MACRO_ERR_MAX"), model::kMaxMacros)));
    return;
  }
  MacroChanged();
}

void KeyEditorDialog::DeleteMacro() {
  if (!macro_page_.Current() || macro_page_.Recording()) {
    return;
  }
  if (const std::optional<uint16_t> id = macro_page_.IdToCheckBeforeDelete()) {
    if (store_.MacroInUse(*id) && !prompter_.AskYesNo(this, Text("MACRO_DELETE_CONFIRM_OF_KEYS"))) {
      return;
    }
  }
  macro_page_.DeleteCurrent();
  MacroChanged();
}

void KeyEditorDialog::RenameMacro(const QString& text) {
  const model::MacroPageState::Renamed renamed =
      macro_page_.Rename(U16(text), U16(Text("MACRO_NEW_PREFIX")));
  if (renamed.cut && !name_cut_told_) {
    name_cut_told_ = true;
    prompter_.Warn(this, QString::fromStdString(text::FormatNumber(parts_.text("MACRO_NAME_CUT"),
                                                                   model::kMaxMacroNameUnits)));
  }
  MacroChanged();
}

void KeyEditorDialog::SetRecording(bool on) {
  if (on == macro_page_.Recording()) {
    return;
  }
  if (on) {
    const uint64_t now = parts_.clock ? parts_.clock() : MonotonicMilliseconds();
    if (!macro_page_.StartRecording(now)) {
      return;
    }
  } else {
    macro_page_.StopRecording();
  }
  recorder_->SetInstalled(on);
  if (open_) {
    Sync();
  }
}

model::RecordVerdict KeyEditorDialog::RecordKey(model::KeyCode code, model::KeyPhase phase,
                                                uint64_t now) {
  const size_t rows = macro_page_.Rows().size();
  const model::RecordVerdict verdict = macro_page_.RecordKeyEvent(code, phase, now);
  if (verdict == model::RecordVerdict::kRecorded && macro_page_.Rows().size() != rows) {
    state_.SetApplyEnabled(true);
    // Only the rows around the insertion change; the rest stay as shown.
    const QSignalBlocker block(actions_);
    const int selected = static_cast<int>(*macro_page_.SelectedRow());
    const int inserted = static_cast<int>(macro_page_.Rows().size() - rows);
    for (int i = 0; i < inserted; ++i) {
      actions_->insertRow(selected - inserted + 1);
    }
    for (int row = std::max(0, selected - inserted); row <= selected; ++row) {
      SetActionRow(row);
    }
    actions_->setCurrentCell(selected, 0);
    actions_->scrollToItem(actions_->item(selected, 0));
    buttons_.at(cc::kApply)->setEnabled(true);
    UpdateMeter();
  }
  return verdict;
}

void KeyEditorDialog::MoveAction(model::MoveTarget target) {
  if (!macro_page_.MoveSelectedRow(target)) {
    return;
  }
  MacroChanged();
  actions_->setFocus();
}

void KeyEditorDialog::EditActionCell(int row, int column) {
  if (row < 0 || static_cast<size_t>(row) >= macro_page_.Rows().size()) {
    return;
  }
  const model::MacroAction action = macro_page_.Rows()[static_cast<size_t>(row)];
  const auto finish = [this](QWidget* editor) {
    editor->deleteLater();
    MacroChanged();
  };
  switch (static_cast<model::ActionColumn>(column)) {
    case model::ActionColumn::kKey: {
      auto* keys = new QComboBox(actions_);
      for (uint16_t index = 0; index < model::kKeyListEntries; ++index) {
        keys->addItem(QString::fromStdString(model::ListIndexName(index, parts_.text)));
      }
      keys->setCurrentIndex(model::KeyCodeToListIndex(action.key));
      actions_->setCellWidget(row, column, keys);
      connect(keys, &QComboBox::activated, this, [this, row, keys, finish](int index) {
        actions_->removeCellWidget(row, 0);
        macro_page_.SetRowKey(static_cast<size_t>(row), static_cast<uint16_t>(index));
        finish(keys);
      });
      keys->showPopup();
      return;
    }
    case model::ActionColumn::kState: {
      auto* states = new QComboBox(actions_);
      states->addItems({kPressText, kReleaseText});
      states->setCurrentIndex(action.state == model::MacroAction::kRelease ? 1 : 0);
      actions_->setCellWidget(row, column, states);
      connect(states, &QComboBox::activated, this, [this, row, states, finish](int index) {
        actions_->removeCellWidget(row, 1);
        macro_page_.SetRowState(static_cast<size_t>(row), static_cast<uint16_t>(index));
        finish(states);
      });
      states->showPopup();
      return;
    }
    case model::ActionColumn::kDelay: {
      SetRecording(false);
      auto* delay = new QLineEdit(QString::number(action.delay_ms), actions_);
      delay->setValidator(
          new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), delay));
      actions_->setCellWidget(row, column, delay);
      delay->setFocus();
      delay->selectAll();
      connect(delay, &QLineEdit::editingFinished, this, [this, row, delay] {
        // editingFinished may come twice (Return, then the focus leaving).
        if (actions_->cellWidget(row, 2) != delay) {
          return;
        }
        const QString text = delay->text();
        actions_->removeCellWidget(row, 2);
        delay->deleteLater();
        CommitDelay(row, text);
      });
      return;
    }
  }
  prompter_.Warn(this, Text("MACRO_ACTION_ERR_MODIFY"));
}

void KeyEditorDialog::CommitDelay(int row, const QString& text) {
  const model::TypedDelay typed =
      macro_page_.SetRowDelay(static_cast<size_t>(row), text.toStdString());
  if (typed.message == model::DelayMessage::kTooLong) {
    prompter_.Warn(this, QString::fromStdString(text::FormatNumber(
                             parts_.text("MACRO_ACTION_ERR_DELAY_MAX"), model::kMaxTypedDelayMs)));
  } else if (typed.message == model::DelayMessage::kNegative) {
    prompter_.Warn(this, QString::fromStdString(
                             text::FormatNumber(parts_.text("MACRO_ACTION_ERR_DELAY_MIN"), 0)));
  }
  MacroChanged();
}

void KeyEditorDialog::ToggleRecordDelay(bool on) {
  macro_page_.SetRecordDelay(on);
  SaveRecordDelay(on ? "1" : "0");
}

void KeyEditorDialog::SaveRecordDelay(std::string_view value) {
  if (!parts_.write_profiles_setting) {
    return;
  }
  const text::FileStatus saved =
      parts_.write_profiles_setting(parts_.text("MACRO_ACTION_RECORD_DELAY"), value);
  if (!saved) {
    prompter_.Warn(this, QString::fromStdString(text::FormatText(
                             parts_.text("MACRO_RECORD_DELAY_SAVE_FAILED"), saved.message())));
  }
}

void KeyEditorDialog::TypeText() {
  if (!macro_page_.Current() || macro_page_.Recording()) {
    return;
  }
  std::optional<KeyEditorParts::TextToType> wanted;
  if (parts_.ask_text_to_type) {
    wanted = parts_.ask_text_to_type(this);
  } else {
    bool ok = false;
    KeyEditorParts::TextToType asked;
    asked.text =
        QInputDialog::getText(this, Text("MACRO_TYPE_TEXT"), Text("MACRO_TYPE_TEXT_PROMPT"),
                              QLineEdit::Normal, QString(), &ok);
    if (ok) {
      asked.delay_ms =
          QInputDialog::getInt(this, Text("MACRO_TYPE_TEXT"), Text("MACRO_TYPE_TEXT_DELAY"), 20, 0,
                               static_cast<int>(model::kMaxTypedDelayMs), 10, &ok);
    }
    if (ok) {
      wanted = asked;
    }
  }
  if (!wanted || wanted->text.isEmpty()) {
    return;
  }
  const model::TypedText typed = model::TypeTextActions(
      U16(wanted->text), static_cast<uint32_t>(std::max(0, wanted->delay_ms)));
  if (!typed.untypeable.empty()) {
    prompter_.Warn(this, QString::fromStdString(text::FormatText(
                             parts_.text("MACRO_TYPE_TEXT_UNTYPEABLE"),
                             QString::fromStdU16String(typed.untypeable).toStdString())));
    return;
  }
  if (macro_page_.Rows().size() + typed.actions.size() > model::kMaxMacroActions) {
    prompter_.Warn(this, QString::fromStdString(text::FormatNumber(
                             parts_.text("MACRO_TYPE_TEXT_TOO_LONG"), model::kMaxMacroActions)));
    return;
  }
  macro_page_.InsertRows(typed.actions);
  MacroChanged();
}

bool KeyEditorDialog::StoreMacros() {
  // An open delay editor is accepted first.
  for (int row = 0; row < actions_->rowCount(); ++row) {
    if (auto* delay = qobject_cast<QLineEdit*>(actions_->cellWidget(row, 2))) {
      const QString text = delay->text();
      actions_->removeCellWidget(row, 2);
      delay->deleteLater();
      CommitDelay(row, text);
    }
  }
  SetRecording(false);
  const model::MacroMeter meter = model::MeasureMacros(macro_page_.Saved(), store_.MacroCapacity());
  if (!meter.fits) {
    prompter_.Warn(this, Text("EXTRA_MACRO_TOO_LONG"));
    return false;
  }
  // The store may run the edit more than once, so it works on a copy.
  store_.EditMacros([page = macro_page_](model::StoreData& store) {
    model::MacroPageState copy = page;
    copy.StoreInto(store);
  });
  macro_page_.MarkStored();
  return true;
}

}  // namespace kelvoran::ui
