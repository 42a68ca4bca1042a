// kelmora-cli: the headless front end for test runs, batches and checks.

#include <charconv>
#include <csignal>
#include <cstdint>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/environment.h"
#include "app/process.h"
#include "app/settings.h"
#include "cli/billing_command.h"
#include "cli/care_command.h"
#include "cli/commands.h"
#include "cli/option_parser.h"
#include "cli/report_command.h"
#include "cli/restore_command.h"
#include "core/code_page.h"
#include "core/local_time.h"
#include "reports/pdf_output.h"

namespace {

using kelmora::cli::RunOptions;

const char* const kUsage =
    "Aufruf: kelmora-cli demo VERZEICHNIS [--residents N] [--clients LISTE] [--seed S]\n"
    "        kelmora-cli care --program-dir DIR [--client N|all] [--key-date TT.MM.JJJJ] "
    "[--list]\n"
    "                 [--select proposed|all|none|invert] [--deselect ID,...] [--include "
    "ID,...]\n"
    "                 [--grade ID=Gn,...] [--preview [--detail] | --check-law] [--pdf DATEI]\n"
    "                 [--ignore-locks]\n"
    "        kelmora-cli billing --program-dir DIR [--client N|all] [--key-date TT.MM.JJJJ] "
    "[--prefix P]\n"
    "                 [--no-keep-texts] [--no-adjust-texts] [--list] [--select "
    "all|none|invert]\n"
    "                 [--deselect KBZ,...] [--include KBZ,...] [--preview [--detail] | "
    "--check-law]\n"
    "                 [--pdf DATEI] [--ignore-locks]\n"
    "        kelmora-cli report compressed|detailed|station|protocol --program-dir DIR "
    "[--client N]\n"
    "                 [--key-date TT.MM.JJJJ] [--area care|billing] (--pdf DATEI | --text)\n"
    "        kelmora-cli restore --program-dir DIR [--client N] [--list] [--backup NAME] "
    "[--ignore-locks]\n"
    "        kelmora-cli dump TABELLE [--codepage N] [--password P]\n"
    "        kelmora-cli check PFAD... [--password P]\n"
    "        kelmora-cli repair TABELLE... [--password P] [--ignore-locks]\n"
    "        kelmora-cli --help\n"
    "\n"
    "--ignore-locks: weiter, obwohl Sperrdateien der Suite (PARADOX.LCK, PDOXUSRS.LCK) im\n"
    "Mandantenverzeichnis liegen; nur wenn sie von einem Absturz übrig sind und niemand mit\n"
    "den Tabellen arbeitet. Pfade in Anführungszeichen enden nicht mit \\ (\"C:\\KMV\" statt\n"
    "\"C:\\KMV\\\").\n";

int usage(const std::string& message) {
    std::cerr << "Fehler: " << message << "\n" << kUsage;
    return 2;
}

// A whole decimal number (blanks around it and a leading "+" allowed), or nothing.
template <typename Number>
std::optional<Number> wholeNumber(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    std::size_t from = text.find_first_not_of(' ');
    if (from == std::string::npos) return std::nullopt;
    if (text[from] == '+') ++from;
    Number number{};
    const auto [end, error] =
        std::from_chars(text.data() + from, text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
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
    kelmora::app::prepareConsole();
    const kelmora::reports::PdfOutputScope pdfOutput;
    kelmora::cli::OptionParser parser({
        {"program-dir", true, ""},  // the suite's program directory
        {"client", true, "9999"},   // exactly as typed; all: every client
        {"key-date", true, "01.01.2017"},
        {"list", false, ""},             // print the overview, write nothing
        {"select", true, "proposed"},    // proposed | all | none | invert
        {"deselect", true, ""},          // residents (INTBNR) or service types (KBZ) left out
        {"include", true, ""},           // residents or service types to convert
        {"grade", true, ""},             // care grades chosen per resident (ID=Gn,...)
        {"residents", true, "120"},      // residents per client of the demo suite
        {"clients", true, "9999"},       // clients of the demo suite
        {"seed", true, "2017"},          // seed of the demo suite
        {"prefix", true, "PG_"},         // prefix of the copied service types
        {"area", true, "care"},          // program area named in the protocol print
        {"pdf", true, ""},               // write the report as a PDF file
        {"text", false, ""},             // print the report's lines as text
        {"no-keep-texts", false, ""},    // the prefix in front of names and invoice texts too
        {"no-adjust-texts", false, ""},  // billing-position texts not adjusted to care grades
        {"codepage", true, ""},          // code page overriding the table header's
        {"password", true, ""},          // table password (default: the configured one)
        {"backup", true, ""},            // backup to restore (YYYYMMDD-HHMMSS)
        {"ignore-locks", false, ""},     // go on although the suite's lock files are present
        {"preview", false, ""},          // show what the conversion would change
        {"detail", false, ""},           // the preview with every changed record appended
        {"check-law", false, ""},        // the Prüfliste instead of the run
        {"help", false, ""},
    });
    if (kelmora::Status s = parser.parse(kelmora::app::commandLineArguments(argc, argv)); !s.isOk())
        return usage(s.message());
    if (kelmora::clockFixed())
        std::cerr << "Warnung: KELMORA_FIXED_TIME ist gesetzt: Tabellen, Protokoll und "
                     "Sicherungen bekommen eine feste Zeit statt der Uhrzeit (nur für Testläufe "
                     "gedacht).\n";
    // Asked for, the commands are the answer, not an error.
    if (parser.isSet("help")) {
        std::cout << kUsage;
        return 0;
    }
    const std::vector<std::string>& args = parser.positionals();
    if (args.empty()) return usage("kein Befehl angegeben");
    const std::string& command = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // Each command takes its own options, no others: an option meant for another command
    // (billing --check-law once ran the conversion) is refused before anything is opened.
    static const std::map<std::string, std::vector<std::string_view>> kOwnOptions = {
        {"demo", {"residents", "clients", "seed", "password"}},
        {"care",
         {"program-dir", "client", "key-date", "list", "select", "deselect", "include", "grade",
          "preview", "detail", "check-law", "pdf", "ignore-locks"}},
        {"billing",
         {"program-dir", "client", "key-date", "prefix", "no-keep-texts", "no-adjust-texts", "list",
          "select", "deselect", "include", "preview", "detail", "check-law", "pdf",
          "ignore-locks"}},
        {"report", {"program-dir", "client", "key-date", "area", "pdf", "text"}},
        {"restore", {"program-dir", "client", "list", "backup", "ignore-locks"}},
        {"repair", {"password", "ignore-locks", "program-dir"}},
        {"dump", {"codepage", "password", "program-dir"}},
        {"check", {"password", "program-dir"}},
    };
    if (auto own = kOwnOptions.find(command); own != kOwnOptions.end()) {
        if (const std::string other = parser.firstNotAmong(own->second); !other.empty())
            return usage("die Option --" + other + " gehört nicht zu " + command);
        if (parser.isSet("preview") && parser.isSet("check-law"))
            return usage("--preview und --check-law schließen einander aus");
        if (parser.isSet("detail") && !parser.isSet("preview"))
            return usage("--detail gehört zu --preview");
        if (parser.isSet("pdf") && (command == "care" || command == "billing") &&
            !parser.isSet("preview") && !parser.isSet("check-law"))
            return usage("--pdf gehört zu --preview oder --check-law");
    }
    if (parser.isSet("pdf") && !kelmora::reports::pdfOutputAvailable())
        return usage(kelmora::reports::pdfUnavailableMessage(parser.value("pdf")));

    RunOptions run;
    const std::string programDir = parser.isSet("program-dir")
                                       ? parser.value("program-dir")
                                       : kelmora::app::executableDirectory();
    run.programDir = kelmora::app::withSeparator(kelmora::app::absolutePath(programDir));
    run.client = parser.value("client");
    run.keyDate = parser.value("key-date");
    run.ignoreLocks = parser.isSet("ignore-locks");

    auto configuredPassword = [&](const std::string& dir) {
        if (parser.isSet("password")) return parser.value("password");
        auto settings = kelmora::app::loadSettings(dir);
        return settings.isOk() ? settings.value().tablePassword : std::string();
    };

    if (command == "dump" || command == "check") {
        kelmora::cli::TableAccess access;
        access.password = configuredPassword(run.programDir);
        if (parser.isSet("codepage")) {
            const auto cp = wholeNumber<int>(parser.value("codepage"));
            if (!cp || *cp <= 0) return usage("--codepage erwartet eine Codepage-Nummer");
            access.codePageOverride = kelmora::CodePage::nameForNumber(*cp);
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
        const auto residents = wholeNumber<int>(parser.value("residents"));
        if (!residents || *residents < 1)
            return usage("--residents erwartet eine Zahl größer als 0");
        const auto seed = wholeNumber<std::uint64_t>(parser.value("seed"));
        if (!seed) return usage("--seed erwartet eine Zahl");
        std::vector<std::string> clients;
        const std::string list = parser.value("clients");
        for (std::size_t from = 0;;) {
            const std::size_t comma = list.find(',', from);
            clients.push_back(list.substr(from, comma - from));
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        return kelmora::cli::runDemo(rest[0], *residents, clients, *seed,
                                     configuredPassword(rest[0]), std::cout, std::cerr);
    }
    if (command == "care") {
        if (!rest.empty()) return usage("care erwartet keine weiteren Argumente");
        kelmora::cli::CareOptions o;
        o.run = run;
        o.list = parser.isSet("list");
        o.select = parser.value("select");
        o.deselect = parser.value("deselect");
        o.include = parser.value("include");
        o.grades = parser.value("grade");
        o.preview = parser.isSet("preview");
        o.detail = parser.isSet("detail");
        o.checkLaw = parser.isSet("check-law");
        o.pdfFile = parser.value("pdf");
        return forEachClient(run, o, kelmora::cli::runCare);
    }
    if (command == "report") {
        if (rest.size() != 1)
            return usage("report erwartet compressed, detailed, station oder protocol");
        kelmora::cli::ReportOptions o;
        o.run = run;
        o.kind = rest[0];
        o.area = parser.value("area");
        o.pdfFile = parser.value("pdf");
        o.text = parser.isSet("text");
        return kelmora::cli::runReport(o, std::cout, std::cerr);
    }
    if (command == "restore") {
        if (!rest.empty()) return usage("restore erwartet keine weiteren Argumente");
        kelmora::cli::RestoreOptions o;
        o.run = run;
        o.list = parser.isSet("list");
        o.backup = parser.value("backup");
        return kelmora::cli::runRestore(o, std::cout, std::cerr);
    }
    if (command == "billing") {
        if (!rest.empty()) return usage("billing erwartet keine weiteren Argumente");
        kelmora::cli::BillingCommandOptions o;
        o.run = run;
        o.prefix = parser.value("prefix");
        o.keepTexts = !parser.isSet("no-keep-texts");
        o.adjustTexts = !parser.isSet("no-adjust-texts");
        o.list = parser.isSet("list");
        o.select = parser.isSet("select") ? parser.value("select") : std::string();
        o.deselect = parser.value("deselect");
        o.include = parser.value("include");
        o.preview = parser.isSet("preview");
        o.detail = parser.isSet("detail");
        o.checkLaw = parser.isSet("check-law");
        o.pdfFile = parser.value("pdf");
        return forEachClient(run, o, kelmora::cli::runBilling);
    }
    return usage("unbekannter Befehl: " + command);
}
