#pragma once
// "Sicherung zurückspielen…" of page 1: the client's backups in a list (newest first), then a
// confirmation whose default button is "Abbrechen". Returns the name of the backup to put
// back, or nothing when the user cancels.

#include <QWidget>
#include <optional>
#include <string>
#include <vector>

#include "app/backup.h"

namespace kelmora::gui {

std::optional<std::string> chooseBackupToRestore(QWidget* parent, const std::string& client,
                                                 const std::vector<app::Backup>& backups);

// How the wizard asks; tests put an answer in its place (a modal dialog would block them).
using BackupChooser = std::optional<std::string> (*)(QWidget*, const std::string&,
                                                     const std::vector<app::Backup>&);

}  // namespace kelmora::gui
