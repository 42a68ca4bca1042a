/*
 * Lists the tables a billing run needs, each with the fields it uses. The third entry is true for
 * every table except residents and stays, which take the caller's flag. A run without calendar-day
 * service types therefore only reads those two. Stays, absences and the resident- and
 * payer-specific positions carry a fourth entry, also true.
 */
#include "billing/run_needs.h"

#include "data/catalogue.h"

namespace kelmora::billing {

using namespace data::tables;

std::vector<data::TableNeed> billingRunNeeds(bool calendarServiceTypes) {
    // Without a service type that counts calendar days (KALPOS) the run leaves residents and
    // stays as they are and only reads them.
    const bool stays = calendarServiceTypes;
    // Absences alone need INT1, the link to the assignment that move_references sets on moved
    // absences. The position tables include the fields that a move rewrites.
    return {
        {kServiceTypes, {"INTNR", "KBZ", "Name", "KALPOS"}, true},
        {kServiceTypeOptions, {"LANR", "KZ11"}, true},
        {kServiceTypePositions, {"LA_NR", "BERPOS_NR"}, true},
        {kPositions,
         {"INTNR", "LSTNR", "KBZ", "LstName", "ReText", "B_Art", "Verwendung", "PStufe", "Kuerzel",
          "Datum"},
         true},
        {kPrices, {"LEISTNR", "VON", "BIS", "DATUM", "KUERZEL", "PREIS"}, true},
        {kFormulas, {"LEISTNR", "VON", "BIS", "DATUM", "KUERZEL"}, true},
        {kAccounts, {"INTNR", "KZ", "BerPosNr", "BerPosKBZ", "DATUM", "KUERZEL"}, true},
        {kResidents,
         {"INTNR", "BNR", "KBZ", "GESPERRT", "ANW_Werk", "ANW_SaSo", "EDAT", "ADAT", "AusGrund"},
         stays},
        {kResidentServiceTypes,
         {"INTNR", "BNR", "LstKBZ", "LstArtNr", "LstName", "VON", "BIS"},
         true},
        {kStays,
         {"INTNR", "BNR", "ANW_Werk", "ANW_SaSo", "EDAT", "ADAT", "EinGrund", "AusGrund", "Datum",
          "Uhrzeit", "Kuerzel"},
         stays,
         true},
        {kResidentAbsences,
         {"INTNR", "BNR", "LstKBZ", "LstArtNr", "LstName", "VON", "BIS", "INT1"},
         true,
         true},
        {kResidentPositions,
         {"INTNR", "IntBTRNr", "IntBerPosNr", "BerPosNr", "BerPosName", "VON", "BIS", "Kuerzel"},
         true,
         true},
        {kPayerPositions,
         {"INTNR", "IntBerPosNr", "BerPosNr", "BerPosName", "VON", "BIS", "Kuerzel"},
         true,
         true},
    };
}

}  // namespace kelmora::billing
