// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/editors/macro_page_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableWidget>

#include "model/macro_editing.h"
#include "text/language.h"
#include "ui/editors/editor_control.h"
#include "ui/editors/key_editor_dialog.h"
#include "ui/editors/macro_recorder.h"
#include "ui/skin/colour_swatch.h"
#include "ui/skin/skin_catalog.h"
#include "ui/skin/skin_placement.h"

namespace kelvoran::ui {

namespace catalog = skin_catalog;
using enum KeyEditorControl;

namespace {

// One image button of the macro page and the text key of its caption. An empty key means the
// button gets neither the caption style in BuildControls nor a text in ApplyLanguage.
struct MacroButtonRow {
  KeyEditorControl control;
  std::string_view caption_key;  // "" for none
};
// clang-format off
constexpr std::array<MacroButtonRow, 9> kMacroButtons = {{
    {kAddMacro,     ""},
    {kDeleteMacro,  ""},
    {kRecord,       "A_RECORD"},
    {kDeleteAction, "A_DELETE"},
    {kClearActions, "A_CLEAR"},
    {kMoveTop,      "A_TOP"},
    {kMoveUp,       "A_UP"},
    {kMoveDown,     "A_DOWN"},
    {kMoveBottom,   "A_BOTTOM"},
}};
// clang-format on

constexpr int kNameFieldHeight = 26;
// Each of the three action columns gets this width in BuildControls, and HeadingFont fails any
// heading wider than it.
constexpr int kActionColumnWidth = 63;
// Headings shrink to fit their column down to this size, then elide.
constexpr qreal kMinHeadingPoints = 6.0;
// The meter sits in the free space under the name field.
constexpr QRect kMeterRect(190, 170, 180, 124);
// The Type text button sits under the meter: the meter ends at 170 + 124 = 294, so the button at
// 302 leaves an 8-pixel gap, with the same x and width.
constexpr QRect kTypeTextRect(190, 302, 180, 28);

// Inside the meter: the bar and its figure on the first row, the lines of
// text under them.
constexpr QRect kMeterBarRect(0, 3, 128, 14);
// The bar ends at x 128, so the figure starts 4 pixels after it; 132 + 48 = 180, the meter's own
// width.
constexpr QRect kMeterFigureRect(132, 0, 48, 20);
// Used as the meter's top content margin, so its wrapped text starts below the bar (y 3 to 17) and
// the figure (y 0 to 20).
constexpr int kMeterTextTop = 24;

// The last two words of each line are joined by a no-break space: in the
// meter's narrow column a unit ("bytes") would otherwise wrap alone.
QString KeepLastWordsTogether(const QString& text) {
  // Each line is handled on its own, since UpdateMeter joins its parts with '\n'.
  QStringList lines = text.split(QLatin1Char('\n'));
  for (QString& line : lines) {
    // The index is taken in the trimmed line. A one-word or empty line gives -1 and is left as it
    // is.
    const qsizetype space = line.trimmed().lastIndexOf(QLatin1Char(' '));
    if (space > 0) {
      // Maps the index back into the untrimmed line by adding the leading whitespace. For "  12 of
      // 100 bytes" the trimmed text has its last space at 9 and starts at 2, so position 11,
      // between "100" and "bytes", becomes the no-break space.
      const qsizetype at = line.indexOf(line.trimmed()) + space;
      line[at] = QChar(0x00A0);
    }
  }
  return lines.join(QLatin1Char('\n'));
}

// EditActionCell lists these two texts as press and then release, so in its combo index 0 is a
// press and index 1 a release.
const QString kPressText = QStringLiteral("\u2193");
const QString kReleaseText = QStringLiteral("  \u2191");

// The columns keep their width whatever the language, so a long heading
// gets a smaller font rather than a cut word.
QFont HeadingFont(const QHeaderView& header, const QStringList& headings) {
  // Starts from the table's font when the header has a parent, so that headings follow the
  // dialog's font.
  QFont font = header.parentWidget() != nullptr ? header.parentWidget()->font() : header.font();
  // Measured as the header measures a section, so a skin's style sheet for
  // headers is counted too.
  const auto fits = [&](QFont candidate) {
    // A heading turns bold while its column is selected.
    candidate.setBold(true);
    // The option is built the way the header builds one for a section, so the style's padding and
    // any sort indicator space are counted.
    QStyleOptionHeader option;
    option.initFrom(&header);
    option.fontMetrics = QFontMetrics(candidate);
    for (const QString& text : headings) {
      option.text = text;
      const QSize size =
          header.style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), &header);
      if (size.width() > kActionColumnWidth) {
        return false;
      }
    }
    return true;
  };
  // pointSizeF is not positive for a font set in pixels.
  if (font.pointSizeF() <= 0) {
    return font;  // sized in pixels: nothing to step
  }
  // Steps down half a point at a time until every heading fits. From 9 pt it tries 8.5, 8 and so
  // on down to 6.0; 5.5 is never tried, and a heading that still does not fit is elided by the
  // header.
  while (!fits(font) && font.pointSizeF() - 0.5 >= kMinHeadingPoints) {
    font.setPointSizeF(font.pointSizeF() - 0.5);
  }
  return font;
}

// Any state other than kRelease is shown as a press.
QString StateText(uint16_t state) {
  return state == model::MacroAction::kRelease ? kReleaseText : kPressText;
}

std::u16string U16(const QString& text) {
  return text.toStdU16String();
}

}  // namespace

// The view is a QObject child of the dialog and goes with it. BuildControls must run before
// ConnectActions, which looks up buttons_ with at() and would throw on a button not yet added.
MacroPageView::MacroPageView(SkinnedDialog& dialog, EditorControls& controls,
                             const KeyEditorParts& parts, KeyEditorStore& store,
                             model::Prompter& prompter, model::KeyEditorState& state, Host host)
    : QObject(&dialog),
      dialog_(dialog),
      parts_(parts),
      store_(store),
      prompter_(prompter),
      state_(state),
      host_(std::move(host)),
      controls_(controls) {
  BuildControls();
  ConnectActions();
}

MacroPageView::~MacroPageView() {
  // The recorder's callback captures this view, so the recorder is switched off before the view is
  // destroyed.
  recorder_->SetInstalled(false);
}

QWidget* MacroPageView::Control(KeyEditorControl control) const {
  return controls_.Find(control);
}

bool MacroPageView::RecorderInstalled() const {
  return recorder_->Installed();
}

// Reads parts_.text on every call. PageText is the cached lookup used while syncing.
QString MacroPageView::Text(std::string_view key) const {
  return QString::fromStdString(parts_.text(key));
}

void MacroPageView::BuildControls() {
  // One caption style serves every captioned button of the page.
  ButtonTextStyle caption;
  caption.draw_text = true;
  caption.points = 9;
  caption.face_name = QStringLiteral("Arial Unicode MS");
  caption.colors = {Qt::white, Qt::white, Qt::white, QColor(0x70, 0x74, 0x7c), Qt::white};
  // Every button comes from the host, from the macro picture set; only the captioned ones draw
  // text.
  for (const MacroButtonRow& row : kMacroButtons) {
    SkinButton* button = host_.add_image_button(row.control, catalog::kCompositeMacroSet);
    buttons_[row.control] = button;
    if (!row.caption_key.empty()) {
      button->SetTextStyle(caption);
    }
  }
  // The line edit of this combo is where the user renames the current macro. NoInsert stops Return
  // from adding the typed name as a new item, so the items stay one-to-one with page_.Macros(),
  // which Sync relies on.
  macro_list_ = controls_.Add<QComboBox>(kMacroList);
  macro_list_->setEditable(true);
  macro_list_->setInsertPolicy(QComboBox::NoInsert);
  macro_list_->setMaxVisibleItems(20);
  // Keeps the skin's position and width and sets only the height.
  macro_list_->setGeometry(macro_list_->x(), macro_list_->y(), macro_list_->width(),
                           kNameFieldHeight);
  cycles_ = controls_.Add<QLineEdit>(kCycles);
  // Columns 0, 1 and 2 are key, state and delay, the order SetActionRow fills and EditActionCell
  // and StoreMacros address by number.
  actions_ = controls_.Add<QTableWidget>(kActionList);
  actions_->setColumnCount(3);
  actions_->setSelectionBehavior(QAbstractItemView::SelectRows);
  actions_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Cells change only through the editors EditActionCell opens on a double-click.
  actions_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  actions_->verticalHeader()->hide();
  for (int column = 0; column < 3; ++column) {
    actions_->setColumnWidth(column, kActionColumnWidth);
  }
  actions_->horizontalHeader()->setTextElideMode(Qt::ElideRight);
  record_delay_ = controls_.Add<QCheckBox>(kRecordDelay);
  controls_.Add<ColourSwatch>(kRecordDelayLabel);
  // The meter is a text swatch; the bar and the figure are its children, placed relative to its
  // top-left corner.
  meter_ = controls_.Add<ColourSwatch>(kMacroMeter);
  meter_->setObjectName(QStringLiteral("MACRO_METER"));
  meter_->setGeometry(kMeterRect);
  meter_->setWordWrap(true);
  meter_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  meter_->setContentsMargins(0, kMeterTextTop, 0, 0);
  meter_bar_ = new QProgressBar(meter_);
  meter_bar_->setObjectName(QStringLiteral("MACRO_METER_BAR"));
  meter_bar_->setGeometry(kMeterBarRect);
  // A range of 0 to 100 matches the clamp UpdateMeter applies to the percent.
  meter_bar_->setRange(0, 100);
  meter_bar_->setTextVisible(false);
  meter_figure_ = new ColourSwatch(meter_);
  meter_figure_->setObjectName(QStringLiteral("MACRO_METER_FIGURE"));
  meter_figure_->setGeometry(kMeterFigureRect);
  meter_figure_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  auto* type_text = controls_.Add<QPushButton>(kTypeText);
  type_text->setObjectName(QStringLiteral("MACRO_TYPE_TEXT"));
  type_text->setGeometry(kTypeTextRect);

  // Every key event the filter sees goes to RecordKey with a time. The clock falls back to
  // MonotonicMilliseconds, as in SetRecording, so the start time and the key times share one
  // scale.
  recorder_ = new MacroRecorderFilter(
      [this](model::KeyCode code, model::KeyPhase phase, uint64_t now) {
        return RecordKey(code, phase, now);
      },
      parts_.clock ? parts_.clock : std::function<uint64_t()>(MonotonicMilliseconds), &dialog_);
}

void MacroPageView::ConnectActions() {
  // activated fires only on the user's choice, not on setCurrentIndex in Sync; an index of -1 is
  // ignored.
  connect(macro_list_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0) {
      page_.Select(static_cast<size_t>(index));
      MacroChanged();
    }
  });
  // textEdited, unlike textChanged, is not emitted by Sync's setItemText or setEditText, so
  // refreshing the list never renames a macro.
  connect(macro_list_->lineEdit(), &QLineEdit::textEdited, this,
          [this](const QString& text) { RenameMacro(text); });
  connect(cycles_, &QLineEdit::textEdited, this, [this](const QString& text) {
    // The page returns the count it accepted. The field is rewritten only when that differs from
    // what was typed: if "007" gives 7, it then shows "7".
    const int corrected = page_.SetCycleText(text.toStdString());
    if (QString::number(corrected) != text) {
      cycles_->setText(QString::number(corrected));
    }
    // The key's state takes the corrected count before MacroChanged passes the macro list along.
    state_.SetCycles(corrected);
    MacroChanged();
  });
  connect(buttons_.at(kAddMacro), &QAbstractButton::clicked, this, [this] { AddMacro(); });
  connect(buttons_.at(kDeleteMacro), &QAbstractButton::clicked, this, [this] { DeleteMacro(); });
  connect(buttons_.at(kRecord), &QAbstractButton::clicked, this,
          [this] { SetRecording(!page_.Recording()); });
  connect(buttons_.at(kDeleteAction), &QAbstractButton::clicked, this, [this] {
    // False when no row was deleted, and then no change is reported.
    if (page_.DeleteSelectedRow()) {
      MacroChanged();
    }
  });
  connect(buttons_.at(kClearActions), &QAbstractButton::clicked, this, [this] {
    // An empty list is left alone without asking; otherwise nothing is cleared unless the user
    // says yes.
    if (!page_.Rows().empty() &&
        prompter_.AskYesNo(Text("MACRO_ACTION_CLEAR_CONFIRM").toStdString())) {
      page_.ClearRows();
      MacroChanged();
    }
  });
  const std::array<std::pair<KeyEditorControl, model::MoveTarget>, 4> moves = {{
      {kMoveTop, model::MoveTarget::kTop},
      {kMoveUp, model::MoveTarget::kUp},
      {kMoveDown, model::MoveTarget::kDown},
      {kMoveBottom, model::MoveTarget::kBottom},
  }};
  for (const auto& [id, target] : moves) {
    connect(buttons_.at(id), &QAbstractButton::clicked, this,
            [this, target = target] { MoveAction(target); });
  }
  // A row of -1 means no current row and clears the page's selection. FillActionRows blocks this
  // signal, so only the user's moves reach the page.
  connect(actions_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
    page_.SelectRow(row >= 0 ? std::optional<size_t>(static_cast<size_t>(row)) : std::nullopt);
  });
  connect(actions_, &QTableWidget::cellDoubleClicked, this,
          [this](int row, int column) { EditActionCell(row, column); });
  // clicked, unlike toggled, is not emitted by setChecked, so Load setting the box never writes
  // the setting back.
  connect(record_delay_, &QCheckBox::clicked, this, [this](bool on) { ToggleRecordDelay(on); });
  connect(controls_.Get<QPushButton>(kTypeText), &QPushButton::clicked, this,
          [this] { TypeText(); });
}

void MacroPageView::ApplyLanguage() {
  // Emptied so that PageText reads the new language's texts.
  page_texts_.clear();
  for (const MacroButtonRow& row : kMacroButtons) {
    if (!row.caption_key.empty()) {
      buttons_.at(row.control)->setText(Text(row.caption_key));
    }
  }
  const QStringList headings = {Text("MACRO_KEYS_TISHI"), Text("MACRO_ACTION_TISHI"),
                                Text("MACRO_DELAY_MS")};
  actions_->setHorizontalHeaderLabels(headings);
  QHeaderView& header = *actions_->horizontalHeader();
  // Computed after the labels are set, from the same headings.
  const QFont heading_font = HeadingFont(header, headings);
  header.setFont(heading_font);
  // The header paints on its viewport, and under a style sheet a font set on
  // the header does not reach it.
  header.viewport()->setFont(heading_font);
  controls_.Get<QLabel>(kRecordDelayLabel)->setText(Text("RECORD_DELAY"));
  buttons_.at(kRecord)->SetTooltip(Text("MACRO_RECORD_LEAVE"), true);
}

// ---- Opening and closing ----

void MacroPageView::Load(const model::MacroList& macros) {
  // Each opening starts with fresh texts, the given macros and the name-cut warning not yet shown.
  page_texts_.clear();
  page_.Load(macros);
  name_cut_told_ = false;
  bool on = false;
  // The setting's name is itself a text of the language. A missing value reads as "0" (off). A
  // value that does not parse as a normal option is rewritten as "0", while the parsed on flag
  // still applies to this opening.
  if (parts_.read_profiles_setting) {
    const std::string name = parts_.text("MACRO_ACTION_RECORD_DELAY");
    const model::RecordDelayOption option =
        model::ParseRecordDelayOption(parts_.read_profiles_setting(name).value_or("0"));
    on = option.on;
    if (!option.normal) {
      SaveRecordDelay("0");
    }
  }
  // Without a reader, the option starts off.
  page_.SetRecordDelay(on);
  const QSignalBlocker block(record_delay_);
  record_delay_->setChecked(on);
}

// Recording stops first, so the recorder is uninstalled before the page closes. The list is
// emptied with its signals blocked, so no activation reaches the page.
void MacroPageView::Close() {
  SetRecording(false);
  page_.Close();
  const QSignalBlocker block(macro_list_);
  macro_list_->clear();
  actions_->setRowCount(0);
}

// ---- Showing ----

void MacroPageView::SetActionRow(int row) {
  // The row must be within page_.Rows(). Existing items are reused, so the selection and scroll
  // position survive.
  const model::MacroAction& action = page_.Rows()[static_cast<size_t>(row)];
  // Key names are looked up through the cached PageText.
  const std::array<QString, 3> texts = {
      QString::fromStdString(model::KeyDisplayName(
          action.key, [this](std::string_view key) { return PageText(key); }, parts_.legends)),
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

void MacroPageView::FillActionRows() {
  // Signals are blocked so that setCurrentCell below does not feed back into page_.SelectRow;
  // updates are paused while many rows change.
  const QSignalBlocker block(actions_);
  actions_->setUpdatesEnabled(false);
  const int count = static_cast<int>(page_.Rows().size());
  actions_->setRowCount(count);
  for (int row = 0; row < count; ++row) {
    SetActionRow(row);
  }
  // The page's selected row becomes the current cell and is scrolled into view; with none, the
  // table has no current cell.
  if (page_.SelectedRow()) {
    const int selected = static_cast<int>(*page_.SelectedRow());
    actions_->setCurrentCell(selected, 0);
    actions_->scrollToItem(actions_->item(selected, 0));
  } else {
    actions_->setCurrentCell(-1, -1);
  }
  actions_->setUpdatesEnabled(true);
}

void MacroPageView::Sync() {
  // The key's choice follows the page's current macro.
  const std::optional<size_t> wanted = state_.MacroIndex();
  // The page takes the macro the key's choice names, but only when that index exists and no
  // recording is running.
  if (wanted && wanted != page_.Current() && *wanted < page_.Macros().size() &&
      !page_.Recording()) {
    page_.Select(*wanted);
  }
  {
    const QSignalBlocker block(macro_list_);
    const model::MacroList& macros = page_.Macros();
    // The typed text is read before any item text changes, so it can be put back below.
    const QString edited = macro_list_->currentText();
    // The list is rebuilt only when the count differs; otherwise the names are updated in place
    // and the current item stays.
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
    // -1 when there is no current macro, which leaves the combo with no selection.
    const int current = page_.Current() ? static_cast<int>(*page_.Current()) : -1;
    if (macro_list_->currentIndex() != current) {
      macro_list_->setCurrentIndex(current);
    } else if (macro_list_->lineEdit()->hasFocus()) {
      // While the user types, the field keeps the typed text.
      const int cursor = macro_list_->lineEdit()->cursorPosition();
      // setItemText on the current item can replace the edit text. While the field has focus, the
      // user's typed text and cursor are put back.
      macro_list_->setEditText(edited);
      macro_list_->lineEdit()->setCursorPosition(cursor);
    }
  }
  {
    const QSignalBlocker block(cycles_);
    // The text is rewritten only when it differs, so the cursor does not jump while the user
    // types.
    if (cycles_->text() != QString::number(page_.CycleCount())) {
      cycles_->setText(QString::number(page_.CycleCount()));
    }
  }
  FillActionRows();

  const bool has_macro = page_.Current().has_value();
  const bool recording = page_.Recording();
  // These buttons need a current macro; Record stays enabled while recording, so the user can
  // stop.
  for (KeyEditorControl id :
       {kRecord, kDeleteAction, kClearActions, kMoveTop, kMoveUp, kMoveDown, kMoveBottom}) {
    buttons_.at(id)->setEnabled(has_macro);
  }
  // Adding, deleting and switching macros are locked while a recording runs.
  buttons_.at(kAddMacro)->setEnabled(!recording);
  buttons_.at(kDeleteMacro)->setEnabled(!recording && has_macro);
  macro_list_->setEnabled(!recording);
  auto* type_text = controls_.Get<QPushButton>(kTypeText);
  type_text->setEnabled(has_macro && !recording);
  // Texts come from PageText on every Sync, so a language change shows on the next Sync.
  type_text->setText(QString::fromStdString(PageText("MACRO_TYPE_TEXT")));
  cycles_->setEnabled(has_macro);
  buttons_.at(kRecord)->setText(QString::fromStdString(
      PageText(recording ? "MACRO_ACTION_STOP_RECORD" : "MACRO_ACTION_RECORD")));
  buttons_.at(kRecord)->SetActive(recording);
  UpdateMeter();
}

void MacroPageView::UpdateMeter() {
  // Measures page_.Saved() against the store's capacity. A capacity of 0 shows only the used
  // bytes; otherwise the text gets "used / capacity", such as "812 / 4096".
  const model::MacroMeter meter = model::MeasureMacros(page_.Saved(), store_.MacroCapacity());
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
  // The line about names is added only when the macros fit.
  if (meter.fits && meter.names_dropped) {
    text += "\n" + PageText("MACRO_METER_NO_NAMES");
  }
  meter_->setText(KeepLastWordsTogether(QString::fromStdString(text)));
  const std::optional<int> percent = model::MeterPercent(meter);
  // The bar is clamped to 100 while the figure shows the full percent. A percent of 122 fills the
  // bar and reads "122 %"; with no percent the bar is empty and the figure is "?".
  meter_bar_->setValue(std::min(percent.value_or(0), 100));
  meter_figure_->setText(percent ? QStringLiteral("%1\u00A0%").arg(*percent) : QStringLiteral("?"));
  // Over the capacity the bar is drawn in the warning colour.
  QPalette palette = meter_bar_->palette();
  // While the macros fit, the bar takes the meter's own highlight colour.
  palette.setColor(QPalette::Highlight, meter.fits ? meter_->palette().color(QPalette::Highlight)
                                                   : QColor(0xd0, 0x40, 0x40));
  meter_bar_->setPalette(palette);
}

std::string MacroPageView::PageText(std::string_view key) {
  // Caches each text by its key until ApplyLanguage or Load empties the cache.
  auto found = page_texts_.find(key);
  if (found == page_texts_.end()) {
    found = page_texts_.emplace(std::string(key), parts_.text(key)).first;
  }
  return found->second;
}

// ---- The user's actions ----

void MacroPageView::MacroChanged() {
  // Each change to the page is copied into the key's state (macros, current index, cycles), Apply
  // is enabled and the host syncs the view.
  state_.SetMacros(page_.Macros(), page_.Current(), page_.CycleCount());
  state_.SetApplyEnabled(true);
  host_.sync();
}

void MacroPageView::AddMacro() {
  // Add fails when the page is full, and the warning names model::kMaxMacros.
  if (!page_.Add(U16(Text("MACRO_NEW_PREFIX")))) {
    prompter_.Warn(text::FormatNumber(parts_.text("MACRO_ERR_MAX"), model::kMaxMacros));
    return;
  }
  MacroChanged();
}

void MacroPageView::DeleteMacro() {
  if (!page_.Current() || page_.Recording()) {
    return;
  }
  // Only when the page gives an id to check is the store asked whether keys play it. If some do
  // and the user declines, the macro stays.
  if (const std::optional<uint16_t> id = page_.IdToCheckBeforeDelete()) {
    if (store_.MacroInUse(*id) &&
        !prompter_.AskYesNo(Text("MACRO_DELETE_CONFIRM_OF_KEYS").toStdString())) {
      return;
    }
  }
  page_.DeleteCurrent();
  MacroChanged();
}

void MacroPageView::RenameMacro(const QString& text) {
  const model::MacroPageState::Renamed renamed =
      page_.Rename(U16(text), U16(Text("MACRO_NEW_PREFIX")));
  // A cut name warns only once per opening, since Load resets the flag; every edit still reports a
  // change.
  if (renamed.cut && !name_cut_told_) {
    name_cut_told_ = true;
    prompter_.Warn(text::FormatNumber(parts_.text("MACRO_NAME_CUT"), model::kMaxMacroNameUnits));
  }
  MacroChanged();
}

void MacroPageView::SetRecording(bool on) {
  // Asking for the current state does nothing.
  if (on == page_.Recording()) {
    return;
  }
  if (on) {
    const uint64_t now = parts_.clock ? parts_.clock() : MonotonicMilliseconds();
    // When the page refuses to start, no recorder is installed and nothing changes.
    if (!page_.StartRecording(now)) {
      return;
    }
    // A new recording starts with a fresh exit tracker and no saved page.
    record_exit_.Reset();
    before_first_.reset();
  } else {
    page_.StopRecording();
  }
  recorder_->SetInstalled(on);
  // The host is synced only while the dialog is open; Close also stops a recording.
  if (host_.open()) {
    host_.sync();
  }
}

model::RecordVerdict MacroPageView::RecordKey(model::KeyCode code, model::KeyPhase phase,
                                              uint64_t now) {
  // Only presses during a recording pass through the exit tracker; releases and idle events go
  // straight to the page.
  if (phase == model::KeyPhase::kPress && page_.Recording()) {
    switch (record_exit_.OnPress(code)) {
      case model::ArmedPress::kLeave:
        // A repeated Tab or Esc ends the recording. The page is reset to its copy from before the
        // first press, so that recorded press is taken back; the event is swallowed.
        if (before_first_) {
          page_ = *before_first_;
          before_first_.reset();
        }
        SetRecording(false);
        FillActionRows();
        UpdateMeter();
        return model::RecordVerdict::kSwallow;
      case model::ArmedPress::kCaptureFirst:
        // The first Tab or Esc is recorded, but the page is copied first so a repeat can undo it.
        before_first_ = page_;
        break;
      case model::ArmedPress::kCapture:
        before_first_.reset();
        break;
    }
  }
  // The row count before the event, to find how many rows the page inserted.
  const size_t rows = page_.Rows().size();
  const model::RecordVerdict verdict = page_.RecordKeyEvent(code, phase, now);
  // Only the inserted rows and the one before them are redrawn, not the whole table. With 5 rows
  // and 2 inserted, selected is 6: row 5 is inserted twice, and rows 4 to 6 are refreshed.
  if (verdict == model::RecordVerdict::kRecorded && page_.Rows().size() != rows) {
    state_.SetApplyEnabled(true);
    // Only the rows around the insertion change; the rest stay as shown.
    const QSignalBlocker block(actions_);
    const int selected = static_cast<int>(*page_.SelectedRow());
    const int inserted = static_cast<int>(page_.Rows().size() - rows);
    for (int i = 0; i < inserted; ++i) {
      actions_->insertRow(selected - inserted + 1);
    }
    for (int row = std::max(0, selected - inserted); row <= selected; ++row) {
      SetActionRow(row);
    }
    actions_->setCurrentCell(selected, 0);
    actions_->scrollToItem(actions_->item(selected, 0));
    host_.enable_apply();
    UpdateMeter();
  }
  return verdict;
}

void MacroPageView::MoveAction(model::MoveTarget target) {
  if (!page_.MoveSelectedRow(target)) {
    return;
  }
  MacroChanged();
  // The table takes the focus back, so the user can keep moving the selected row.
  actions_->setFocus();
}

void MacroPageView::EditActionCell(int row, int column) {
  // Out-of-range rows are ignored. The action is copied, as the page's rows change while the
  // editors run.
  if (row < 0 || static_cast<size_t>(row) >= page_.Rows().size()) {
    return;
  }
  const model::MacroAction action = page_.Rows()[static_cast<size_t>(row)];
  const auto finish = [this](QWidget* editor) {
    editor->deleteLater();
    MacroChanged();
  };
  switch (static_cast<model::ActionColumn>(column)) {
    case model::ActionColumn::kKey: {
      auto* keys = new QComboBox(actions_);
      // One entry per key-list index. The chosen index goes to SetRowKey as a list index, not as a
      // key code.
      for (uint16_t index = 0; index < model::kKeyListEntries; ++index) {
        keys->addItem(QString::fromStdString(model::ListIndexName(index, parts_.text)));
      }
      keys->setCurrentIndex(model::KeyCodeToListIndex(action.key));
      actions_->setCellWidget(row, column, keys);
      // The editor is taken out of the cell and deleted later, because this runs inside the
      // editor's own signal.
      connect(keys, &QComboBox::activated, this, [this, row, keys, finish](int index) {
        actions_->removeCellWidget(row, 0);
        page_.SetRowKey(static_cast<size_t>(row), static_cast<uint16_t>(index));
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
        page_.SetRowState(static_cast<size_t>(row), static_cast<uint16_t>(index));
        finish(states);
      });
      states->showPopup();
      return;
    }
    case model::ActionColumn::kDelay: {
      // Any recording stops before the field takes typed digits. The validator lets only digits
      // through, so the text is never negative.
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
          // The first call removes the editor from the cell; any later call finds another widget
          // there and returns.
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
  // Reached only for a column outside the three known ones.
  prompter_.Warn(Text("MACRO_ACTION_ERR_MODIFY").toStdString());
}

void MacroPageView::CommitDelay(int row, const QString& text) {
  // The page checks the typed text. Too long or negative values warn, and the change is reported
  // whatever the message.
  const model::TypedDelay typed = page_.SetRowDelay(static_cast<size_t>(row), text.toStdString());
  if (typed.message == model::DelayMessage::kTooLong) {
    prompter_.Warn(
        text::FormatNumber(parts_.text("MACRO_ACTION_ERR_DELAY_MAX"), model::kMaxTypedDelayMs));
  } else if (typed.message == model::DelayMessage::kNegative) {
    prompter_.Warn(text::FormatNumber(parts_.text("MACRO_ACTION_ERR_DELAY_MIN"), 0));
  }
  MacroChanged();
}

void MacroPageView::ToggleRecordDelay(bool on) {
  page_.SetRecordDelay(on);
  SaveRecordDelay(on ? "1" : "0");
}

void MacroPageView::SaveRecordDelay(std::string_view value) {
  // Without a writer, the option lasts only for this opening.
  if (!parts_.write_profiles_setting) {
    return;
  }
  const text::FileStatus saved =
      parts_.write_profiles_setting(parts_.text("MACRO_ACTION_RECORD_DELAY"), value);
  // A failed write is reported with the file status message.
  if (!saved) {
    prompter_.Warn(
        text::FormatText(parts_.text("MACRO_RECORD_DELAY_SAVE_FAILED"), saved.message()));
  }
}

void MacroPageView::TypeText() {
  if (!page_.Current() || page_.Recording()) {
    return;
  }
  std::optional<KeyEditorParts::TextToType> wanted;
  // The injected asker is used when given. Otherwise two input dialogs ask for the text and then a
  // delay (default 20 ms, from 0 to kMaxTypedDelayMs, in steps of 10); cancelling either inserts
  // nothing.
  if (parts_.ask_text_to_type) {
    wanted = parts_.ask_text_to_type(&dialog_);
  } else {
    bool ok = false;
    KeyEditorParts::TextToType asked;
    asked.text =
        QInputDialog::getText(&dialog_, Text("MACRO_TYPE_TEXT"), Text("MACRO_TYPE_TEXT_PROMPT"),
                              QLineEdit::Normal, QString(), &ok);
    if (ok) {
      asked.delay_ms =
          QInputDialog::getInt(&dialog_, Text("MACRO_TYPE_TEXT"), Text("MACRO_TYPE_TEXT_DELAY"), 20,
                               0, static_cast<int>(model::kMaxTypedDelayMs), 10, &ok);
    }
    if (ok) {
      wanted = asked;
    }
  }
  // Empty text inserts nothing.
  if (!wanted || wanted->text.isEmpty()) {
    return;
  }
  const model::TypedText typed = model::TypeTextActions(
      U16(wanted->text), static_cast<uint32_t>(std::max(0, wanted->delay_ms)));
  // If any character cannot be typed, the whole text is refused and the warning names those
  // characters.
  if (!typed.untypeable.empty()) {
    prompter_.Warn(text::FormatText(parts_.text("MACRO_TYPE_TEXT_UNTYPEABLE"),
                                    QString::fromStdU16String(typed.untypeable).toStdString()));
    return;
  }
  // The text is inserted only when all its actions fit under kMaxMacroActions; otherwise none are
  // inserted.
  if (page_.Rows().size() + typed.actions.size() > model::kMaxMacroActions) {
    prompter_.Warn(
        text::FormatNumber(parts_.text("MACRO_TYPE_TEXT_TOO_LONG"), model::kMaxMacroActions));
    return;
  }
  page_.InsertRows(typed.actions);
  MacroChanged();
}

bool MacroPageView::StoreMacros() {
  // An open delay editor is accepted first.
  for (int row = 0; row < actions_->rowCount(); ++row) {
    // An open delay editor is committed, so a typed value is not lost on Apply.
    if (auto* delay = qobject_cast<QLineEdit*>(actions_->cellWidget(row, 2))) {
      const QString text = delay->text();
      actions_->removeCellWidget(row, 2);
      delay->deleteLater();
      CommitDelay(row, text);
    }
  }
  SetRecording(false);
  const model::MacroMeter meter = model::MeasureMacros(page_.Saved(), store_.MacroCapacity());
  // Macros too large for the keyboard are not stored, and Apply gets false.
  if (!meter.fits) {
    prompter_.Warn(Text("EXTRA_MACRO_TOO_LONG").toStdString());
    return false;
  }
  // The store may run the edit more than once, so it works on a copy.
  store_.EditMacros([page = page_](model::StoreData& store) {
    model::MacroPageState copy = page;
    copy.StoreInto(store);
  });
  // Marked as stored only after the store has taken the edit.
  page_.MarkStored();
  return true;
}

}  // namespace kelvoran::ui
