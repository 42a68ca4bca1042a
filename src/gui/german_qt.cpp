#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "gui/wizard_texts.h"

namespace kelmora::gui {

bool speakGerman(QCoreApplication& app) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto* qtTexts = new QTranslator(&app);  // lives as long as the application
    if (!qtTexts->load(QLocale(QLocale::German), "qt", "_",
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete qtTexts;
        return false;
    }
    return QCoreApplication::installTranslator(qtTexts);
}

}  // namespace kelmora::gui
