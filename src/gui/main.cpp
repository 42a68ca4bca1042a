// kelmora: the conversion wizard. It runs beside the suite's programs; --program-dir names
// another suite directory than the one the program lies in.

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <iostream>
#include <string>

#include "app/environment.h"
#include "app/process.h"
#include "core/local_time.h"
#include "gui/main_form.h"
#include "gui/message_feedback.h"
#include "gui/report_preview.h"
#include "gui/wizard_texts.h"

namespace {

// Asked for help, the wizard answers before it needs a window: without a display the
// QApplication could not even start.
bool helpAsked(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h" || arg == "-?" || arg == "--help-all") return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (helpAsked(argc, argv)) {
        kelmora::app::attachToParentConsole();  // a Windows program without its own console
        std::cout
            << "Aufruf: kelmora [--program-dir VERZEICHNIS]\n"
               "Der Assistent zur Umstellung von Pflegestufen auf Pflegegrade und des\n"
               "Abrechnungsschemas (KMV.curo, KMV.velbo).\n\n"
               "  --program-dir VERZEICHNIS  das Programmverzeichnis der Suite (Vorgabe: das\n"
               "                             Verzeichnis, in dem kelmora liegt)\n"
               "  -h, --help                 diese Hilfe\n\n"
               "Ohne Bildschirm laufen dieselben Umstellungen mit kelmora-cli (kelmora-cli "
               "--help).\n";
        std::cout.flush();
        return 0;
    }
    QApplication app(argc, argv);
    kelmora::gui::speakGerman(app);
    kelmora::gui::addReportFont();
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
