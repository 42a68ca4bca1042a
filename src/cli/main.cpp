// kelmora-cli: the headless front end for test runs, batches and checks.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <csignal>
#include <iostream>

#include "app/environment.h"
#include "app/settings.h"
#include "cli/billing_command.h"
#include "cli/care_command.h"
#include "cli/commands.h"
#include "cli/report_command.h"
#include "cli/restore_command.h"
#include "core/code_page.h"

namespace {

using kelmora::cli::RunOptions;

int usage(const QString& message) {
    static const char* const kUsage =
        "Aufruf: kelmora-cli demo VERZEICHNIS [--residents N] [--clients LISTE] [--seed S]\n"
        "        kelmora-cli care --program-dir DIR [--client N|all] [--key-date TT.MM.JJJJ] "
        "[--list]\n"
        "                 [--select proposed|all|none|invert] [--deselect ID,...] [--include "
        "ID,...]\n"
        "                 [--grade ID=Gn,...] [--preview | --check-law [--pdf DATEI]]\n"
        "        kelmora-cli billing --program-dir DIR [--client N|all] [--key-date TT.MM.JJJJ] "
        "[--prefix P]\n"
        "                 [--no-keep-texts] [--no-adjust-texts] [--list] [--select "
        "all|none|invert]\n"
        "                 [--deselect KBZ,...] [--include KBZ,...] [--preview [--pdf DATEI]]\n"
        "        kelmora-cli report compressed|detailed|station|protocol --program-dir DIR "
        "[--client N]\n"
        "                 [--key-date TT.MM.JJJJ] [--area care|billing] (--pdf DATEI | --text)\n"
        "        kelmora-cli restore --program-dir DIR [--client N] [--list] [--backup NAME]\n"
        "        kelmora-cli dump TABELLE [--codepage N] [--password P]\n"
        "        kelmora-cli check PFAD... [--password P]\n"
        "        kelmora-cli repair TABELLE... [--password P] [--ignore-locks]\n";
    std::cerr << "Fehler: " << message.toStdString() << "\n" << kUsage;
    return 2;
}

// The option parser's complaint in German (Qt words it in English).
QString germanParserError(const QCommandLineParser& parser) {
    if (!parser.unknownOptionNames().isEmpty()) {
        const QString name = parser.unknownOptionNames().front();
        return "unbekannte Option " + QString(name.size() == 1 ? "-" : "--") + name;
    }
    const QString text = parser.errorText();
    const auto quoted = [&] {
        const qsizetype from = text.indexOf('\''), to = text.lastIndexOf('\'');
        return from >= 0 && to > from ? text.mid(from + 1, to - from - 1) : QString();
    };
    if (text.startsWith("Missing value after")) return "nach " + quoted() + " fehlt ein Wert";
    if (text.startsWith("Unexpected value after"))
        return "nach " + quoted() + " ist kein Wert erlaubt";
    return "die Argumente sind nicht lesbar";
}

// Runs a conversion command for the client given, or with "--client all" for every client.
template <typename Options>
int forEachClient(const RunOptions& run, Options& o,
                  int (*command)(const Options&, std::ostream&, std::ostream&)) {
    if (run.client != "all") return command(o, std::cout, std::cerr);
    return kelmora::cli::runForAllClients(
        run, std::cout, std::cerr,
        [&](const RunOptions& one, kelmora::cli::ClientOutcome& outcome) {
            o.run = one;
            o.outcome = &outcome;
            return command(o, std::cout, std::cerr);
        });
}

}  // namespace

int main(int argc, char** argv) {
#ifdef SIGPIPE
    // A reader that stops early (`| head`) must not kill a run half-way through its writes;
    // output to a closed pipe is simply lost.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    auto app = kelmora::cli::makeCliApplication(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument("command", "demo | care | dump | check");
    parser.addOptions({
        {"program-dir", "The suite's program directory.", "DIR"},
        {"client", "Client number, exactly as typed; all: every client.", "N", "9999"},
        {"key-date", "Key date DD.MM.YYYY.", "D", "01.01.2017"},
        {"list", "Print the overview and write nothing."},
        {"select", "proposed | all | none | invert", "S", "proposed"},
        {"deselect", "Residents (INTBNR) not to convert.", "IDS"},
        {"include", "Residents (INTBNR) to convert.", "IDS"},
        {"grade", "Care grades chosen per resident (ID=Gn).", "LIST"},
        {"residents", "Residents per client of the demo suite.", "N", "120"},
        {"clients", "Clients of the demo suite.", "LIST", "9999"},
        {"seed", "Seed of the demo suite.", "S", "2017"},
        {"prefix", "Prefix of the copied service types.", "P", "PG_"},
        {"area", "Program area named in the protocol print: care | billing.", "AREA", "care"},
        {"pdf", "Write the report as a PDF file.", "FILE"},
        {"text", "Print the report's lines as text."},
        {"no-keep-texts", "Put the prefix in front of names and invoice texts too."},
        {"no-adjust-texts", "Do not adjust billing-position texts to care grades."},
        {"codepage", "Code page number overriding the table header's.", "N"},
        {"password", "Table password (default: the configured one).", "P"},
        {"backup", "Name of the backup to restore (YYYYMMDD-HHMMSS).", "NAME"},
        {"ignore-locks", "Go on although the suite's lock files are present."},
        {"preview", "Show what the conversion would change; write nothing."},
        {"check-law", "Print the list of residents to check against the law; write nothing."},
    });
    if (!parser.parse(app->arguments())) return usage(germanParserError(parser));
    const QStringList args = parser.positionalArguments();
    if (args.isEmpty()) return usage("kein Befehl angegeben");
    const QString command = args.front();
    std::vector<std::string> rest;
    for (int i = 1; i < args.size(); ++i) rest.push_back(args[i].toStdString());

    RunOptions run;
    const QString programDir = parser.isSet("program-dir") ? parser.value("program-dir")
                                                           : QCoreApplication::applicationDirPath();
    run.programDir = kelmora::app::withSeparator(QDir(programDir).absolutePath().toStdString());
    run.client = parser.value("client").toStdString();
    run.keyDate = parser.value("key-date").toStdString();
    run.ignoreLocks = parser.isSet("ignore-locks");

    auto configuredPassword = [&](const std::string& dir) {
        if (parser.isSet("password")) return parser.value("password").toStdString();
        auto settings = kelmora::app::loadSettings(dir);
        return settings.isOk() ? settings.value().tablePassword : std::string();
    };

    if (command == "dump" || command == "check") {
        kelmora::cli::TableAccess access;
        access.password = configuredPassword(run.programDir);
        if (parser.isSet("codepage")) {
            bool ok = false;
            const int cp = parser.value("codepage").toInt(&ok);
            if (!ok || cp <= 0) return usage("--codepage erwartet eine Codepage-Nummer");
            access.codePageOverride = kelmora::CodePage::nameForNumber(cp);
        }
        if (command == "dump") {
            if (rest.size() != 1) return usage("dump erwartet genau eine Tabelle");
            return kelmora::cli::dumpTable(rest[0], access, std::cout, std::cerr);
        }
        if (rest.empty()) return usage("check erwartet mindestens einen Pfad");
        return kelmora::cli::checkTables(rest, access, std::cout, std::cerr);
    }
    if (command == "repair") {
        if (rest.empty()) return usage("repair erwartet mindestens eine Tabelle");
        kelmora::cli::TableAccess access;
        access.password = configuredPassword(run.programDir);
        return kelmora::cli::repairTables(rest, access, parser.isSet("ignore-locks"), std::cout,
                                          std::cerr);
    }
    if (command == "demo") {
        if (rest.size() != 1) return usage("demo erwartet genau ein Verzeichnis");
        bool ok = false;
        const int residents = parser.value("residents").toInt(&ok);
        if (!ok || residents < 1) return usage("--residents erwartet eine Zahl größer als 0");
        const qulonglong seed = parser.value("seed").toULongLong(&ok);
        if (!ok) return usage("--seed erwartet eine Zahl");
        std::vector<std::string> clients;
        for (const QString& c : parser.value("clients").split(','))
            clients.push_back(c.toStdString());
        return kelmora::cli::runDemo(rest[0], residents, clients, seed, configuredPassword(rest[0]),
                                     std::cout, std::cerr);
    }
    if (command == "care") {
        if (!rest.empty()) return usage("care erwartet keine weiteren Argumente");
        kelmora::cli::CareOptions o;
        o.run = run;
        o.list = parser.isSet("list");
        o.select = parser.value("select").toStdString();
        o.deselect = parser.value("deselect").toStdString();
        o.include = parser.value("include").toStdString();
        o.grades = parser.value("grade").toStdString();
        o.preview = parser.isSet("preview");
        o.checkLaw = parser.isSet("check-law");
        o.pdfFile = parser.value("pdf").toStdString();
        return forEachClient(run, o, kelmora::cli::runCare);
    }
    if (command == "report") {
        if (rest.size() != 1)
            return usage("report erwartet compressed, detailed, station oder protocol");
        kelmora::cli::ReportOptions o;
        o.run = run;
        o.kind = rest[0];
        o.area = parser.value("area").toStdString();
        o.pdfFile = parser.value("pdf").toStdString();
        o.text = parser.isSet("text");
        return kelmora::cli::runReport(o, std::cout, std::cerr);
    }
    if (command == "restore") {
        if (!rest.empty()) return usage("restore erwartet keine weiteren Argumente");
        kelmora::cli::RestoreOptions o;
        o.run = run;
        o.list = parser.isSet("list");
        o.backup = parser.value("backup").toStdString();
        return kelmora::cli::runRestore(o, std::cout, std::cerr);
    }
    if (command == "billing") {
        if (!rest.empty()) return usage("billing erwartet keine weiteren Argumente");
        kelmora::cli::BillingCommandOptions o;
        o.run = run;
        o.prefix = parser.value("prefix").toStdString();
        o.keepTexts = !parser.isSet("no-keep-texts");
        o.adjustTexts = !parser.isSet("no-adjust-texts");
        o.list = parser.isSet("list");
        o.select = parser.isSet("select") ? parser.value("select").toStdString() : std::string();
        o.deselect = parser.value("deselect").toStdString();
        o.include = parser.value("include").toStdString();
        o.preview = parser.isSet("preview");
        o.pdfFile = parser.value("pdf").toStdString();
        return forEachClient(run, o, kelmora::cli::runBilling);
    }
    return usage("unbekannter Befehl: " + command);
}
