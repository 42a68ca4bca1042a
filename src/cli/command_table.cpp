/*
 * Holds the command-line tables: every option once, with its placeholder, default and help, and
 * every command with the options it accepts. The parser's specs, the command lookup and the usage
 * text are all built from these two tables. Adding an option therefore means one entry in
 * allOptions plus its name in each command that takes it. Both tables are function-local statics
 * built on first call and returned by reference, so pointers and references into them stay valid
 * for the rest of the program.
 */
#include "cli/command_table.h"

#include <algorithm>

namespace kelmora::cli {

const std::vector<OptionHelp>& allOptions() {
    // The default given here goes both to the parser's spec and into the help; an empty default
    // prints no "(Vorgabe: ...)" part.
    static const std::vector<OptionHelp> options = {
        {"program-dir", "DIR", "",
         "das Programmverzeichnis der Suite (Vorgabe: das von kelmora-cli)"},
        {"client", "N|all", "9999", "der Mandant, genau wie eingegeben; all: jeder Mandant"},
        {"key-date", "TT.MM.JJJJ", "01.01.2017", "der Stichtag"},
        {"list", "", "", "die Übersicht ausgeben, nichts schreiben"},
        {"select", "proposed|all|none|invert", "proposed", "die Auswahl vor den Einzelangaben"},
        {"deselect", "ID,...", "", "diese Betreuten (INTBNR) bzw. Leistungsarten (KBZ) auslassen"},
        {"include", "ID,...", "", "diese Betreuten bzw. Leistungsarten umstellen"},
        {"grade", "ID=Gn,...", "", "den Pflegegrad eines Betreuten wählen"},
        {"prefix", "P", "PG_", "das Präfix der kopierten Leistungsarten (Buchstaben, Ziffern, _)"},
        {"no-keep-texts", "", "", "das Präfix auch vor Namen und Rechnungstexte setzen"},
        {"no-adjust-texts", "", "",
         "Texte der Berechnungspositionen nicht an Pflegegrade anpassen"},
        {"preview", "", "", "zeigen, was die Umstellung ändern würde; nichts schreiben"},
        {"detail", "", "", "zur Vorschau jeden geänderten Datensatz anhängen"},
        {"check-law", "", "", "die Prüfliste zur Umstellung statt des Laufs"},
        {"pdf", "DATEI", "", "als PDF schreiben statt als Text auszugeben"},
        {"text", "", "", "die gedruckten Zeilen als Text ausgeben"},
        {"area", "care|billing", "care", "der Programmbereich im Titel des Protokolldrucks"},
        {"backup", "NAME", "", "diese Sicherung (JJJJMMTT-HHMMSS) statt der neuesten"},
        {"residents", "N", "120", "Betreute je Mandant der Beispiel-Suite"},
        {"clients", "LISTE", "9999", "die Mandanten der Beispiel-Suite"},
        {"seed", "S", "2017", "Startwert der Zufallsdaten der Beispiel-Suite"},
        {"codepage", "N", "", "Zeichensatz statt dem im Tabellenkopf"},
        {"password", "P", "", "Tabellenpasswort (Vorgabe: das eingestellte)"},
        {"ignore-locks", "", "",
         "weiter trotz Sperrdateien der Suite (nur wenn sie von einem Absturz übrig sind)"},
        {"help", "", "", "diese Hilfe"},
    };
    return options;
}

const std::vector<CommandHelp>& allCommands() {
    // Each name in a command's option list must match an entry in allOptions; a name that does not
    // is shown with empty help instead of failing.
    static const std::vector<CommandHelp> commands = {
        {"demo",
         "VERZEICHNIS",
         "eine Beispiel-Suite schreiben",
         {"residents", "clients", "seed", "password"}},
        {"care",
         "",
         "Pflegestufen in Pflegegrade umstellen",
         {"program-dir", "client", "key-date", "list", "select", "deselect", "include", "grade",
          "preview", "detail", "check-law", "pdf", "ignore-locks"}},
        {"billing",
         "",
         "das Abrechnungsschema je Pflegegrad kopieren",
         {"program-dir", "client", "key-date", "prefix", "no-keep-texts", "no-adjust-texts", "list",
          "select", "deselect", "include", "preview", "detail", "check-law", "pdf",
          "ignore-locks"}},
        {"report",
         "compressed|detailed|station|protocol",
         "einen Bericht drucken",
         {"program-dir", "client", "key-date", "area", "pdf", "text"}},
        {"restore",
         "",
         "eine Sicherung zurückspielen (ohne --backup die neueste)",
         {"program-dir", "client", "list", "backup", "ignore-locks"}},
        {"dump",
         "TABELLE",
         "eine Tabelle als Text ausgeben",
         {"codepage", "password", "program-dir"}},
        {"check",
         "PFAD...",
         "Tabellen prüfen (eine Datei oder jede in einem Verzeichnis)",
         {"password", "program-dir"}},
        {"repair",
         "TABELLE...",
         "beheben, was sich ohne Raten beheben lässt",
         {"password", "ignore-locks", "program-dir"}},
    };
    return commands;
}

const CommandHelp* findCommand(std::string_view name) {
    // A linear search over the eight commands; the returned pointer stays valid because the table
    // is static.
    for (const auto& c : allCommands())
        if (c.name == name) return &c;
    return nullptr;
}

std::vector<OptionSpec> optionSpecs() {
    std::vector<OptionSpec> specs;
    for (const auto& o : allOptions())
        specs.push_back({std::string(o.name), !o.value.empty(), std::string(o.defaultValue)});
    return specs;
}

namespace {

// An option of the table; a name missing there shows without help (the test of the tables
// names it).
const OptionHelp& option(std::string_view name) {
    // A static empty entry, so an unknown name can still be returned by reference; its empty name
    // prints as a bare "--".
    static const OptionHelp unknown{};
    const auto& all = allOptions();
    const auto found =
        std::find_if(all.begin(), all.end(), [&](const OptionHelp& o) { return o.name == name; });
    return found == all.end() ? unknown : *found;
}

std::string padded(std::string text, std::size_t width) {
    // Umlauts take two bytes and one column.
    std::size_t columns = 0;
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx): "Prüfliste" has 10 bytes
    // but 9 columns.
    for (unsigned char c : text) columns += (c & 0xC0) != 0x80;
    // Pads to `width` columns; the trailing space keeps at least one blank before the help even
    // when the text is already wider.
    if (columns < width) text.append(width - columns, ' ');
    return text + " ";
}

}  // namespace

std::string usageText() {
    std::string text = "Aufruf: kelmora-cli BEFEHL [ARGUMENTE] [OPTIONEN]\n";
    for (const auto& c : allCommands()) {
        std::string head = "  kelmora-cli " + std::string(c.name);
        // Commands without positional arguments show only their name.
        if (!c.arguments.empty()) head += " " + std::string(c.arguments);
        text += "\n" + head + "\n      " + std::string(c.help) + "\n";
        for (const auto name : c.options) {
            const OptionHelp& o = option(name);
            std::string left = "    --" + std::string(o.name);
            if (!o.value.empty()) left += " " + std::string(o.value);
            std::string help(o.help);
            // For key-date this gives "der Stichtag (Vorgabe: 01.01.2017)".
            if (!o.defaultValue.empty()) help += " (Vorgabe: " + std::string(o.defaultValue) + ")";
            // The left part is padded to 34 columns so the help texts line up: "    --client
            // N|all" is 18 columns, so 16 spaces plus the trailing one follow it.
            text += padded(left, 34) + help + "\n";
        }
    }
    text +=
        "\n  kelmora-cli --help\n      diese Hilfe\n"
        "\nPfade in Anführungszeichen enden nicht mit \\ (\"C:\\KMV\" statt \"C:\\KMV\\\").\n";
    return text;
}

}  // namespace kelmora::cli
