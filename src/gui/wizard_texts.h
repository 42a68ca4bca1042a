/*
 * Collects the fixed German strings of the wizard: tab titles, page explanations, button and menu
 * captions, dialog and status texts, and protocol names. It also holds small functions that build
 * error messages around a directory or table name. Two start-up helpers are declared here as well,
 * one that prepares Qt's language and one that registers a report font. The texts are constexpr
 * pointers to literals, so each page can hand them straight to Qt widgets without building
 * anything at start.
 */
#pragma once
// The fixed German texts of the wizard's pages, as the suite's users know them (spelling
// included).

#include <string>

// Only forward-declared, since speakGerman takes the application by reference and needs no full
// definition here.
class QCoreApplication;

namespace kelmora::gui {
// Makes Qt's own dialogs and buttons (print dialog, preview, "Abbrechen") German: the German
// locale and Qt's German translations (Debian: qt6-translations-l10n). False when the
// translations are not installed; the program's own texts are German regardless.
bool speakGerman(QCoreApplication& app);
// Makes the report font the wizard carries (Liberation Sans) known to Qt, whether or not the
// machine has it installed; false when it could not be added.
bool addReportFont();
}  // namespace kelmora::gui

namespace kelmora::gui::texts {

// Tab titles of the four wizard pages, in page order.
inline constexpr const char* kStartTab = "Auswahl Stichtag";
inline constexpr const char* kCareTab = "Pflegestufen und Pflegegrade";
inline constexpr const char* kPrefixTab = "Präfix";
inline constexpr const char* kServiceTypeTab = "Leistungsarten";

// Page 1 shows this as plain text, so its embedded newlines, including those in the middle of
// sentences, break the lines exactly where they stand.
inline constexpr const char* kStartExplanation =
    "Mit Hilfe dieses Programms können Sie die Umstellung von Pflegestufen auf Pflegegrade "
    "automatisch vornehmnen lassen.\n"
    "\n"
    "Folgende Voraussetzungen müssen für eine automatische, korrekte Umstellung erfüllt sein:\n"
    "\n"
    "1. der Betreute besitzt eine gültige Pflegestufenzuordnung\n"
    "2. die Option \"eingeschränkte Alltagskompetenz liegt vor\" wurde entsprechend gesetzt\n"
    "\n"
    "Es werden nur diejenigen Betreuten umgestellt, die zum Stichtag für die Pflege bzw. die "
    "Abrechnung aktiv sind, ein gültiges\n"
    "Ein-/Austrittsdatum besitzen und eine gültige Pflegestufenzuordnung besitzen. Die Daten "
    "aller anderen Betreuten werden \n"
    "nicht berücksichtigt.\n"
    "\n"
    "Bitte wählen Sie nun den Stichtag aus, zu dem die Umstellung erfolgen soll (z.B. "
    "01.01.2017):";

// Button captions; the pages add a mnemonic letter to them, as page 1 does with 'w' and 'b'.
inline constexpr const char* kNext = "weiter";
inline constexpr const char* kQuit = "beenden";
inline constexpr const char* kPrint = "Drucken";

inline constexpr const char* kOverviewHeading =
    "Übersicht Betreute, Pflegestufen und Pflegegrade (nach Umstellung)";
// Ends after "Datei: " with the parenthesis still open, so it is only the start of a heading and
// needs a file name and a closing parenthesis appended.
inline constexpr const char* kProtocolHeading = "Protokoll der Umstellung (Datei: ";

// Items of page 4's context menu over the service-type list.
inline constexpr const char* kSelectAll = "alle Auswählen";
inline constexpr const char* kSelectNone = "keinen Auswählen";
inline constexpr const char* kInvertSelection = "Auswahl umkehren";
inline constexpr const char* kCloseMenu = "Menü schließen";

// Items of the print menu, from the overviews to the check list.
inline constexpr const char* kOverviewCompressed = "Übersicht komprimiert";
inline constexpr const char* kOverviewDetailed = "Übersicht detailliert";
inline constexpr const char* kStationOverview = "Übersicht Pflegestufen o. Pflegegrade";
inline constexpr const char* kProtocol = "Protokoll der Umstellung";
inline constexpr const char* kPreview = "Vorschau der Umstellung";
// A check box in the print menu: the preview with every changed record as an appendix.
inline constexpr const char* kPreviewDetail = "Vorschau mit Anhang (jeder Datensatz)";
inline constexpr const char* kLawCheck = "Prüfliste zur Umstellung";
// While a run works, in the status bar; and why the window cannot close then.
inline constexpr const char* kRunning = "Umstellung läuft – bitte warten";
inline constexpr const char* kCannotCloseWhileRunning =
    "Die Umstellung läuft noch. Das Fenster lässt sich erst schließen, wenn sie beendet ist; "
    "ein Abbruch mitten im Lauf ließe die Tabellen halb umgestellt.";
// Before edits of page 2 or 4 are left without a run.
inline constexpr const char* kLeaveEditsTitle = "Änderungen verwerfen?";
// Bodies of the discard question, one for each page with edits; kLeaveEditsGoOn captions the
// button that confirms.
inline constexpr const char* kLeaveEditsCare =
    "Die Auswahl der Betreuten oder ihre Pflegegrade wurden geändert und sind noch nicht "
    "umgestellt. Die Änderungen gehen verloren.";
inline constexpr const char* kLeaveEditsBilling =
    "Die Auswahl der Leistungsarten wurde geändert und ist noch nicht umgestellt. Die "
    "Änderungen gehen verloren.";
inline constexpr const char* kLeaveEditsGoOn = "Änderungen verwerfen";
// Shown when a report cannot be called up because the conversion appears to have been done
// already.
inline constexpr const char* kReportNotPossible =
    "Aufruf nicht möglich. Umstellung scheint bereits erfolgt zu sein.";

// Heading and explanation of the billing part; both carry their own newlines and indentation,
// which plain-text display keeps.
inline constexpr const char* kBillingHeading =
    "Mit Hilfe dieses Programmteils können Sie die Umstellung von Pflegestufen auf Pflegegrade "
    "für das Abrechnunssystem\n"
    "KMV.velbo durchführen lassen.";
inline constexpr const char* kBillingExplanation =
    "Folgende Daten werden automatisch umgestellt:\n"
    "\n"
    "1. Leistungsarten\n"
    "2. Berechnungspositionen\n"
    "3. Kontierung\n"
    "4. Zuordnungen der Leistungsarten bei den Betreuten\n"
    "5. Absetzungen der Leistungsarten bei den Betreuten\n"
    "6. Betreutenbezogene Zuordnungen der Leistungsarten\n"
    "7. Kostenpflichtigenbezogene Zuordnungen der Leistungsarten\n"
    "\n"
    "Dieser Prozess läuft vollkommen automatisch ab. Bei der Umstellung finden folgende Aktionen "
    "statt:\n"
    "\n"
    "1. Die Leistungsarten, Berechnungspositionen und die Konierung werden dupliziert. Die "
    "Leistungsarten erhalten\n"
    "   eine eine neue Kurzbezeichnung und einen neuen Namen. z.B:\n"
    "   Kurzbezeichnung alt:   ANW         -> Kurzbezeichnung neu: PG_ANW\n"
    "   Name alt:                   Anwesend -> Name neu:                 PG_Anwesend\n"
    "\n"
    "2. Die Zuordnungen/Absetzungen der Leistungsarten bei den Betreuten wird zum gewählten "
    "Stichtag entsprechend angepasst.\n"
    "\n"
    "Auf der nächsten Seite erhalten Sie eine Übersicht, welche Leistungen umgestellt werden "
    "können. \n"
    "Wir empfehlen, der Übersichtlichkeit halber, alle angezeigten Leistungen umzustellen.\n"
    "\n"
    "Bitte wählen Sie nun das Präfix, welches den Leistungsarten etc. vorangestellt werden soll.";
// Caption, example hint and the two text options of the prefix page.
inline constexpr const char* kPrefixCaption = "Präfix für Leistungsarten  etc.:";
inline constexpr const char* kPrefixHint = "(z.B.: PG_)";
inline constexpr const char* kKeepTexts =
    "Texte beibehalten (nur für Rechnungstexte und Bezeichnungen)";
inline constexpr const char* kAdjustTexts =
    "Texte (Berechnungspostionen) automatisch anpassen (z.B. Pflegestufe in Pflegegrad oder PS "
    "in PG)";
inline constexpr const char* kBack = "zurück";
// Heading above the service-type list on page 4.
inline constexpr const char* kServiceTypeHeading =
    "Bitte wählen Sie die Leistungsarten aus, für die die Umstellung erfolgen soll.";

// Protocol names for the two kinds of run: the care-grade conversion and the billing scheme.
inline constexpr const char* kProtocolNameCare = "Umstellung PS in PG (KMV.curo/KMV.velbo)";
inline constexpr const char* kProtocolNameBilling = "Umstellung Abrechnungsschema (KMV.velbo)";

// Dead ends of the wizard, each with what is missing and where.
inline std::string noSuiteMessage(const std::string& programDir) {
    // Builds the message by plain concatenation: with programDir "/opt/suite" it starts "In
    // /opt/suite ist weder".
    return "In " + programDir +
           " ist weder KMV.curo (CURO.EXE) noch KMV.velbo (VELBO.EXE) installiert. Kelmora "
           "muss im Programmverzeichnis der Suite liegen oder mit --program-dir VERZEICHNIS "
           "gestartet werden.";
}
// Unlike noServiceTypesMessage, this takes the table name from the caller, so the message names
// whichever table was looked for.
inline std::string noServiceTypeTableMessage(const std::string& clientDir,
                                             const std::string& table) {
    return "In " + clientDir + " fehlt die Tabelle der Leistungsarten (" + table +
           "): ohne sie lässt sich das Abrechnungsschema nicht umstellen.";
}
inline std::string noResidentsMessage(const std::string& clientDir) {
    // Names the residents' table by its fixed file name and asks for a different client number.
    return "In " + clientDir +
           " fehlt die Tabelle der Betreuten (GP_BTRStamm.DB). Ist das das Verzeichnis eines "
           "Mandanten? Bitte eine andere Mandantennummer eingeben.";
}
inline std::string noServiceTypesMessage(const std::string& clientDir) {
    // Uses a fixed table file name and points to "zurück" as the way to choose another client.
    return "In " + clientDir +
           " fehlt die Tabelle der Leistungsarten (GP_ANWFormen.DB); ohne sie gibt es nichts "
           "umzustellen. Mit \"zurück\" lässt sich ein anderer Mandant wählen.";
}

}  // namespace kelmora::gui::texts
