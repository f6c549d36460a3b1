/*
 * Works out the summary reports from rows the caller has already read: attendance, labour cost,
 * gift cards, loyalty, packages, customers, appointments, resources and discounts. The functions
 * read neither the store nor the clock; the current time comes in as an argument where it matters.
 * Sums of FineMoney are kept fine and turned into Money when the result is filled in. Ranked lists
 * use stable sorts, so full ties stay in the order they were collected.
 */
#include "core/reports/summary_calcs.h"


#include <algorithm>
#include <set>

namespace glimmerpad::reports {

namespace {

constexpr std::int64_t kMinuteMs = 60'000;

// Divides once by the divisor and the cent size together, so the amount is rounded a single time,
// half away from zero, and then scales back to micros. The 128-bit numerator leaves room for an
// amount multiplied by minutes or seconds.
FineMoney summaryCents(utils::Int128 numeratorMicros, utils::Int128 divisor) {
    return FineMoney::fromMicros(utils::narrowCents(
        utils::divHalfAwayFromZero(numeratorMicros, divisor * FineMoney::kPerCent) * FineMoney::kPerCent));
}

} // namespace

// Cuts the shift to the range and counts whole minutes; an open shift runs until now. In at 08:50,
// out at 10:00 with a range starting at 09:00 gives 60. A shift wholly outside the range comes out
// negative and is returned as 0.
std::int64_t clippedMinutes(InstantMs clockedIn, std::optional<InstantMs> clockedOut, InstantMs rangeStart,
                            InstantMs rangeEnd, InstantMs now) {
    const InstantMs end = clockedOut.value_or(now);
    const InstantMs start = std::max(clockedIn, rangeStart);
    const InstantMs stop = std::min(end, rangeEnd);
    const std::int64_t minutes = (stop - start) / kMinuteMs; // truncated toward zero
    return minutes > 0 ? minutes : 0;
}

// Seconds are dropped per shift, not per total: two shifts of 90 seconds give 2 minutes, not 3.
// The index holds positions rather than pointers because rows may reallocate while growing, and it
// no longer fits once the rows are sorted.
std::vector<AttendanceRow> aggregateAttendance(const std::vector<AttendanceCalcEntry>& entries, InstantMs rangeStart,
                                               InstantMs rangeEnd, InstantMs now) {
    std::vector<AttendanceRow> rows;
    std::map<std::int64_t, std::size_t> index;
    for (const auto& e : entries) {
        const std::int64_t minutes = clippedMinutes(e.clockedIn, e.clockedOut, rangeStart, rangeEnd, now);
        // Such an entry adds no shift either, and staff with nothing longer get no row.
        if (minutes < 1)
            continue;
        auto [it, fresh] = index.try_emplace(e.staffId, rows.size());
        if (fresh)
            rows.push_back({e.staffId, e.staffName, 0, 0});
        AttendanceRow& row = rows[it->second];
        row.totalMinutes += minutes;
        ++row.shiftCount;
        // The name on the last counted entry wins.
        row.staffName = e.staffName;
    }
    std::stable_sort(rows.begin(), rows.end(), [](const AttendanceRow& a, const AttendanceRow& b) {
        if (a.totalMinutes != b.totalMinutes)
            return a.totalMinutes > b.totalMinutes;
        return a.staffName < b.staffName;
    });
    return rows;
}

// Joins the two lists by staff id, keeping the order of first appearance with attendance ahead of
// earnings. If an id repeats within one list, its later entry replaces the earlier one. The maps
// point into the caller's vectors, which must stay unchanged during the call.
std::vector<LaborCostRow> computeLaborCost(const std::vector<std::pair<std::int64_t, LaborAttendance>>& attendance,
                                           const std::vector<std::pair<std::int64_t, LaborEarnings>>& earnings,
                                           const std::map<std::int64_t, FineMoney>& hourlyRates) {
    std::vector<std::int64_t> order;
    std::set<std::int64_t> seen;
    std::map<std::int64_t, const LaborAttendance*> worked;
    std::map<std::int64_t, const LaborEarnings*> earned;
    for (const auto& [id, a] : attendance) {
        worked[id] = &a;
        if (seen.insert(id).second)
            order.push_back(id);
    }
    for (const auto& [id, e] : earnings) {
        earned[id] = &e;
        if (seen.insert(id).second)
            order.push_back(id);
    }
    std::vector<LaborCostRow> rows;
    for (const std::int64_t id : order) {
        const auto* a = worked.count(id) ? worked[id] : nullptr;
        const auto* e = earned.count(id) ? earned[id] : nullptr;
        const auto rate = hourlyRates.find(id);
        const FineMoney hourly = rate == hourlyRates.end() ? FineMoney() : rate->second;
        LaborCostRow row;
        row.staffId = id;
        row.minutes = a ? a->minutes : 0;
        row.hourlyRate = hourly.toMoney();
        // Uses the fine rate, not the rounded one shown in hourlyRate. At 20.00 an hour, 90
        // minutes cost 30.00.
        row.timeCost = summaryCents(utils::Int128(hourly.micros()) * row.minutes, 60).toMoney();
        row.commission = e ? e->commission : Money();
        row.revenue = e ? e->revenue : Money();
        // Adds the already rounded time cost, so the row's columns add up. With time cost 30.00,
        // commission 60.00 and revenue 200.00, the total is 90.00 and the margin 110.00.
        row.totalCost = row.timeCost + row.commission;
        row.margin = row.revenue - row.totalCost;
        row.staffName = e ? e->name : a ? a->name : "#" + std::to_string(id);
        rows.push_back(std::move(row));
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const LaborCostRow& a, const LaborCostRow& b) { return a.totalCost > b.totalCost; });
    return rows;
}

// Period movements come from the transactions, while the outstanding balance and active count come
// from the card snapshots alone. The ranking covers only cards that had a transaction.
GiftCardSummary computeGiftCardSummary(const std::vector<GiftCardSnapshot>& cards,
                                       const std::vector<GiftCardTxnInput>& transactions) {
    FineMoney issued, redeemed, adjusted, purchaseRefunds, clawbacks, outstanding;
    std::vector<std::int64_t> order;
    std::map<std::int64_t, std::pair<std::int64_t, FineMoney>> perCard;
    for (const auto& t : transactions) {
        // These two figures are extra views with the sign turned; the same amounts also enter the
        // totals below. A promo of 10 followed by a void of -10 leaves issued at 0 and shows a
        // clawback of 10.
        if (t.type == "refund" && t.reversedType == std::optional<std::string>("issue"))
            purchaseRefunds -= t.amount;
        else if (t.type == "void" && t.reversedType == std::optional<std::string>("promo"))
            clawbacks -= t.amount;
        if (t.type == "issue" || t.type == "topup" || t.type == "promo" || t.type == "void")
            issued += t.amount;
        else if (t.type == "redeem")
            redeemed += t.amount.abs();
        else if (t.type == "adjust" || t.type == "refund")
            adjusted += t.amount;
        auto [it, fresh] = perCard.try_emplace(t.giftCardId);
        if (fresh)
            order.push_back(t.giftCardId);
        // Counts transactions of every type, including types that none of the totals above pick
        // up.
        ++it->second.first;
        it->second.second += t.amount;
    }
    GiftCardSummary out;
    std::map<std::int64_t, const GiftCardSnapshot*> byId;
    for (const auto& c : cards) {
        byId[c.id] = &c;
        if (c.active) {
            ++out.activeCardCount;
            outstanding += c.balance;
        }
    }
    for (const std::int64_t id : order) {
        // A card without a snapshot keeps its place in the ranking, shown by its id with a zero
        // balance and as inactive.
        const auto known = byId.find(id);
        const GiftCardSnapshot* card = known == byId.end() ? nullptr : known->second;
        GiftCardTopRow row;
        row.id = id;
        row.code = card ? card->code : "#" + std::to_string(id);
        row.currentBalance = card ? card->balance.toMoney() : Money();
        row.isActive = card && card->active;
        row.periodTxnCount = perCard[id].first;
        row.periodNetChange = perCard[id].second.toMoney();
        out.topCards.push_back(std::move(row));
    }
    std::stable_sort(out.topCards.begin(), out.topCards.end(), [](const GiftCardTopRow& a, const GiftCardTopRow& b) {
        if (a.periodTxnCount != b.periodTxnCount)
            return a.periodTxnCount > b.periodTxnCount;
        return a.code < b.code;
    });
    // Cut only after sorting, so the ten busiest cards remain.
    if (out.topCards.size() > 10)
        out.topCards.resize(10);
    out.issuedAmount = issued.toMoney();
    out.redeemedAmount = redeemed.toMoney();
    out.adjustAmount = adjusted.toMoney();
    out.txnCount = static_cast<std::int64_t>(transactions.size());
    out.outstandingBalance = outstanding.toMoney();
    out.purchaseRefundedAmount = purchaseRefunds.toMoney();
    out.promoBonusClawbackAmount = clawbacks.toMoney();
    return out;
}

// Reversals are subtracted, so they must carry positive points and values like the entries they
// undo. Redeeming 100 points worth 5.00 and reversing 40 worth 2.00 leaves 60 points and 3.00. A
// customer counts once as an active member, whatever the type of transaction.
LoyaltySummary computeLoyaltySummary(const std::vector<LoyaltyTxnInput>& transactions) {
    LoyaltySummary out;
    std::set<std::int64_t> members;
    FineMoney value;
    for (const auto& t : transactions) {
        members.insert(t.customerId);
        if (t.type == "earn") {
            out.earnedPoints += t.points;
        } else if (t.type == "earn_reversal") {
            out.earnedPoints -= t.points;
        } else if (t.type == "redeem") {
            out.redeemedPoints += t.points;
            if (t.value)
                value += *t.value;
        } else if (t.type == "redeem_reversal") {
            out.redeemedPoints -= t.points;
            if (t.value)
                value -= *t.value;
        }
    }
    out.redeemedValue = value.toMoney();
    out.activeMembers = static_cast<std::int64_t>(members.size());
    return out;
}

// Estimates what is still owed on a package by its type; an unknown type owes nothing. Sessions
// are shared out evenly: 100.00 paid with 3 of 8 left gives 37.50. A missing remaining count is
// taken as 0.
Money packageOutstanding(const PackageTerms& p, InstantMs now) {
    if (p.type == "sessions") {
        const std::int64_t total = p.totalSessions.value_or(0);
        if (total < 1)
            return {};
        return summaryCents(utils::Int128(p.paidAmount.micros()) * p.remainingSessions.value_or(0), total).toMoney();
    }
    if (p.type == "value") {
        const FineMoney face = p.faceValue.value_or(FineMoney());
        if (!face.isPositive())
            return {};
        // Use is charged against the paid amount at face value. With 80.00 paid for a face of
        // 100.00 and 50.00 remaining, 50.00 is used and 30.00 is owed; once use reaches 80.00
        // nothing is.
        const FineMoney left = p.paidAmount - (face - p.remainingValue.value_or(FineMoney()));
        return left.isPositive() ? left.toMoney() : Money();
    }
    if (p.type == "period") {
        // Without an end date there is no term to spread the payment over, so the whole amount
        // stays owed.
        if (!p.expiresAt)
            return p.paidAmount.toMoney();
        const std::int64_t term = (*p.expiresAt - p.purchasedAt) / 1000;
        if (term < 1)
            return {};
        const std::int64_t left = std::max<std::int64_t>(0, (*p.expiresAt - now) / 1000);
        // The share of time left, capped at the full term so that it cannot exceed the paid amount
        // when now lies before the purchase. With 120.00 paid for 30 days and 10 days left, 40.00
        // is owed.
        return summaryCents(utils::Int128(p.paidAmount.micros()) * std::min(left, term), term).toMoney();
    }
    return {};
}

// Relies on the expired flag already set on each row, and keeps expired packages out of the main
// total. The voucher figures are passed through and added to neither sum.
PackageLiabilitySummary computePackageLiability(const std::vector<PackageLiabilityRow>& rows,
                                                std::int64_t unusedVoucherCount, Money unusedVoucherOutstanding) {
    PackageLiabilitySummary out;
    for (const auto& row : rows) {
        if (row.expired) {
            out.expiredRows.push_back(row);
            out.expiredOutstanding += row.outstanding;
        } else {
            out.rows.push_back(row);
            out.totalOutstanding += row.outstanding;
        }
    }
    out.unusedVoucherCount = unusedVoucherCount;
    out.unusedVoucherOutstanding = unusedVoucherOutstanding;
    return out;
}

CustomerAnalytics computeCustomerAnalytics(InstantMs from, InstantMs toExclusive,
                                           const std::vector<CustomerPeriodRow>& periodRows, std::int64_t newCount,
                                           std::int64_t visitedCount, std::vector<CustomerTopRow> ltvTop) {
    CustomerAnalytics out;
    out.newCount = newCount;
    out.visitedCount = visitedCount;
    out.activeCount = static_cast<std::int64_t>(periodRows.size());
    std::int64_t newInRange = 0;
    for (const auto& r : periodRows)
        if (r.createdAt >= from && r.createdAt < toExclusive)
            ++newInRange;
    // Subtracts the customers of periodRows created within the range, not the newCount argument.
    // Of 8 active customers with 3 created in the range, 5 are returning.
    out.returningCount = out.activeCount - newInRange;
    // Sorts pointers so the rows are not copied; they refer to periodRows and are used only within
    // this call.
    std::vector<const CustomerPeriodRow*> sorted;
    for (const auto& r : periodRows)
        sorted.push_back(&r);
    std::stable_sort(sorted.begin(), sorted.end(), [](const CustomerPeriodRow* a, const CustomerPeriodRow* b) {
        if (a->spend != b->spend)
            return a->spend > b->spend;
        return a->name < b->name;
    });
    for (std::size_t i = 0; i < sorted.size() && i < 10; ++i)
        out.periodTop.push_back({sorted[i]->customerId, sorted[i]->name, sorted[i]->visitCount,
                                 sorted[i]->spend.toMoney(), sorted[i]->lastVisitAt});
    out.ltvTop = std::move(ltvTop);
    return out;
}

AppointmentStats computeAppointmentStats(const std::vector<std::string>& statuses) {
    AppointmentStats out;
    for (const auto& s : statuses) {
        if (s == "scheduled")
            ++out.scheduled;
        else if (s == "checked_in")
            ++out.checkedIn;
        else if (s == "completed")
            ++out.completed;
        else if (s == "cancelled")
            ++out.cancelled;
        else if (s == "no_show")
            ++out.noShow;
    }
    // Includes statuses that matched no counter, so the counters may add up to less than the total
    // the rates divide by. The rates are fractions: 2 cancelled of 10 gives 0.2.
    out.total = static_cast<std::int64_t>(statuses.size());
    if (out.total > 0) {
        out.cancelRate = double(out.cancelled) / double(out.total);
        out.noShowRate = double(out.noShow) / double(out.total);
        out.completionRate = double(out.completed) / double(out.total);
    }
    return out;
}

ResourceUtilization computeUtilization(const std::vector<Booking>& bookings, std::int64_t capacity,
                                       const QDateTime& from, const QDateTime& to,
                                       const std::function<std::int64_t(QDate)>& openMinutesOn) {
    ResourceUtilization out;
    const InstantMs start = from.toMSecsSinceEpoch();
    const InstantMs end = to.toMSecsSinceEpoch();
    for (const auto& b : bookings) {
        // Only the part of a booking inside the range counts, in whole minutes. A booking with
        // less than a minute inside is not counted at all, and overlapping bookings each add their
        // own time.
        const std::int64_t minutes = (std::min(b.end, end) - std::max(b.start, start)) / kMinuteMs;
        if (minutes > 0) {
            ++out.bookingCount;
            out.bookedMinutes += minutes;
        }
    }
    std::int64_t open = 0;
    const QDate last = to.toLocalTime().date();
    for (QDate day = from.toLocalTime().date(); day.isValid() && day <= last; day = day.addDays(1))
        open += openMinutesOn(day);
    const std::int64_t available = capacity * open;
    // Without capacity or opening time the percentage keeps its initial value, which avoids
    // dividing by zero. Two places open 600 minutes make 1200 available, so 300 booked gives 25;
    // bookings beyond the available time stop at 100.
    if (available > 0)
        out.utilizationPct = std::clamp(double(out.bookedMinutes) / double(available) * 100.0, 0.0, 100.0);
    return out;
}

// Counts each positive line as one ticket, so the caller must pass at most one line per ticket.
// The source is matched by its prefix; a line with another source, or none, adds to the total
// only, so manual and coupon may sum to less. The cash discount is reported beside the total, not
// inside it.
DiscountSummary computeDiscountSummary(const std::vector<DiscountLine>& lines, FineMoney cashDiscountTotal) {
    FineMoney total, manual, coupon;
    DiscountSummary out;
    for (const auto& l : lines) {
        if (!l.amount.isPositive())
            continue;
        total += l.amount;
        ++out.ticketsWithDiscount;
        if (l.source && l.source->rfind("manual:", 0) == 0)
            manual += l.amount;
        else if (l.source && l.source->rfind("coupon:", 0) == 0)
            coupon += l.amount;
    }
    out.totalDiscount = total.toMoney();
    out.manualDiscount = manual.toMoney();
    out.couponDiscount = coupon.toMoney();
    out.cashDiscount = cashDiscountTotal.toMoney();
    return out;
}

} // namespace glimmerpad::reports
