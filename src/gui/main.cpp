// kelmora: the conversion wizard. It runs beside the suite's programs; --program-dir names
// another suite directory than the one the program lies in.

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

#include "app/environment.h"
#include "core/local_time.h"
#include "gui/main_form.h"
#include "gui/message_feedback.h"
#include "gui/report_preview.h"
#include "gui/wizard_texts.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    kelmora::gui::speakGerman(app);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({"program-dir", "Das Programmverzeichnis der Suite.", "VERZEICHNIS"});
    parser.process(app);
    const QString dir = parser.isSet("program-dir") ? parser.value("program-dir")
                                                    : QCoreApplication::applicationDirPath();

    kelmora::gui::MessageFeedback messages;
    kelmora::gui::MainForm form({QDir(dir).absolutePath().toStdString(), {}}, messages,
                                kelmora::gui::makeReportPreviewLauncher(messages));
    messages.setParentWidget(&form);
    if (!form.started()) return 1;
    form.show();
    // Meant for test runs only: a variable left set would give every write a fixed time.
    if (kelmora::clockFixed())
        messages.message(kelmora::Severity::Warning,
                         "KELMORA_FIXED_TIME ist gesetzt: Tabellen, Protokoll und Sicherungen "
                         "bekommen eine feste Zeit statt der Uhrzeit (nur für Testläufe "
                         "gedacht).");
    return app.exec();
}
