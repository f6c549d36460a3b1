/*
 * Decodes cash sessions, their summaries, cash movements and Z reports from JSON. The simple
 * records read their fields directly from the object given. The Z report also goes into nested
 * parts and hands revenue, payment and staff rows to the shared report readers; a decode error
 * from a nested part is rethrown with that part's name. An absent figure either stays an empty
 * optional or becomes 0, depending on the helper used.
 */
#include "features/session/data/session_records.h"
#include "core/models/report_json.h"

namespace glimmerpad::session {

namespace j = models::json;

namespace {

// Every figure, counts as integers and money as cents; a missing one reads 0.
Money sessionMoneyOr0(models::JsonView o, const char* key) {
    return j::optMoney(o, key).value_or(Money());
}
std::int64_t sessionCountOr0(models::JsonView o, const char* key) {
    return j::optWhole(o, key).value_or(0);
}

} // namespace

SessionDto SessionDto::fromJson(models::JsonView o) {
    j::requireObject(o, "session");
    SessionDto s;
    s.id = j::whole(o, "id");
    s.status = j::text(o, "status");
    s.businessDate = j::text(o, "businessDate");
    s.openedAt = j::dateTime(o, "openedAt");
    s.closedAt = j::optDateTime(o, "closedAt");
    s.openedByStaffId = j::optWhole(o, "openedByStaffId");
    s.closedByStaffId = j::optWhole(o, "closedByStaffId");
    s.openTrigger = j::text(o, "openTrigger");
    s.closeTrigger = j::optText(o, "closeTrigger");
    s.startingFloat = j::optMoney(o, "startingFloat");
    s.expectedCash = j::optMoney(o, "expectedCash");
    // Left empty when absent, so a drawer not yet counted stays distinct from one counted as 0.
    s.countedCash = j::optMoney(o, "countedCash");
    s.cashVariance = j::optMoney(o, "cashVariance");
    s.ticketCount = j::optWhole(o, "ticketCount");
    s.grossSales = j::optMoney(o, "grossSales");
    s.netSales = j::optMoney(o, "netSales");
    s.notes = j::optText(o, "notes");
    s.openedByName = j::optText(o, "openedByName");
    s.closedByName = j::optText(o, "closedByName");
    return s;
}

SessionSummaryDto SessionSummaryDto::fromJson(models::JsonView o) {
    j::requireObject(o, "summary");
    // Filled by position: the order must follow the members of SessionSummaryDto.
    return {j::whole(o, "ticketCount"), j::money(o, "netRevenue")};
}

CashMovementDto CashMovementDto::fromJson(models::JsonView o) {
    CashMovementDto m;
    m.id = j::whole(o, "id");
    m.type = j::text(o, "type");
    m.amount = j::money(o, "amount");
    m.reason = j::optText(o, "reason");
    m.createdAt = j::dateTime(o, "createdAt");
    return m;
}

UnbookedCardTotals UnbookedCardTotals::fromJson(models::JsonView o) {
    // The three values share one integer type, so two swapped by mistake would still compile. The
    // sales figure stays a plain number of cents: 1250 stands for 12.50.
    return {sessionCountOr0(o, "unbookedCardSalesCount"), sessionCountOr0(o, "unbookedCardSalesCents"),
            sessionCountOr0(o, "unbookedCardOtherCount")};
}

SessionZReportDto SessionZReportDto::fromJson(models::JsonView o) {
    j::requireObject(o, "z-report");
    SessionZReportDto z;
    z.sessionId = j::whole(o, "sessionId");
    z.status = j::text(o, "status");
    z.businessDate = j::text(o, "businessDate");
    z.openedAt = j::dateTime(o, "openedAt");
    z.closedAt = j::optDateTime(o, "closedAt");
    // The voucher figures of the top level stand in for the revenue object's own.
    const auto revenue = j::member(o, "revenue");
    // A report without revenue is accepted, but a list or text in its place is refused.
    if (revenue && !revenue->isObject())
        throw models::JsonDecodeError("revenue", "must be an object");
    // Declared outside the condition because the view from root() points into this document, which
    // must outlive the read below. The empty object lets the same reader run with just the top
    // level's voucher figures.
    std::optional<models::JsonDocument> noRevenue;
    if (!revenue)
        noRevenue.emplace("{}");
    try {
        z.revenue = reports::readRevenueSummaryWithVouchers(revenue ? *revenue : noRevenue->root(), o);
    } catch (const models::JsonDecodeError& e) {
        // Puts the parent's name on the error, since the reader was given the inner object and
        // can't name where it sits in the report.
        throw e.within("revenue");
    }
    // Reads one list of the report with the row reader passed in, whose result type becomes the
    // element type of the vector. An absent list gives an empty vector, while a bad row throws
    // with the list's key added.
    auto rows = [o](const char* key, auto read) {
        const auto list = j::member(o, key);
        if (!list)
            return std::vector<models::json::ReadResult<decltype(read)>>{};
        try {
            return reports::readRows(*list, read);
        } catch (const models::JsonDecodeError& e) {
            throw e.within(key);
        }
    };
    z.paymentMethods = rows("paymentMethods", reports::readPaymentMethodRow);
    z.staffEarnings = rows("staffEarnings", reports::readStaffEarningsRow);
    const auto cash = j::member(o, "cash");
    // Unlike revenue, the cash part is mandatory, so its absence fails the whole report.
    if (!cash || !cash->isObject())
        throw models::JsonDecodeError("cash", "must be an object");
    try {
        z.startingFloat = j::optMoney(*cash, "startingFloat");
        z.expectedCash = j::money(*cash, "expectedCash");
        z.countedCash = j::optMoney(*cash, "countedCash");
        z.cashVariance = j::optMoney(*cash, "cashVariance");
        // Missing paid-in and paid-out sums count as 0, whereas the starting float, the counted
        // cash and the variance stay empty when absent.
        z.cashPaidIn = sessionMoneyOr0(*cash, "cashPaidIn");
        z.cashPaidOut = sessionMoneyOr0(*cash, "cashPaidOut");
    } catch (const models::JsonDecodeError& e) {
        throw e.within("cash");
    }
    z.openedByName = j::optText(o, "openedByName");
    z.closedByName = j::optText(o, "closedByName");
    z.notes = j::optText(o, "notes");
    // These totals are read from the report's top level, not from its cash or revenue part.
    z.unbooked = UnbookedCardTotals::fromJson(o);
    return z;
}

} // namespace glimmerpad::session
