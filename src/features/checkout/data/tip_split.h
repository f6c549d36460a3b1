#pragma once

// Sharing a tip among the staff of a sale, in whole cents. Pure rules, also used to re-split the tip
// of a completed ticket.

#include "core/utils/money.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace glimmerpad::checkout {

struct TipSplitEntry {
    std::int64_t staffId = 0;
    QString staffName;
    Money amount;
    bool operator==(const TipSplitEntry&) const = default;
};

struct TipLine {
    Money price;
    std::optional<std::int64_t> staffId;
    QString staffName;
};

// One entry per staff member in order of first appearance, shares by what their lines earn.
std::vector<TipSplitEntry> defaultTipSplit(const std::vector<TipLine>& lines, Money tip);
// The same staff and order with amounts rescaled to the new total; empty when the total is not above 0.
std::vector<TipSplitEntry> rescaleTipSplit(const std::vector<TipSplitEntry>& split, Money total);
Money tipSplitTotal(const std::vector<TipSplitEntry>& split);
bool tipSplitIsConfirmable(const std::vector<TipSplitEntry>& split, std::optional<Money> lockedTotal);

// How the shares stand against the tip. A new split in checkout is measured against the tip about to be
// charged (only a shortfall is told); a tip entered on the card terminal is fixed and must be met exactly.
struct TipSplitStatus {
    enum class Kind {
        total,          // no fixed tip, the shares cover the pending tip: only their total is told
        notAllocated,   // no fixed tip, `gap` of the pending tip is not shared out yet
        remaining,      // fixed tip, `gap` of it is not shared out yet
        over,           // fixed tip, the shares exceed it by `gap`
        matched,        // fixed tip, shared out to the cent
    };
    Kind kind = Kind::total;
    Money total;                     // the sum of the shares
    std::optional<Money> fixedTotal;
    Money gap;                       // never negative
    bool operator==(const TipSplitStatus&) const = default;
};
TipSplitStatus tipSplitStatus(const std::vector<TipSplitEntry>& split, std::optional<Money> fixedTotal, Money pendingTotal);

// Who may be added to a split: the store's active staff, and who works or is on time off now.
struct TipSplitStaffMember {
    std::int64_t staffId = 0;
    QString name;
};
struct TipSplitStaffNow {
    std::set<std::int64_t> onTimeOff;
    std::set<std::int64_t> working;
};
struct TipSplitStaffOption {
    std::int64_t staffId = 0;
    QString name;
    bool working = false;     // on a shift now
    bool onTimeOff = false;   // on time off now, and no line of this sale is theirs
    bool operator==(const TipSplitStaffOption&) const = default;
};
// One option per staff member in list order; whoever has a line on the sale is never on time off.
std::vector<TipSplitStaffOption> tipSplitStaffOptions(const TipSplitStaffNow& now,
                                                      const std::vector<TipSplitStaffMember>& staff,
                                                      const std::set<std::int64_t>& staffOnSale);
// What the add-staff picker lists for a query: never staff on time off; with a query only names that
// hold it (any case); those working now first, each group in option order.
std::vector<TipSplitStaffOption> tipSplitPickerList(const std::vector<TipSplitStaffOption>& available,
                                                    const QString& query);

} // namespace glimmerpad::checkout
