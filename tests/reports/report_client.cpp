/*
 * Builds a client directory for report tests, with five empty tables and the stations ROSE and
 * ahorn. Residents, level rows, EAK flags and stays are then added row by row, and a running
 * counter gives each resident its number. removeTable deletes a table under any spelling of its
 * name, and bodyLines flattens a whole report into its printed lines.
 */
#include "reports/report_client.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

namespace kelmora::reports::test {

namespace {

// Casts to unsigned char first, because std::tolower on a negative char is undefined.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

ReportClient::ReportClient() {
    fx.create({"GP_BTRStamm.DB", "GP_BTRSTAMM2.DB", "GP_PSTUFEN.DB", "GP_STATIONEN.DB",
               "GP_EAZeiten.DB"});
    // Stations get INR 1 and 2 in the order they are added, as the cases expect.
    fx.add("GP_STATIONEN.DB", {{"KBZ", "ROSE"}});   // INR 1
    fx.add("GP_STATIONEN.DB", {{"KBZ", "ahorn"}});  // INR 2
}

int ReportClient::resident(const ResidentSpec& spec) {
    ++residents_;
    // The short name orders the master; it is not the order of any report.
    const std::string kbz = std::to_string(900 - residents_);
    // The master number is 1000 plus the counter, and the short name is 900 minus it, so short
    // names fall as residents are added.
    fx.add("GP_BTRStamm.DB", {{"BNR", std::to_string(1000 + residents_)},
                              {"KBZ", kbz},
                              {"Name", spec.name},
                              {"Vorname", spec.firstName},
                              {"GebDat", spec.birth},
                              {"STATION", spec.station},
                              {"Zimmer", spec.room},
                              {"AKTIV", spec.active ? "True" : "False"},
                              {"EDAT", spec.entry},
                              {"ADAT", spec.exit}});
    // The first resident gets 1, the second 2, and so on.
    return residents_;
}

void ReportClient::level(int resident, const std::string& code, const std::string& from,
                         const std::string& to) {
    fx.add("GP_PSTUFEN.DB",
           {{"BNR", std::to_string(resident)}, {"PSTUFE", code}, {"VON", from}, {"BIS", to}});
}

void ReportClient::eak(int resident, bool flag) {
    fx.add("GP_BTRSTAMM2.DB",
           {{"BNR", std::to_string(resident)}, {"Check2", flag ? "True" : "False"}});
}

void ReportClient::stay(int resident, const std::string& entry, const std::string& exit) {
    fx.add("GP_EAZeiten.DB", {{"BNR", std::to_string(resident)}, {"EDAT", entry}, {"ADAT", exit}});
}

// Compares lower-cased stems, so "GP_BTRStamm.DB" also removes "gp_btrstamm.db" and any companion
// file with that stem. The second loop asserts that none is left.
void ReportClient::removeTable(const std::string& fileName) {
    const std::string stem = lower(std::filesystem::path(fileName).stem().string());
    for (const auto& entry : std::filesystem::directory_iterator(fx.clientDir()))
        if (lower(entry.path().stem().string()) == stem) std::filesystem::remove(entry.path());
    for (const auto& entry : std::filesystem::directory_iterator(fx.clientDir()))
        ASSERT_NE(lower(entry.path().stem().string()), stem);
}

// Concatenates the printed lines of every band in body order, the summary band included.
std::vector<std::string> bodyLines(const Report& report) {
    std::vector<std::string> out;
    for (const Band& band : report.body)
        for (std::string& line : printedLines(band)) out.push_back(std::move(line));
    return out;
}

}  // namespace kelmora::reports::test
