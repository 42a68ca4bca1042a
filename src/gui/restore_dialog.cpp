/*
 * Lets the user pick a backup from a table in a modal dialog, then asks for confirmation through
 * askToGoOn before returning the backup's name. The table lists the backups in the given order,
 * with the first row preselected. Abbrechen is the dialog's default button, so Enter presses it.
 * Cancelling at either step returns nullopt.
 */
#include "gui/restore_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "gui/question.h"

namespace kelmora::gui {
namespace {

QString sizeText(std::uint64_t bytes) {
    // Uses binary megabytes with one decimal and a German comma: 1572864 bytes gives "1,5 MB".
    return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 1)
               .replace('.', ',') +
           " MB";
}

bool confirmed(QWidget* parent, const std::string& client, const app::Backup& backup) {
    // The warning names the client and the backup's time and kind. The result is true only when
    // Zurückspielen is clicked.
    return askToGoOn(parent, "Sicherung zurückspielen",
                     "Die Tabellen von Mandant " + client + " werden auf den Stand vom " +
                         backup.takenAt() + " (" + backup.kind +
                         ") zurückgesetzt. Alle Änderungen seitdem gehen verloren; die jetzigen "
                         "Tabellen werden vorher gesichert.\n\nSicherung jetzt zurückspielen?",
                     "Zurückspielen");
}

}  // namespace

std::optional<std::string> chooseBackupToRestore(QWidget* parent, const std::string& client,
                                                 const std::vector<app::Backup>& backups) {
    QDialog dialog(parent);
    dialog.setObjectName("RestoreDialog");
    dialog.setWindowTitle("Sicherung zurückspielen");
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(
        QString::fromStdString("Sicherungen von Mandant " + client + " (die neueste zuerst):")));
    // Table rows match backups by index, which the lookup after exec relies on. Sorting stays off.
    auto* table = new QTableWidget(static_cast<int>(backups.size()), 4, &dialog);
    table->setObjectName("Sicherungen");
    table->setHorizontalHeaderLabels({"Zeitpunkt", "Lauf", "Größe", "Zustand"});
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    for (int row = 0; row < static_cast<int>(backups.size()); ++row) {
        const auto& b = backups[static_cast<std::size_t>(row)];
        const QStringList cells = {QString::fromStdString(b.takenAt()),
                                   QString::fromStdString(b.kind), sizeText(b.bytes()),
                                   QString::fromStdString(app::stateText(b.state))};
        for (int col = 0; col < cells.size(); ++col)
            table->setItem(row, col, new QTableWidgetItem(cells[col]));
    }
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
    // With no backups the table is empty, so currentRow() stays -1 and accepting returns nothing.
    if (!backups.empty()) table->selectRow(0);
    layout->addWidget(table);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* restore = buttons->addButton("Zurückspielen…", QDialogButtonBox::AcceptRole);
    QPushButton* cancel = buttons->addButton("Abbrechen", QDialogButtonBox::RejectRole);
    // Without this, the restore button would become the default when focused, and Enter would
    // start a restore.
    restore->setAutoDefault(false);
    cancel->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(560, 320);
    // currentRow() is checked because the dialog can be accepted while no row is current.
    if (dialog.exec() != QDialog::Accepted || table->currentRow() < 0) return std::nullopt;
    const app::Backup& chosen = backups[static_cast<std::size_t>(table->currentRow())];
    // The confirmation is parented to the caller's widget, because the dialog has already finished
    // exec.
    if (!confirmed(parent, client, chosen)) return std::nullopt;
    return chosen.name;
}

}  // namespace kelmora::gui
