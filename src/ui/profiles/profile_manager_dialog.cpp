// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/profiles/profile_manager_dialog.h"

#include <utility>

#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>

#include <memory>
#include <system_error>

#include "device/keyboard_facts.h"
#include "model/profile_file.h"
#include "ui/main/window_services.h"
#include "ui/skin/focus_order.h"
#include "ui/skin/skin_catalog.h"
#include "ui/skin/skin_placement.h"
#include "ui/skin/skinned_modal.h"

namespace kelvoran::ui {

namespace catalog = skin_catalog;

namespace {

// Pixel widths of the list's three columns (check box, name, file), in the order of the headings
// below.
constexpr int kColumnWidths[] = {60, 120, 230};
constexpr std::string_view kHeadingKeys[] = {"PROFILE_COLUMN_ACTIVE", "PROFILE_COLUMN_NAME",
                                             "PROFILE_COLUMN_PATH"};
// Each button's layout key and the text that names it.
constexpr std::pair<std::string_view, std::string_view> kButtonNames[] = {
    {"CONTROL_OK", "PROFILE_OK"},
    {"CONTROL_CANCEL", "PROFILE_CANCLE"},
    {"FUNC_ADD", "ACCESS_PROFILE_ADD"},
    {"FUNC_LOAD", "ACCESS_PROFILE_LOAD"},
    {"FUNC_DELETE", "ACCESS_PROFILE_DELETE"},
    {"CONTROL2_APPLY", "PROFILE_APPLY"}};

// Takes the length from the view as well, since a string_view need not end in a null.
QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// ---- The window ----

ProfileManagerDialog::ProfileManagerDialog(std::filesystem::path layout_file, QWidget* parent)
    : SkinnedDialog(std::move(layout_file), parent) {
  setObjectName(QStringLiteral("profile_manager"));
}

// The base set-up runs first and a failure there builds nothing; after the first success set_up_
// makes a later call return true at once, so the buttons, the list and their connections are never
// made twice.
bool ProfileManagerDialog::SetUpForOpening() {
  if (!SkinnedDialog::SetUpForOpening()) {
    return false;
  }
  if (set_up_) {
    return true;
  }
  set_up_ = true;
  // The state pictures are kept in surfaces_ for the dialog's lifetime; the faces of every button
  // are taken from them.
  surfaces_ = LoadWindowStateSurfaces(catalog::kProfileStatePictures);
  const ButtonFaces faces = FacesFrom(surfaces_, catalog::kProfileButtonFaces);
  for (std::string_view key : catalog::kProfileButtons) {
    auto* button = new SkinButton(this);
    button->setObjectName(FromView(key));
    PlaceImageButton(Layout(), key, *button, faces);
    // Kept by skin key; the map's std::less<> lets Button look a string_view up without building a
    // string.
    buttons_.emplace(std::string(key), button);
  }
  // Each key connected here must be one of catalog::kProfileButtons, since Button returns null for
  // any other.
  connect(Button("FUNC_ADD"), &QAbstractButton::clicked, this, &ProfileManagerDialog::addClicked);
  connect(Button("FUNC_LOAD"), &QAbstractButton::clicked, this, &ProfileManagerDialog::loadClicked);
  connect(Button("FUNC_DELETE"), &QAbstractButton::clicked, this,
          &ProfileManagerDialog::deleteClicked);
  connect(Button("CONTROL2_APPLY"), &QAbstractButton::clicked, this,
          &ProfileManagerDialog::applyClicked);
  connect(Button("CONTROL_OK"), &QAbstractButton::clicked, this, &ProfileManagerDialog::okClicked);
  // Cancel closes the window directly; no flow of ProfileManager runs and nothing is applied.
  connect(Button("CONTROL_CANCEL"), &QAbstractButton::clicked, this, &QDialog::reject);

  // The list starts with no rows; ShowRows sets them each time the manager redraws.
  list_ = new QTableWidget(0, 3, this);
  list_->setObjectName(QStringLiteral("PROGRAM_LIST"));
  PlaceControl(Layout(), "PROGRAM_LIST", *list_);
  list_->verticalHeader()->hide();
  // A list's rows, not a spreadsheet's.
  list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 6);
  list_->setShowGrid(true);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Nothing in a row can be typed over; only the check box of column 0 changes, by clicks.
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  for (int column = 0; column < 3; ++column) {
    list_->setColumnWidth(column, kColumnWidths[column]);
  }
  list_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // itemChanged also fires while ShowRows builds the items; filling_ keeps those from counting, so
  // only a user's click on a box of column 0 reports its row.
  connect(list_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (!filling_ && item->column() == 0) {
      emit checkClicked(item->row());
    }
  });

  test_button_ = new QPushButton(QStringLiteral("Test"), this);
  test_button_->setEnabled(false);
  test_button_->hide();
  // The tab order is set once every control exists.
  SetReadingTabOrder(*this);
  return true;
}

// Null for a key that is not one of the buttons, and for every key before the first set-up.
SkinButton* ProfileManagerDialog::Button(std::string_view key) const {
  const auto found = buttons_.find(key);
  return found == buttons_.end() ? nullptr : found->second;
}

void ProfileManagerDialog::SetHeadings(const QStringList& headings) {
  if (list_ != nullptr) {
    list_->setHorizontalHeaderLabels(headings);
  }
}

// Does nothing before the list exists, that is before the first set-up.
void ProfileManagerDialog::ShowRows(const ProfileRows& rows, int selected, const RowTexts& texts) {
  if (list_ == nullptr) {
    return;
  }
  // Raised for the whole rebuild (there is no early return before it is cleared), so the check
  // states set below never reach checkClicked.
  filling_ = true;
  // Shrinking to no rows first drops every old item, so no item of an earlier showing stays in the
  // table.
  list_->setRowCount(0);
  const int count = static_cast<int>(rows.Rows().size());
  list_->setRowCount(count);
  for (int r = 0; r < count; ++r) {
    const ProfileRow& row = rows.Rows()[static_cast<size_t>(r)];
    auto check = std::make_unique<QTableWidgetItem>();
    check->setCheckState(rows.Checked() == r ? Qt::Checked : Qt::Unchecked);
    QString name = QString::fromStdString(row.name);
    // A row for a keyboard profile with a name in `texts` gets a box the user can tick and that
    // profile's name, e.g. profile 2 shows profile_names[2]; any other row, such as a file the
    // user listed, gets no user-checkable box and a tooltip saying why.
    if (row.profile && *row.profile >= 0 && *row.profile < texts.profile_names.size()) {
      check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
      name = texts.profile_names.at(*row.profile);
    } else {
      check->setFlags(Qt::ItemIsSelectable);
      check->setToolTip(texts.cannot_activate);
    }
    // release() hands each item to the table, which owns it from here.
    list_->setItem(r, 0, check.release());
    list_->setItem(r, 1, new QTableWidgetItem(name));
    auto file = std::make_unique<QTableWidgetItem>(QString::fromStdString(RowPath(row)));
    // The whole path is also the tooltip, for when the column is too narrow to show it.
    file->setToolTip(file->text());
    list_->setItem(r, 2, file.release());
  }
  // A `selected` outside the rows, such as the -1 of a fresh opening, selects nothing.
  if (selected >= 0 && selected < count) {
    list_->selectRow(selected);
    list_->setCurrentCell(selected, 0);
  }
  filling_ = false;
}

// With single selection the first range holds the one selected row; -1 when nothing is selected or
// the list does not exist yet.
int ProfileManagerDialog::SelectedRow() const {
  if (list_ == nullptr) {
    return -1;
  }
  const QList<QTableWidgetSelectionRange> ranges = list_->selectedRanges();
  return ranges.isEmpty() ? -1 : ranges.constFirst().topRow();
}

// The Apply button's enabled state is also the manager's record of unapplied changes
// (HasUnappliedChanges reads it back).
void ProfileManagerDialog::SetApplyEnabled(bool enabled) {
  if (SkinButton* apply = Button("CONTROL2_APPLY")) {
    apply->setEnabled(enabled);
  }
}

bool ProfileManagerDialog::ApplyEnabled() const {
  const SkinButton* apply = Button("CONTROL2_APPLY");
  return apply != nullptr && apply->isEnabled();
}

// F1 and Help are answered here and passed on as helpRequested, which the manager hands to its
// open_help.
void ProfileManagerDialog::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 || event->key() == Qt::Key_Help) {
    event->accept();
    emit helpRequested();
    return;
  }
  // Enter would close without applying; only the buttons close.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    return;
  }
  // Every other key gets the skinned dialog's own handling.
  SkinnedDialog::keyPressEvent(event);
}

// ---- The flows ----

ProfileManager::ProfileManager(ProfileManagerParts parts) : parts_(std::move(parts)) {
  // An empty chooser in the parts is replaced by the desktop's, so both choosers can be called
  // from here on.
  if (!parts_.choose_new_file) {
    parts_.choose_new_file = ChooseNewProfileFile;
  }
  if (!parts_.choose_existing_file) {
    parts_.choose_existing_file = ChooseProfileFile;
  }
}

// The QPointer is null once the dialog is gone, and deleting null does nothing.
ProfileManager::~ProfileManager() {
  delete dialog_.data();
}

// Replaces both choosers, e.g. with answers a test gives.
void ProfileManager::SetChoosers(FileChooser new_file, FileChooser existing_file) {
  parts_.choose_new_file = std::move(new_file);
  parts_.choose_existing_file = std::move(existing_file);
}

// Without services the key itself becomes the text.
QString ProfileManager::Text(std::string_view key) const {
  return services_ != nullptr ? services_->TextFor(key) : FromView(key);
}

// Without services a warning is dropped; otherwise it goes to the main window's prompter.
void ProfileManager::Warn(const QString& text) {
  if (services_ == nullptr) {
    return;
  }
  services_->Prompter().Warn(text.toStdString());
}

// Nothing happens before Attach, and nothing is shown when OpenSkinnedModal gives no dialog.
void ProfileManager::Open() {
  if (services_ == nullptr) {
    return;
  }
  ProfileManagerDialog* dialog = OpenSkinnedModal(dialog_, Text("MAIN_CAPTION"), [this] {
    return new ProfileManagerDialog(parts_.layout_file, services_->DialogParent());
  });
  if (dialog == nullptr) {
    return;
  }
  connect(dialog, &ProfileManagerDialog::addClicked, this, &ProfileManager::Add);
  connect(dialog, &ProfileManagerDialog::loadClicked, this, &ProfileManager::Load);
  connect(dialog, &ProfileManagerDialog::deleteClicked, this, &ProfileManager::Delete);
  connect(dialog, &ProfileManagerDialog::applyClicked, this, [this] { (void)Apply(); });
  // OK applies first and closes only when Apply did not refuse, so an unusable check keeps the
  // window open under its warning.
  connect(dialog, &ProfileManagerDialog::okClicked, this, [this] {
    if (Apply() && dialog_ != nullptr) {
      dialog_->accept();
    }
  });
  // The model is changed first, then the rows are drawn again with the clicked row selected and
  // Apply enabled.
  connect(dialog, &ProfileManagerDialog::checkClicked, this, [this](int row) {
    rows_.ToggleCheck(row);
    Changed(row);
  });
  connect(dialog, &ProfileManagerDialog::helpRequested, this, [this] {
    if (parts_.open_help) {
      parts_.open_help();
    }
  });
  // The rows are rebuilt at every opening; the active profile is the one
  // last read from the keyboard (none when it could not be read).
  rows_.Fill(services_->Store().WorkingProfileFile(), device::kProfileCount);
  rows_.CheckProfile(services_->Store().KnownCurrentProfile());
  // Headings and button names are set before the rows are shown.
  ApplyLanguage(0);
  // A fresh opening selects no row, and a freshly read list has nothing to apply.
  Show(-1);
  dialog->SetApplyEnabled(false);
  dialog->CentreOver(services_->DialogParent());
  dialog->show();
}

bool ProfileManager::IsOpen() const {
  return dialog_ != nullptr && dialog_->isVisible();
}

bool ProfileManager::HasUnappliedChanges() const {
  return IsOpen() && dialog_->ApplyEnabled();
}

// The keyboard's profile changed while the window is open: the check follows it, the user's
// selection stays, and Apply is disabled, so HasUnappliedChanges is false afterwards.
void ProfileManager::SelectProfile(int profile) {
  if (!IsOpen()) {
    return;
  }
  rows_.CheckProfile(profile);
  Show(dialog_->SelectedRow());
  dialog_->SetApplyEnabled(false);
}

// Rejects rather than accepts, so closing this way applies nothing.
void ProfileManager::CloseIfOpen() {
  if (IsOpen()) {
    dialog_->reject();
  }
}

// The slot is not used; every text comes through Text, which already reads the current language.
void ProfileManager::ApplyLanguage(int /*slot*/) {
  if (dialog_ == nullptr) {
    return;
  }
  QStringList headings;
  for (std::string_view key : kHeadingKeys) {
    headings << Text(key);
  }
  dialog_->SetHeadings(headings);
  // The buttons' captions are part of their pictures; screen readers get them here.
  for (const auto& [button, text] : kButtonNames) {
    if (SkinButton* control = dialog_->Button(button)) {
      control->setAccessibleName(Text(text));
    }
  }
}

// The profile names are the texts "PROFILE_1" to "PROFILE_<kProfileCount>", e.g. profile 0 is
// named by "PROFILE_1".
void ProfileManager::Show(int selected) {
  if (dialog_ == nullptr) {
    return;
  }
  ProfileManagerDialog::RowTexts texts;
  for (int profile = 0; profile < device::kProfileCount; ++profile) {
    texts.profile_names << Text("PROFILE_" + std::to_string(profile + 1));
  }
  texts.cannot_activate = Text("PROFILE_ROW_NOT_ACTIVATABLE");
  dialog_->ShowRows(rows_, selected, texts);
}

// Every edit of the rows ends here: a redraw with `selected` selected, and Apply enabled.
void ProfileManager::Changed(int selected) {
  Show(selected);
  if (dialog_ != nullptr) {
    dialog_->SetApplyEnabled(true);
  }
}

// A failure to create the user folder is kept in `error` and not reported; the chooser opens
// anyway.
void ProfileManager::Add() {
  std::error_code error;
  std::filesystem::create_directories(parts_.user_folder, error);
  // The text carries its own separator ("/New profile").
  const std::filesystem::path proposed =
      parts_.user_folder.string() + Text("PROFILE_NEW").toStdString();
  // The open dialog is the chooser's parent.
  const std::optional<std::filesystem::path> file = parts_.choose_new_file(dialog_, proposed);
  if (!file) {
    return;
  }
  // A row for a file that was never written would list nothing.
  if (const text::FileStatus written = model::WriteEmptyProfileFile(*file); !written) {
    Warn(Text("PROFILE_ADD_FAILED")
             .replace(QStringLiteral("%s"), QString::fromStdString(written.message())));
    return;
  }
  // The new row is appended last, stands for no keyboard profile, and is the one selected.
  rows_.Append(*file);
  Changed(static_cast<int>(rows_.Rows().size()) - 1);
}

// The chosen file is listed as it is, without reading it; Append does not look for the same file
// already in the list.
void ProfileManager::Load() {
  std::error_code error;
  std::filesystem::create_directories(parts_.user_folder, error);
  const std::optional<std::filesystem::path> file =
      parts_.choose_existing_file(dialog_, parts_.user_folder);
  if (!file) {
    return;
  }
  rows_.Append(*file);
  Changed(static_cast<int>(rows_.Rows().size()) - 1);
}

// Nothing is deleted without a window or a selected row; after a delete the row
// ProfileRows::Delete returns is selected, or none when the list is empty.
void ProfileManager::Delete() {
  if (dialog_ == nullptr) {
    return;
  }
  const int row = dialog_->SelectedRow();
  if (row < 0) {
    return;
  }
  Changed(rows_.Delete(row));
}

// Apply refuses (returns false) without services, and before saving anything when the checked row
// is no profile of the keyboard.
bool ProfileManager::Apply() {
  if (services_ == nullptr) {
    return false;
  }
  const ActivateTarget target = rows_.Target(device::kProfileCount);
  if (target.out_of_range) {
    Warn(Text("PROFILE_ROW_OUT_OF_RANGE"));
    return false;
  }
  // A failure to record the list is only warned about; the switch below still runs.
  if (const text::FileStatus saved = text::WriteProfileList(parts_.settings, rows_.Paths());
      !saved) {
    Warn(Text("PROFILE_LIST_SAVE_FAILED")
             .replace(QStringLiteral("%s"), QString::fromStdString(saved.message())));
  }
  // Shared by the worker's job and the callback here; it starts true, so with nothing checked no
  // switch failure is reported.
  auto switched = std::make_shared<bool>(true);
  const std::optional<int> profile = target.profile;
  // The services pointer is captured by value for the callback.
  WindowServices* services = services_;
  services->RunStoreJob(
      [profile, switched](StoreAccess& store) {
        if (profile) {
          *switched = store.SetCurrentProfile(*profile);
        }
        // Edits not yet on the keyboard survive the reload with Apply on.
        store.ReloadFromDevice(false);
      },
      [this, services, switched] {
        if (!*switched) {
          Warn(Text("PROFILE_MANAGER_SWITCH_FAILED"));
        }
        // The main window shows the keyboard's profile, lighting and name.
        services->ShowKeyboardState();
      });
  // Apply is disabled at once, before the worker has run the job: true means the work was queued,
  // not that the keyboard switched.
  if (dialog_ != nullptr) {
    dialog_->SetApplyEnabled(false);
  }
  return true;
}

}  // namespace kelvoran::ui
