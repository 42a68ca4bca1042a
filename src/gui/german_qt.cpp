/*
 * Puts the application into German: the default locale becomes German (Germany), and a translator
 * for Qt's own texts is installed. addReportFont registers the bundled report fonts; both
 * functions report success as a bool.
 */
#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "gui/wizard_texts.h"

namespace kelmora::gui {

bool speakGerman(QCoreApplication& app) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Parented to the application, and deleted at once if neither file loads.
    auto* qtTexts = new QTranslator(&app);  // lives as long as the application
    // The texts the wizard carries, else those of the installed Qt.
    const bool loaded = qtTexts->load(QStringLiteral(":/kelmora/qtbase_de.qm")) ||
                        qtTexts->load(QLocale(QLocale::German), "qt", "_",
                                      QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (!loaded) {
        delete qtTexts;
        return false;
    }
    return QCoreApplication::installTranslator(qtTexts);
}

bool addReportFont() {
    bool added = true;
    for (const char* file :
         {":/kelmora/LiberationSans-Regular.ttf", ":/kelmora/LiberationSans-Bold.ttf"})
        added = QFontDatabase::addApplicationFont(QString::fromLatin1(file)) >= 0 && added;
    return added;
}

}  // namespace kelmora::gui
