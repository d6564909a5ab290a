// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's "Export to JSON..." and "Import from JSON..." entries in
// its backup menu. The file is chosen on the window thread; the export or
// import runs on the device worker through the window's store access, and its
// outcome is shown in a message box: a refused file names the place of its
// first mistake, and success is only said once the keyboard was read back.
#pragma once

#include <QObject>

#include <filesystem>
#include <functional>
#include <optional>

#include "exchange/keyboard_exchange.h"

class QAction;
class QWidget;

namespace kelvoran::ui {

class StoreAccess;
class WindowServices;

class JsonExchangeMenu final : public QObject {
  Q_OBJECT

 public:
  // The file to write (`save`) or read, starting in `folder`; nothing when
  // the user cancels. Tests answer it from a script.
  using FileChooser = std::function<std::optional<std::filesystem::path>(
      QWidget* parent, bool save, const std::filesystem::path& folder)>;

  // `window` must outlive the menu; the file choosers start in
  // `user_folder`.
  JsonExchangeMenu(WindowServices& window, std::filesystem::path user_folder);

  // Once the window has built its button menu: the two entries go after
  // backup and restore.
  void AddToMenu();

  void SetFileChooser(FileChooser chooser) { choose_file_ = std::move(chooser); }

  void Export();
  void Import();

  QAction* ExportAction() const { return export_action_; }
  QAction* ImportAction() const { return import_action_; }

 private:
  using Job = std::function<exchange::ExchangeResult(StoreAccess&, const std::filesystem::path&)>;
  using Outcome =
      std::function<void(const exchange::ExchangeResult&, const std::filesystem::path&)>;
  // Chooses the file, runs `job` on the device worker, then `outcome` on the
  // window thread.
  void Run(bool save, const Job& job, const Outcome& outcome);
  void Inform(const QString& text);
  void Warn(const QString& text);

  WindowServices& window_;
  const std::filesystem::path user_folder_;
  FileChooser choose_file_;
  QAction* export_action_ = nullptr;
  QAction* import_action_ = nullptr;
};

}  // namespace kelvoran::ui
