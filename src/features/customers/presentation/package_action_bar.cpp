/*
 * Decides which actions a customer's package offers from its status, type and balances plus the
 * money-back facts held on this device. packageBarOf settles inactive packages first through early
 * returns, then adds chips in display order for active and depleted ones, asking
 * packageEverRedeemed whether void may follow refund.
 */
#include "features/customers/presentation/package_action_bar.h"

namespace glimmerpad::customers {

bool packageEverRedeemed(const CustomerPackageDto& p) {
    // Both figures must be known: 10 sold and 8 left counts as redeemed, while a missing figure
    // gives false, as does a type other than these two.
    if (p.type == u"sessions")
        return p.totalSessions && p.remainingSessions && *p.remainingSessions < *p.totalSessions;
    if (p.type == u"value")
        return p.faceValue && p.remainingValue && *p.remainingValue < *p.faceValue;
    return false;
}

PackageBar packageBarOf(const CustomerPackageDto& p, const PackageBarFacts& facts) {
    PackageBar bar;
    const bool active = p.status == u"active";
    const bool depleted = p.status == u"depleted";
    const bool finish = p.ticketId.has_value() && facts.finishRecord;
    // Tested before the stored record, so an inactive package with both offers "finish" and not
    // "record".
    if (!active && finish) {
        bar.chips << QStringLiteral("finish");
        return bar;
    }
    if (!active && facts.stored) {
        bar.chips << QStringLiteral("record");
        return bar;
    }
    if (!active && !depleted)
        return bar;
    // Only a card-sold active package without a stored record asks whether its ticket is blocked.
    const bool watches = p.ticketId.has_value() && active && !facts.stored;
    const bool blocked = watches && facts.ticketBlocked.value_or(true);
    const bool payoutHere = p.ticketId.has_value() && facts.payoutPendingHere;
    const bool editable = !facts.stored && !payoutHere;
    if (finish)
        bar.chips << QStringLiteral("finish");
    if (active && editable)
        bar.chips << QStringLiteral("extend");
    // A depleted package gets this far too, so its balance can still be adjusted, while extend,
    // refund and void need an active one.
    if (p.type != u"period" && editable)
        bar.chips << QStringLiteral("adjust");
    if (active && !blocked) {
        bar.chips << QStringLiteral("refund");
        if (!packageEverRedeemed(p))
            bar.chips << QStringLiteral("void");
    }
    if (facts.stored)
        bar.note = QStringLiteral("stored");
    else if (blocked)
        bar.note = QStringLiteral("blocked");
    return bar;
}

} // namespace glimmerpad::customers
