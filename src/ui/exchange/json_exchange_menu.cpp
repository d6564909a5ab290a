// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/exchange/json_exchange_menu.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>

#include <memory>

#include "ui/main/store_access.h"
#include "ui/main/window_services.h"

namespace kelvoran::ui {
namespace {

// Text keys looked up through the window each time the menu opens.
constexpr std::string_view kExportMenuText = "MENU_EXPORT_JSON";
constexpr std::string_view kImportMenuText = "MENU_IMPORT_JSON";

// Runs a modal dialog: in save mode any name may be typed and a missing .json suffix is added; in
// open mode only an existing file is accepted. Cancelling or an empty selection gives nullopt.
std::optional<std::filesystem::path> RunJsonDialog(QWidget* parent, bool save,
                                                   const std::filesystem::path& folder) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setNameFilter(QStringLiteral("JSON (*.json)"));
  dialog.setDefaultSuffix(QStringLiteral("json"));
  dialog.setDirectory(QString::fromStdString(folder.string()));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return std::filesystem::path(dialog.selectedFiles().constFirst().toStdString());
}

QString FromUtf8(const std::string& text) {
  // The size is passed explicitly, so the whole string converts, embedded NUL bytes included,
  // rather than stopping at the first one.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

JsonExchangeMenu::JsonExchangeMenu(WindowServices& window, std::filesystem::path user_folder)
    : window_(window), user_folder_(std::move(user_folder)), choose_file_(RunJsonDialog) {}

void JsonExchangeMenu::AddToMenu() {
  QMenu* menu = window_.ButtonMenu();
  // Without a button menu there is nothing to add to; on a second call export_action_ is already
  // set, so no duplicate entries are made.
  if (menu == nullptr || export_action_ != nullptr) {
    return;
  }
  // After backup and restore, before the other entries.
  const QList<QAction*> actions = menu->actions();
  // With two or fewer entries `before` is null, and insertAction then appends both entries at the
  // end.
  QAction* before = actions.size() > 2 ? actions[2] : nullptr;
  // Both actions are children of the menu, which deletes them.
  export_action_ = new QAction(menu);
  import_action_ = new QAction(menu);
  export_action_->setObjectName(QStringLiteral("export_json"));
  import_action_->setObjectName(QStringLiteral("import_json"));
  menu->insertAction(before, export_action_);
  menu->insertAction(before, import_action_);
  connect(export_action_, &QAction::triggered, this, [this] { Export(); });
  connect(import_action_, &QAction::triggered, this, [this] { Import(); });
  // The texts are read afresh each time the menu opens, as the others are.
  connect(menu, &QMenu::aboutToShow, this, [this] {
    export_action_->setText(window_.TextFor(kExportMenuText));
    import_action_->setText(window_.TextFor(kImportMenuText));
  });
}

void JsonExchangeMenu::Inform(const QString& text) {
  window_.Prompter().Inform(text.toStdString());
}

void JsonExchangeMenu::Warn(const QString& text) {
  window_.Prompter().Warn(text.toStdString());
}

void JsonExchangeMenu::Run(bool save, const Job& job, const Outcome& outcome) {
  // While the device is busy nothing happens, not even the file dialog.
  if (window_.DeviceBusy()) {
    return;
  }
  const auto file = choose_file_(window_.DialogParent(), save, user_folder_);
  if (!file) {
    return;
  }
  // The result is shared by the two lambdas: the job fills it on the worker and the outcome reads
  // it on the window thread; the shared_ptr keeps it alive in between.
  auto result = std::make_shared<exchange::ExchangeResult>();
  window_.RunStoreJob(
      [result, job, path = *file](StoreAccess& store) { *result = job(store, path); },
      [result, outcome, path = *file] { outcome(*result, path); });
}

void JsonExchangeMenu::Export() {
  Run(/*save=*/true,
      [](StoreAccess& store, const std::filesystem::path& path) { return store.ExportJson(path); },
      [this](const exchange::ExchangeResult& result, const std::filesystem::path& path) {
        // A failed export shows the store's reason under the heading; warnings are listed only on
        // success.
        if (!result.ok()) {
          Warn(window_.TextFor("JSON_EXPORT_FAILED") + "\n" + FromUtf8(result.status.reason()));
          return;
        }
        QString text = window_.TextFor("JSON_EXPORT_DONE") + "\n" + FromUtf8(path.string());
        for (const auto& warning : result.warnings) {
          text += "\n" + FromUtf8(warning);
        }
        Inform(text);
      });
}

void JsonExchangeMenu::Import() {
  Run(/*save=*/false,
      [](StoreAccess& store, const std::filesystem::path& path) { return store.ImportJson(path); },
      [this](const exchange::ExchangeResult& result, const std::filesystem::path&) {
        // Key buttons and lighting are reloaded in every outcome, before any message is shown.
        window_.RefreshKeyButtons();
        window_.ReloadLighting();
        // A refusal takes precedence over the status; the failure and success branches run only
        // without one.
        if (result.refusal) {
          Warn(window_.TextFor("JSON_IMPORT_REFUSED") + "\n" +
               FromUtf8(result.refusal->Describe()));
        } else if (!result.status) {
          // After the store's own message, when it gave one: what the import
          // got done and what not. Apply stays on when the keys did not go.
          Warn(window_.TextFor("JSON_IMPORT_FAILED") + "\n" +
               FromUtf8(result.status.reason() + result.Progress()));
        } else {
          // The success text differs by whether the keyboard was read back.
          QString text =
              window_.TextFor(result.verified ? "JSON_IMPORT_DONE" : "JSON_IMPORT_DONE_UNVERIFIED");
          for (const auto& warning : result.warnings) {
            text += "\n" + FromUtf8(warning);
          }
          // Any warning turns the success message into a warning box.
          if (result.warnings.empty()) {
            Inform(text);
          } else {
            Warn(text);
          }
        }
      });
}

}  // namespace kelvoran::ui
