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
#include "app/settings.h"
#include "cli/billing_command.h"
#include "cli/care_command.h"
#include "cli/command_table.h"
#include "cli/commands.h"
#include "cli/option_parser.h"
#include "cli/report_command.h"
#include "cli/restore_command.h"
#include "core/code_page.h"
#include "platform/local_time.h"
#include "platform/process.h"
#include "reports/pdf_output.h"

namespace {

using kelmora::cli::RunOptions;

// Prints the complaint, then the usage text, on stderr. Every bad command line in main ends with
// exit code 2.
int usage(const std::string& message) {
    std::cerr << "Fehler: " << message << "\n" << kelmora::cli::usageText();
    return 2;
}

// A whole decimal number (blanks around it and a leading "+" allowed), or nothing.
template <typename Number>
std::optional<Number> wholeNumber(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // Trailing blanks are already gone, so only leading ones are skipped here; a text of blanks
    // only gives nothing.
    std::size_t from = text.find_first_not_of(' ');
    if (from == std::string::npos) return std::nullopt;
    // Only one plus sign is skipped. A minus sign still reaches from_chars, which accepts it for
    // signed types only, so --residents -3 parses and is refused later by the range check.
    if (text[from] == '+') ++from;
    Number number{};
    const auto [end, error] =
        std::from_chars(text.data() + from, text.data() + text.size(), number);
    // Trailing text or overflow gives nothing: for "12x", parsing stops at the x and end misses
    // the text's end, and a number past the type's range gives an error.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return number;
}

// Runs a conversion command for the client given, or with "--client all" for every client.
template <typename Options>
int forEachClient(const RunOptions& run, Options& o,
                  int (*command)(const Options&, std::ostream&, std::ostream&)) {
    // For one client, the options are used as main filled them. For all clients, the callback
    // overwrites o.run and o.outcome before each client's run, so every run shares one options
    // object.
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
    kelmora::platform::prepareConsole();
    // The scope object lives until main returns, so it spans every command that follows.
    const kelmora::reports::PdfOutputScope pdfOutput;
    kelmora::cli::OptionParser parser(kelmora::cli::optionSpecs());
    // Any parse failure, such as an unknown option or a missing value, ends here with exit code 2
    // before any file is touched.
    if (kelmora::Status s = parser.parse(kelmora::platform::commandLineArguments(argc, argv));
        !s.isOk())
        return usage(s.message());
    if (kelmora::platform::clockFixed())
        std::cerr << "Warnung: KELMORA_FIXED_TIME ist gesetzt: Tabellen, Protokoll und "
                     "Sicherungen bekommen eine feste Zeit statt der Uhrzeit (nur für Testläufe "
                     "gedacht).\n";
    // Asked for, the commands are the answer, not an error.
    if (parser.isSet("help")) {
        std::cout << kelmora::cli::usageText();
        return 0;
    }
    // The first positional argument is the command; everything after it is handed to the command
    // as rest.
    const std::vector<std::string>& args = parser.positionals();
    if (args.empty()) return usage("kein Befehl angegeben");
    const std::string& command = args.front();
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // Each command takes its own options, no others: an option meant for another command
    // (billing --check-law once ran the conversion) is refused before anything is opened.
    if (const auto* own = kelmora::cli::findCommand(command)) {
        if (const std::string other = parser.firstNotAmong(own->options); !other.empty())
            return usage("die Option --" + other + " gehört nicht zu " + command);
        // These cross-option checks run only for a known command. An unknown command skips them
        // and falls through to the final usage message.
        if (parser.isSet("preview") && parser.isSet("check-law"))
            return usage("--preview und --check-law schließen einander aus");
        if (parser.isSet("detail") && !parser.isSet("preview"))
            return usage("--detail gehört zu --preview");
        // For other commands, such as report, --pdf stands alone; care and billing need it
        // together with one of their two modes.
        if (parser.isSet("pdf") && (command == "care" || command == "billing") &&
            !parser.isSet("preview") && !parser.isSet("check-law"))
            return usage("--pdf gehört zu --preview oder --check-law");
    }
    // This check holds for every command, known or not, before anything is opened.
    if (parser.isSet("pdf") && !kelmora::reports::pdfOutputAvailable())
        return usage(kelmora::reports::pdfUnavailableMessage(parser.value("pdf")));

    // The disk, handed to every command.
    const auto disk = kelmora::platform::makeLocalFileSystem();
    RunOptions run;
    run.files = disk.get();
    // Without --program-dir, the directory of the executable is used.
    const std::string programDir = parser.isSet("program-dir")
                                       ? parser.value("program-dir")
                                       : kelmora::platform::executableDirectory();
    run.programDir = kelmora::app::withSeparator(kelmora::platform::absolutePath(programDir));
    run.client = parser.value("client");
    run.keyDate = parser.value("key-date");
    run.ignoreLocks = parser.isSet("ignore-locks");

    // An explicit --password always wins. Otherwise the settings in the given directory supply it,
    // and settings that fail to load give an empty password, not an error.
    auto configuredPassword = [&](const std::string& dir) {
        if (parser.isSet("password")) return parser.value("password");
        auto settings = kelmora::app::loadSettings(*disk, dir);
        return settings.isOk() ? settings.value().tablePassword : std::string();
    };

    if (command == "dump" || command == "check") {
        kelmora::cli::TableAccess access;
        // dump and check read the password from the settings in the program directory.
        access.password = configuredPassword(run.programDir);
        if (parser.isSet("codepage")) {
            const auto cp = wholeNumber<int>(parser.value("codepage"));
            // Text that is not a number, and zero or negative numbers, are refused. The number is
            // then turned into a code-page name that is passed on as the override.
            if (!cp || *cp <= 0) return usage("--codepage erwartet eine Codepage-Nummer");
            access.codePageOverride = kelmora::CodePage::nameForNumber(*cp);
        }
        if (command == "dump") {
            if (rest.size() != 1) return usage("dump erwartet genau eine Tabelle");
            return kelmora::cli::dumpTable(*disk, rest[0], access, std::cout, std::cerr);
        }
        if (rest.empty()) return usage("check erwartet mindestens einen Pfad");
        return kelmora::cli::checkTables(*disk, rest, access, std::cout, std::cerr);
    }
    if (command == "repair") {
        if (rest.empty()) return usage("repair erwartet mindestens eine Tabelle");
        kelmora::cli::TableAccess access;
        access.password = configuredPassword(run.programDir);
        // repair reads --ignore-locks straight from the parser; it takes the same value as
        // run.ignoreLocks.
        return kelmora::cli::repairTables(*disk, rest, access, parser.isSet("ignore-locks"),
                                          std::cout, std::cerr);
    }
    if (command == "demo") {
        if (rest.size() != 1) return usage("demo erwartet genau ein Verzeichnis");
        // An option that was not given yields its default from the specs, and that text is what
        // gets parsed.
        const auto residents = wholeNumber<int>(parser.value("residents"));
        if (!residents || *residents < 1)
            return usage("--residents erwartet eine Zahl größer als 0");
        const auto seed = wholeNumber<std::uint64_t>(parser.value("seed"));
        if (!seed) return usage("--seed erwartet eine Zahl");
        std::vector<std::string> clients;
        const std::string list = parser.value("clients");
        // Splits on every comma and keeps empty pieces: "a,,b" gives a, an empty name and b, and
        // an empty list gives one empty name.
        for (std::size_t from = 0;;) {
            const std::size_t comma = list.find(',', from);
            clients.push_back(list.substr(from, comma - from));
            if (comma == std::string::npos) break;
            from = comma + 1;
        }
        // Unlike dump and check, the demo looks for its password in the target directory.
        return kelmora::cli::runDemo(*disk, rest[0], *residents, clients, *seed,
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
        // care runs once for the named client, or once per client with --client all.
        return forEachClient(run, o, kelmora::cli::runCare);
    }
    if (command == "report") {
        if (rest.size() != 1)
            return usage("report erwartet compressed, detailed, station oder protocol");
        kelmora::cli::ReportOptions o;
        o.run = run;
        // The kind is checked by runReport itself, which also refuses unknown kinds with exit code
        // 2.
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
        // The no- switches invert their sense: texts are kept and adjusted unless the switch is
        // given.
        o.keepTexts = !parser.isSet("no-keep-texts");
        o.adjustTexts = !parser.isSet("no-adjust-texts");
        o.list = parser.isSet("list");
        // Unlike care, billing ignores any default for --select: when the option is not given, the
        // selection is empty.
        o.select = parser.isSet("select") ? parser.value("select") : std::string();
        o.deselect = parser.value("deselect");
        o.include = parser.value("include");
        o.preview = parser.isSet("preview");
        o.detail = parser.isSet("detail");
        o.checkLaw = parser.isSet("check-law");
        o.pdfFile = parser.value("pdf");
        return forEachClient(run, o, kelmora::cli::runBilling);
    }
    // Reached only by a command that none of the branches above handles.
    return usage("unbekannter Befehl: " + command);
}
