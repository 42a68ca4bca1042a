// kelmora-cli: the headless front end for test runs, batches and checks.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <iostream>

#include "cli/commands.h"
#include "core/code_page.h"
#include "core/table_password.h"

namespace {

int usage(const QString& message) {
    std::cerr << "Fehler: " << message.toStdString() << "\n"
              << "Aufruf: kelmora-cli dump TABELLE [--codepage N] [--password P]\n"
              << "        kelmora-cli check PFAD... [--password P]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument("command", "dump | check");
    parser.addOption({"codepage", "Code page number overriding the table header's.", "N"});
    parser.addOption({"password", "Table password (default: the configured one).", "P"});
    if (!parser.parse(app.arguments())) return usage(parser.errorText());
    const QStringList args = parser.positionalArguments();
    if (args.isEmpty()) return usage("kein Befehl angegeben");

    kelmora::cli::TableAccess access;
    access.password = parser.isSet("password") ? parser.value("password").toStdString()
                                               : kelmora::defaultTablePassword();
    if (parser.isSet("codepage")) {
        bool ok = false;
        const int cp = parser.value("codepage").toInt(&ok);
        if (!ok || cp <= 0) return usage("--codepage erwartet eine Codepage-Nummer");
        access.codePageOverride = kelmora::CodePage::nameForNumber(cp);
    }
    const QString command = args.front();
    std::vector<std::string> rest;
    for (int i = 1; i < args.size(); ++i) rest.push_back(args[i].toStdString());
    if (command == "dump") {
        if (rest.size() != 1) return usage("dump erwartet genau eine Tabelle");
        return kelmora::cli::dumpTable(rest[0], access, std::cout, std::cerr);
    }
    if (command == "check") {
        if (rest.empty()) return usage("check erwartet mindestens einen Pfad");
        return kelmora::cli::checkTables(rest, access, std::cout, std::cerr);
    }
    return usage("unbekannter Befehl: " + command);
}
