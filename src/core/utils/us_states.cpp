/*
 * Holds the fixed list of US states with the District of Columbia and tests a code against it. The
 * membership test walks the same vector that callers read, so an entry added or removed there
 * changes the list and the test together. The data is built on first use and is read-only
 * afterwards.
 */
#include "core/utils/us_states.h"

#include <algorithm>

namespace glimmerpad::utils {

// The function-local static is built once, on the first call, and C++ makes that initialisation
// thread-safe. The returned reference stays valid until static objects are destroyed at exit, so
// callers need not copy the list.
const std::vector<UsState>& usStates() {
    // Entries are ordered by name, not by code: Alabama (AL) stands before Alaska (AK), so a
    // binary search on the code would miss entries. A new entry belongs at its name's place, as
    // the District of Columbia does between Delaware and Florida.
    static const std::vector<UsState> states = {
        {QStringLiteral("AL"), QStringLiteral("Alabama")},
        {QStringLiteral("AK"), QStringLiteral("Alaska")},
        {QStringLiteral("AZ"), QStringLiteral("Arizona")},
        {QStringLiteral("AR"), QStringLiteral("Arkansas")},
        {QStringLiteral("CA"), QStringLiteral("California")},
        {QStringLiteral("CO"), QStringLiteral("Colorado")},
        {QStringLiteral("CT"), QStringLiteral("Connecticut")},
        {QStringLiteral("DE"), QStringLiteral("Delaware")},
        {QStringLiteral("DC"), QStringLiteral("District of Columbia")},
        {QStringLiteral("FL"), QStringLiteral("Florida")},
        {QStringLiteral("GA"), QStringLiteral("Georgia")},
        {QStringLiteral("HI"), QStringLiteral("Hawaii")},
        {QStringLiteral("ID"), QStringLiteral("Idaho")},
        {QStringLiteral("IL"), QStringLiteral("Illinois")},
        {QStringLiteral("IN"), QStringLiteral("Indiana")},
        {QStringLiteral("IA"), QStringLiteral("Iowa")},
        {QStringLiteral("KS"), QStringLiteral("Kansas")},
        {QStringLiteral("KY"), QStringLiteral("Kentucky")},
        {QStringLiteral("LA"), QStringLiteral("Louisiana")},
        {QStringLiteral("ME"), QStringLiteral("Maine")},
        {QStringLiteral("MD"), QStringLiteral("Maryland")},
        {QStringLiteral("MA"), QStringLiteral("Massachusetts")},
        {QStringLiteral("MI"), QStringLiteral("Michigan")},
        {QStringLiteral("MN"), QStringLiteral("Minnesota")},
        {QStringLiteral("MS"), QStringLiteral("Mississippi")},
        {QStringLiteral("MO"), QStringLiteral("Missouri")},
        {QStringLiteral("MT"), QStringLiteral("Montana")},
        {QStringLiteral("NE"), QStringLiteral("Nebraska")},
        {QStringLiteral("NV"), QStringLiteral("Nevada")},
        {QStringLiteral("NH"), QStringLiteral("New Hampshire")},
        {QStringLiteral("NJ"), QStringLiteral("New Jersey")},
        {QStringLiteral("NM"), QStringLiteral("New Mexico")},
        {QStringLiteral("NY"), QStringLiteral("New York")},
        {QStringLiteral("NC"), QStringLiteral("North Carolina")},
        {QStringLiteral("ND"), QStringLiteral("North Dakota")},
        {QStringLiteral("OH"), QStringLiteral("Ohio")},
        {QStringLiteral("OK"), QStringLiteral("Oklahoma")},
        {QStringLiteral("OR"), QStringLiteral("Oregon")},
        {QStringLiteral("PA"), QStringLiteral("Pennsylvania")},
        {QStringLiteral("RI"), QStringLiteral("Rhode Island")},
        {QStringLiteral("SC"), QStringLiteral("South Carolina")},
        {QStringLiteral("SD"), QStringLiteral("South Dakota")},
        {QStringLiteral("TN"), QStringLiteral("Tennessee")},
        {QStringLiteral("TX"), QStringLiteral("Texas")},
        {QStringLiteral("UT"), QStringLiteral("Utah")},
        {QStringLiteral("VT"), QStringLiteral("Vermont")},
        {QStringLiteral("VA"), QStringLiteral("Virginia")},
        {QStringLiteral("WA"), QStringLiteral("Washington")},
        {QStringLiteral("WV"), QStringLiteral("West Virginia")},
        {QStringLiteral("WI"), QStringLiteral("Wisconsin")},
        {QStringLiteral("WY"), QStringLiteral("Wyoming")},
    };
    return states;
}

// Scans the list and compares the code exactly, with no trimming or case folding: "CA" is found,
// while "ca", " CA", an empty text and a code outside the list such as "PR" are not.
bool isUsStateCode(const QString& code) {
    const auto& states = usStates();
    return std::any_of(states.begin(), states.end(), [&](const UsState& s) { return s.code == code; });
}

} // namespace glimmerpad::utils
