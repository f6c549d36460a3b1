/*
 * Turns guest indexes, which count from 0, into the texts people read, which count from 1. A list
 * of people goes through the lookup for one index, which reads the item's own customer fields for
 * 0 and the guest list for the rest.
 */
#include "features/appointment/data/appt_guest_labels.h"

#include <QStringList>

#include <algorithm>
#include <set>

namespace glimmerpad::appointment {

namespace {

QString numberedGuest(std::int64_t number, AppLanguage language) {
    const QString word = language == AppLanguage::English ? QStringLiteral("Guest") : QString::fromUtf8("客人");
    return word + QLatin1Char(' ') + QString::number(number);
}

} // namespace

QString apptGuestLabel(const ApptGuestDto& guest, AppLanguage language) {
    return guest.isGuest ? numberedGuest(guest.guestIndex + 1, language) : guest.customerName;
}

QString apptBookerLabel(const ApptItem& item, AppLanguage language) {
    return item.customerIsGuest ? numberedGuest(1, language) : item.customerName;
}

QString apptGuestNameAt(const ApptItem& item, std::int64_t guestIndex, AppLanguage language) {
    if (guestIndex == 0)
        return apptBookerLabel(item, language);
    for (const auto& g : item.guests)
        if (g.guestIndex == guestIndex)
            return apptGuestLabel(g, language);
    return numberedGuest(guestIndex + 1, language);
}

QString apptPeopleLabel(const ApptItem& item, const std::vector<std::int64_t>& guestIndexes, AppLanguage language) {
    if (guestIndexes.empty())
        return apptBookerLabel(item, language);
    // The set drops repeats and sorts, so {2, 0, 2} names the booker and then guest index 2.
    const std::set<std::int64_t> distinct(guestIndexes.begin(), guestIndexes.end());
    QStringList names;
    for (const auto index : distinct)
        names << apptGuestNameAt(item, index, language);
    return names.join(QStringLiteral(", "));
}

std::int64_t apptNextGuestNumber(const ApptItem& item) {
    std::int64_t highest = 0;
    for (const auto& g : item.guests)
        highest = std::max(highest, g.guestIndex);
    // Both candidates are indexes turned into numbers. Without guests or a stored next index this
    // is max(0 + 2, 0 + 1) = 2; a stored 5 gives 6.
    return std::max(highest + 2, item.nextGuestIndex.value_or(0) + 1);
}

} // namespace glimmerpad::appointment
