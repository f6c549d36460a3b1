/*
 * Turns report structs into JSON objects and reads the same shapes back. Each toJson overload
 * writes amounts through rjMoney and instants through isoLocalText, and mostly keeps an absent
 * value as null, though a few keys are left out instead. The readers pull each member through the
 * small rd helpers, which either demand it, keep its absence, or put zero in its place. Larger
 * reports are built from nested and listOf, which add the outer member's name to any failure that
 * passes through them. Key strings are spelled out on both sides, so a rename has to be made in
 * the writer and the reader together.
 */
#include "core/models/report_json.h"

#include "core/models/json_read.h"
#include "core/utils/local_times.h"

#include <QDateTime>

#include <cmath>
#include <exception>
#include <utility>

namespace glimmerpad::reports {

using models::JsonView;

namespace {

// Struct members of type Money leave in the unit dollars() gives. The members whose names end in
// Cents do not come through here: they are plain whole numbers, written as they are and read with
// rdWholeOr0.
OrderedJson rjMoney(Money m) {
    return m.dollars();
}
// An absent amount becomes null rather than zero, so a reader can tell "no figure" from a figure
// of 0. Both arms are built as OrderedJson because the conditional needs one common type.
OrderedJson rjMoney(const std::optional<Money>& m) {
    return m ? OrderedJson(m->dollars()) : OrderedJson(nullptr);
}
// Keeps the key in the object and gives it a null value when there is nothing to write. Members
// that should vanish instead are added under an if, as sessionNumber is.
template <class T> OrderedJson rjNullable(const std::optional<T>& v) {
    return v ? OrderedJson(*v) : OrderedJson(nullptr);
}
// For instants that may not have happened yet, such as closedAt on a session; required instants
// call isoLocalText directly.
OrderedJson rjInstant(const std::optional<InstantMs>& at) {
    return at ? OrderedJson(isoLocalText(*at)) : OrderedJson(nullptr);
}

// --- readers, on the models' reading rules

namespace j = models::json;
using models::JsonDecodeError;

// A report's figures are sums: read within what whole cents hold, not within the single amount's bound.
Money rdMoney(JsonView o, const char* key) {
    return j::money(o, key);
}
std::optional<Money> rdOptMoney(JsonView o, const char* key) {
    return j::optMoney(o, key);
}
// Once read, a missing amount and a real 0 look the same. Use it only where zero is a fair reading
// of absence; where the difference matters, as with a product's cost, use rdOptMoney.
Money rdMoneyOr0(JsonView o, const char* key) {
    return rdOptMoney(o, key).value_or(Money());
}
std::int64_t rdWhole(JsonView o, const char* key) {
    return j::whole(o, key);
}
std::optional<std::int64_t> rdOptWhole(JsonView o, const char* key) {
    return j::optWhole(o, key);
}
// The whole-number twin of rdMoneyOr0, with the same loss of the difference between missing and 0.
std::int64_t rdWholeOr0(JsonView o, const char* key) {
    return rdOptWhole(o, key).value_or(0);
}
InstantMs rdInstant(JsonView o, const char* key) {
    return j::instantMs(o, key);
}
std::optional<InstantMs> rdOptInstant(JsonView o, const char* key) {
    return j::optInstantMs(o, key);
}
// The models read text as QString while the report structs hold std::string; toStdString gives
// UTF-8.
std::string txt(JsonView o, const char* key) {
    return j::text(o, key).toStdString();
}
// Absence stays separate from an empty text: a missing note gives nullopt, a note of "" gives an
// empty string.
std::optional<std::string> optTxt(JsonView o, const char* key) {
    const auto t = j::optText(o, key);
    return t ? std::optional<std::string>(t->toStdString()) : std::nullopt;
}
double num(JsonView o, const char* key) {
    return j::decimal(o, key);
}
std::optional<double> optNum(JsonView o, const char* key) {
    return j::optDecimal(o, key);
}
// Leaves the default to the caller, since it differs by member: isActive falls back to true,
// inclAdjustments to false.
std::optional<bool> optBool(JsonView o, const char* key) {
    const auto v = j::member(o, key);
    if (!v)
        return std::nullopt;
    // Numbers and texts are not converted: a 1 or a "true" in place of a boolean fails the read.
    if (!v->isBoolean())
        j::fail(key, "must be a boolean");
    return v->asBool();
}

// A required nested object read with `read`; a failure inside names the member ("cash.expectedCash").
template <class Read> auto nested(JsonView o, const char* key, Read read) {
    // Presence is checked before type so that the message tells the two apart. The dereferences
    // below rely on j::fail leaving by exception, since v is empty after the first check fails.
    const auto v = j::member(o, key);
    if (!v)
        j::fail(key, "is required");
    if (!v->isObject())
        j::fail(key, "must be an object");
    // Only the inner read is inside the try. The two failures above already carry the key, and
    // wrapping them as well would name it twice.
    try {
        return read(*v);
    } catch (const JsonDecodeError& e) {
        // Each level adds its own name as the exception travels outwards, so the full path is
        // built from the innermost member to the outermost one.
        throw e.within(key);
    }
}

// A required list member, each element an object read with `read`.
template <class Read> auto listOf(JsonView o, const char* key, Read read) {
    // The list has to be there even when it has no elements; a member that may be missing goes
    // through optListOf.
    const auto v = j::member(o, key);
    if (!v)
        j::fail(key, "is required");
    try {
        // The reader given here decides the element type of the returned list. An exception from
        // one element ends the whole read, so a caller gets no partial list.
        return readRows(*v, read);
    } catch (const JsonDecodeError& e) {
        throw e.within(key);
    }
}
// A missing list gives an empty one, while a present list goes through the same checks as a
// required one. The empty vector is spelled with ReadResult because both arms of the conditional
// must agree with the type listOf returns.
template <class Read> auto optListOf(JsonView o, const char* key, Read read) {
    return j::member(o, key) ? listOf(o, key, read) : std::vector<models::json::ReadResult<Read>>{};
}

// The values are matched to the struct's fields by position, not by name. Swapping two entries of
// the same type, such as id and visitCount, would still compile and would put the figures in the
// wrong fields, so a change in the struct's field order must be repeated here.
CustomerTopRow readCustomerTopRow(JsonView b) {
    return {rdWhole(b, "id"), txt(b, "name"), rdWhole(b, "visitCount"), rdMoney(b, "spend"),
            rdOptInstant(b, "lastVisitAt")};
}

// A card whose isActive is missing counts as active; the other members are required.
GiftCardTopRow readGiftCardTopRow(JsonView b) {
    GiftCardTopRow r;
    r.id = rdWhole(b, "id");
    r.code = txt(b, "code");
    r.currentBalance = rdMoney(b, "currentBalance");
    r.periodTxnCount = rdWhole(b, "periodTxnCount");
    r.periodNetChange = rdMoney(b, "periodNetChange");
    r.isActive = optBool(b, "isActive").value_or(true);
    return r;
}

// Every figure may be missing, so an empty object reads as five zeros rather than failing. The
// values are filled by position and all have one type, so the compiler cannot notice a changed
// order.
EgiftReportSummary readEgift(JsonView b) {
    return {rdWholeOr0(b, "redeemedCents"), rdWholeOr0(b, "returnedCents"), rdWholeOr0(b, "pendingCents"),
            rdWholeOr0(b, "failedCents"), rdWholeOr0(b, "paidOutCashCents")};
}

// Positional again: the order here is the field order of ServiceSalesRow. A missing
// inclAdjustments reads as false.
ServiceSalesRow readServiceSalesRow(JsonView b) {
    return {rdWhole(b, "serviceId"), txt(b, "name"),     rdWhole(b, "count"),
            rdMoney(b, "revenue"),   num(b, "fraction"), optBool(b, "inclAdjustments").value_or(false)};
}

// cost, margin and marginRate stay empty when missing instead of becoming 0, because a zero cost
// would make the product look like pure profit. The writer turns the same three into null.
ProductSalesRow readProductSalesRow(JsonView b) {
    ProductSalesRow r;
    r.productId = rdWhole(b, "productId");
    r.name = txt(b, "name");
    r.qtySold = rdWhole(b, "qtySold");
    r.revenue = rdMoney(b, "revenue");
    r.cost = rdOptMoney(b, "cost");
    r.margin = rdOptMoney(b, "margin");
    r.marginRate = optNum(b, "marginRate");
    r.inclAdjustments = optBool(b, "inclAdjustments").value_or(false);
    return r;
}

// The entries follow the struct's field order; name and type are adjacent texts, and exchanging
// them would go unnoticed by the compiler.
CategorySalesRow readCategorySalesRow(JsonView b) {
    return {rdWhole(b, "categoryId"),
            txt(b, "name"),
            txt(b, "type"),
            rdWhole(b, "itemCount"),
            rdMoney(b, "revenue"),
            num(b, "fraction"),
            optBool(b, "inclAdjustments").value_or(false)};
}

} // namespace

// The text form of an instant is settled here alone, both for rjInstant and for the writers that
// call it directly, so a change in format reaches every report at once. It must remain something
// rdInstant can read back.
std::string isoLocalText(InstantMs at) {
    return utils::LocalTimes::recent().isoText(at);
}

// Every member is written, zeros included, although readRevenueSummaryWithVouchers lets several be
// missing. Nothing is derived here: netSales, avgTicket and netRevenue go out as the struct holds
// them.
OrderedJson toJson(const RevenueSummary& v) {
    OrderedJson o = OrderedJson::object();
    o["grossSales"] = rjMoney(v.grossSales);
    o["discounts"] = rjMoney(v.discounts);
    o["netSales"] = rjMoney(v.netSales);
    o["tax"] = rjMoney(v.tax);
    o["surcharge"] = rjMoney(v.surcharge);
    o["cashDiscount"] = rjMoney(v.cashDiscount);
    o["tips"] = rjMoney(v.tips);
    o["totalCollected"] = rjMoney(v.totalCollected);
    o["giftCardSales"] = rjMoney(v.giftCardSales);
    o["ticketCount"] = v.ticketCount;
    o["avgTicket"] = rjMoney(v.avgTicket);
    o["refundsInPeriod"] = rjMoney(v.refundsInPeriod);
    o["exchangeNetInPeriod"] = rjMoney(v.exchangeNetInPeriod);
    o["netRevenue"] = rjMoney(v.netRevenue);
    o["packageSales"] = rjMoney(v.packageSales);
    o["packageRedeemedRevenue"] = rjMoney(v.packageRedeemedRevenue);
    o["voucherRedeemedRevenue"] = rjMoney(v.voucherRedeemedRevenue);
    o["pointsRedeemedValue"] = rjMoney(v.pointsRedeemedValue);
    o["forfeitedDepositIncome"] = rjMoney(v.forfeitedDepositIncome);
    o["vouchersSoldCount"] = v.vouchersSoldCount;
    o["vouchersSoldAmount"] = rjMoney(v.vouchersSoldAmount);
    o["vouchersRedeemedCount"] = v.vouchersRedeemedCount;
    o["vouchersRefundedCount"] = v.vouchersRefundedCount;
    o["vouchersRefundedAmount"] = rjMoney(v.vouchersRefundedAmount);
    return o;
}

// The refund figures and netAmount are written even when zero. netAmount is taken from the struct
// and not worked out from amount and refundsAmount.
OrderedJson toJson(const PaymentMethodRow& v) {
    return OrderedJson{{"method", v.method},
                       {"count", v.count},
                       {"amount", rjMoney(v.amount)},
                       {"fraction", v.fraction},
                       {"refundsAmount", rjMoney(v.refundsAmount)},
                       {"refundsCount", v.refundsCount},
                       {"netAmount", rjMoney(v.netAmount)}};
}

// The members after total are the ones readStaffEarningsRow accepts as missing; they are written
// here in all cases.
OrderedJson toJson(const StaffEarningsRow& v) {
    OrderedJson o = OrderedJson::object();
    o["staffId"] = v.staffId;
    o["staffName"] = v.staffName;
    o["services"] = v.services;
    o["revenue"] = rjMoney(v.revenue);
    o["commission"] = rjMoney(v.commission);
    o["tips"] = rjMoney(v.tips);
    o["total"] = rjMoney(v.total);
    o["salesCommission"] = rjMoney(v.salesCommission);
    o["refundedCommission"] = rjMoney(v.refundedCommission);
    o["productRevenue"] = rjMoney(v.productRevenue);
    o["productCommission"] = rjMoney(v.productCommission);
    o["productSalesCommission"] = rjMoney(v.productSalesCommission);
    o["productRefundedCommission"] = rjMoney(v.productRefundedCommission);
    o["packageRevenue"] = rjMoney(v.packageRevenue);
    o["packageCommission"] = rjMoney(v.packageCommission);
    o["packageSalesCommission"] = rjMoney(v.packageSalesCommission);
    o["packageRefundedCommission"] = rjMoney(v.packageRefundedCommission);
    return o;
}

// Built from the inside out: the lines and refunds of one ticket are finished first, then placed
// in that ticket's group, and the groups go into the outer object last. A ticket without refunds
// still gets an empty refundLines list.
OrderedJson toJson(const StaffEarningsDetail& v) {
    OrderedJson groups = OrderedJson::array();
    for (const auto& g : v.groups) {
        OrderedJson lines = OrderedJson::array();
        for (const auto& l : g.lines)
            lines.push_back(OrderedJson{{"serviceName", l.serviceName},
                                        {"price", rjMoney(l.price)},
                                        {"ratio", l.ratio},
                                        {"commissionRate", l.commissionRate},
                                        {"commission", rjMoney(l.commission)},
                                        {"commissionDiscount", rjMoney(l.commissionDiscount)}});
        OrderedJson refunds = OrderedJson::array();
        for (const auto& r : g.refundLines)
            refunds.push_back(OrderedJson{{"serviceName", r.serviceName},
                                          {"refundedAmount", rjMoney(r.refundedAmount)},
                                          {"commissionRate", r.commissionRate},
                                          {"ratio", r.ratio},
                                          {"reversedCommission", rjMoney(r.reversedCommission)},
                                          {"refundedAt", isoLocalText(r.refundedAt)}});
        // orderNumber keeps its key and is null when absent, unlike sessionNumber below.
        groups.push_back(OrderedJson{{"ticketId", g.ticketId},
                                     {"orderNumber", rjNullable(g.orderNumber)},
                                     {"saleDate", isoLocalText(g.saleDate)},
                                     {"lines", lines},
                                     {"tipShare", rjMoney(g.tipShare)},
                                     {"subtotal", rjMoney(g.subtotal)},
                                     {"refundLines", refunds}});
        // The key is added only when there is a number. This has to follow the push_back, because
        // groups.back() must be the group just written; done earlier, it would touch the previous
        // ticket's group, or an empty array on the first pass.
        if (g.sessionNumber)
            groups.back()["sessionNumber"] = *g.sessionNumber;
    }
    return OrderedJson{{"staffId", v.staffId},
                       {"staffName", v.staffName},
                       {"groups", groups},
                       {"totalCommission", rjMoney(v.totalCommission)},
                       {"totalTips", rjMoney(v.totalTips)},
                       {"total", rjMoney(v.total)}};
}

OrderedJson toJson(const AttendanceRow& v) {
    return OrderedJson{{"staffId", v.staffId},
                       {"staffName", v.staffName},
                       {"totalMinutes", v.totalMinutes},
                       {"shiftCount", v.shiftCount}};
}

// totalCost and margin are copied from the struct, not recomputed from timeCost, commission and
// revenue, so whoever fills the row keeps them consistent.
OrderedJson toJson(const LaborCostRow& v) {
    return OrderedJson{{"staffId", v.staffId},
                       {"staffName", v.staffName},
                       {"minutes", v.minutes},
                       {"hourlyRate", rjMoney(v.hourlyRate)},
                       {"timeCost", rjMoney(v.timeCost)},
                       {"commission", rjMoney(v.commission)},
                       {"totalCost", rjMoney(v.totalCost)},
                       {"revenue", rjMoney(v.revenue)},
                       {"margin", rjMoney(v.margin)}};
}

// The three lists are always written, empty ones as [], which readSalesDetail depends on because
// it requires all three keys.
OrderedJson toJson(const SalesDetail& v) {
    OrderedJson services = OrderedJson::array(), products = OrderedJson::array(), categories = OrderedJson::array();
    for (const auto& s : v.services)
        services.push_back(OrderedJson{{"serviceId", s.serviceId},
                                       {"name", s.name},
                                       {"count", s.count},
                                       {"revenue", rjMoney(s.revenue)},
                                       {"fraction", s.fraction},
                                       {"inclAdjustments", s.inclAdjustments}});
    // A product without a known cost shows null for cost, margin and marginRate, each following
    // its own field; this code does not blank one because another is empty.
    for (const auto& p : v.products)
        products.push_back(OrderedJson{{"productId", p.productId},
                                       {"name", p.name},
                                       {"qtySold", p.qtySold},
                                       {"revenue", rjMoney(p.revenue)},
                                       {"cost", rjMoney(p.cost)},
                                       {"margin", rjMoney(p.margin)},
                                       {"marginRate", rjNullable(p.marginRate)},
                                       {"inclAdjustments", p.inclAdjustments}});
    for (const auto& c : v.categories)
        categories.push_back(OrderedJson{{"categoryId", c.categoryId},
                                         {"name", c.name},
                                         {"type", c.type},
                                         {"itemCount", c.itemCount},
                                         {"revenue", rjMoney(c.revenue)},
                                         {"fraction", c.fraction},
                                         {"inclAdjustments", c.inclAdjustments}});
    return OrderedJson{{"services", services},
                       {"products", products},
                       {"categories", categories},
                       {"productsMissingCost", v.productsMissingCost}};
}

OrderedJson toJson(const DiscountSummary& v) {
    return OrderedJson{{"totalDiscount", rjMoney(v.totalDiscount)},
                       {"manualDiscount", rjMoney(v.manualDiscount)},
                       {"couponDiscount", rjMoney(v.couponDiscount)},
                       {"cashDiscount", rjMoney(v.cashDiscount)},
                       {"ticketsWithDiscount", v.ticketsWithDiscount}};
}

// These are whole cents and bypass rjMoney, so 1250 is written as 1250. Sending them through
// rjMoney would change the unit that readEgift expects.
OrderedJson toJson(const EgiftReportSummary& v) {
    return OrderedJson{{"redeemedCents", v.redeemedCents},
                       {"returnedCents", v.returnedCents},
                       {"pendingCents", v.pendingCents},
                       {"failedCents", v.failedCents},
                       {"paidOutCashCents", v.paidOutCashCents}};
}

// The cards keep the order of topCards; no sorting or cutting to a limit happens here.
OrderedJson toJson(const GiftCardSummary& v) {
    OrderedJson top = OrderedJson::array();
    for (const auto& r : v.topCards)
        top.push_back(OrderedJson{{"id", r.id},
                                  {"code", r.code},
                                  {"currentBalance", rjMoney(r.currentBalance)},
                                  {"periodTxnCount", r.periodTxnCount},
                                  {"periodNetChange", rjMoney(r.periodNetChange)},
                                  {"isActive", r.isActive}});
    OrderedJson o{{"issuedAmount", rjMoney(v.issuedAmount)},
                  {"redeemedAmount", rjMoney(v.redeemedAmount)},
                  {"adjustAmount", rjMoney(v.adjustAmount)},
                  {"txnCount", v.txnCount},
                  {"outstandingBalance", rjMoney(v.outstandingBalance)},
                  {"activeCardCount", v.activeCardCount},
                  {"topCards", top},
                  {"purchaseRefundedAmount", rjMoney(v.purchaseRefundedAmount)},
                  {"promoBonusClawbackAmount", rjMoney(v.promoBonusClawbackAmount)}};
    // With no egift figures the key is left out altogether instead of being null.
    // readGiftCardSummary treats both forms alike and leaves the field empty.
    if (v.egift)
        o["egift"] = toJson(*v.egift);
    return o;
}

OrderedJson toJson(const LoyaltySummary& v) {
    return OrderedJson{{"earnedPoints", v.earnedPoints},
                       {"redeemedPoints", v.redeemedPoints},
                       {"redeemedValue", rjMoney(v.redeemedValue)},
                       {"activeMembers", v.activeMembers}};
}

// The session counts, remainingValue, faceValue and expiresAt can be null, while paidAmount,
// purchasedAt and outstanding always have a value. expired is written as stored and not judged
// from expiresAt.
OrderedJson toJson(const PackageLiabilityRow& v) {
    OrderedJson o = OrderedJson::object();
    o["cardId"] = v.cardId;
    o["customerId"] = v.customerId;
    o["customerName"] = v.customerName;
    o["packageName"] = v.packageName;
    o["type"] = v.type;
    o["remainingSessions"] = rjNullable(v.remainingSessions);
    o["totalSessions"] = rjNullable(v.totalSessions);
    o["remainingValue"] = rjMoney(v.remainingValue);
    o["faceValue"] = rjMoney(v.faceValue);
    o["paidAmount"] = rjMoney(v.paidAmount);
    o["expiresAt"] = rjInstant(v.expiresAt);
    o["purchasedAt"] = isoLocalText(v.purchasedAt);
    o["outstanding"] = rjMoney(v.outstanding);
    o["expired"] = v.expired;
    return o;
}

// Current and expired packages share one row shape but stay in two lists, each with its own total.
// The totals come from the struct and are not summed from the rows.
OrderedJson toJson(const PackageLiabilitySummary& v) {
    return OrderedJson{{"rows", toJsonArray(v.rows)},
                       {"expiredRows", toJsonArray(v.expiredRows)},
                       {"totalOutstanding", rjMoney(v.totalOutstanding)},
                       {"expiredOutstanding", rjMoney(v.expiredOutstanding)},
                       {"unusedVoucherCount", v.unusedVoucherCount},
                       {"unusedVoucherOutstanding", rjMoney(v.unusedVoucherOutstanding)}};
}

// One lambda serves both rankings, so periodTop and ltvTop cannot drift apart in shape. A customer
// without a recorded visit gets a null lastVisitAt.
OrderedJson toJson(const CustomerAnalytics& v) {
    auto rows = [](const std::vector<CustomerTopRow>& list) {
        OrderedJson out = OrderedJson::array();
        for (const auto& r : list)
            out.push_back(OrderedJson{{"id", r.id},
                                      {"name", r.name},
                                      {"visitCount", r.visitCount},
                                      {"spend", rjMoney(r.spend)},
                                      {"lastVisitAt", rjInstant(r.lastVisitAt)}});
        return out;
    };
    return OrderedJson{
        {"newCount", v.newCount},         {"activeCount", v.activeCount},   {"returningCount", v.returningCount},
        {"visitedCount", v.visitedCount}, {"periodTop", rows(v.periodTop)}, {"ltvTop", rows(v.ltvTop)}};
}

// The three rates are passed on as held, not divided out from the counts beside them.
OrderedJson toJson(const AppointmentStats& v) {
    return OrderedJson{
        {"scheduled", v.scheduled},   {"checkedIn", v.checkedIn},   {"completed", v.completed},
        {"cancelled", v.cancelled},   {"noShow", v.noShow},         {"total", v.total},
        {"cancelRate", v.cancelRate}, {"noShowRate", v.noShowRate}, {"completionRate", v.completionRate}};
}

OrderedJson toJson(const ResourceUtilizationRow& v) {
    return OrderedJson{{"id", v.id},
                       {"name", v.name},
                       {"type", v.type},
                       {"capacity", v.capacity},
                       {"bookedMinutes", v.bookedMinutes},
                       {"bookingCount", v.bookingCount},
                       {"utilizationPct", v.utilizationPct}};
}

// count and totalAmount come from the summary itself and are not taken from the tickets list.
OrderedJson toJson(const VoidedTicketsSummary& v) {
    OrderedJson tickets = OrderedJson::array();
    for (const auto& t : v.tickets) {
        tickets.push_back(OrderedJson{{"id", t.id},
                                      {"orderNumber", rjNullable(t.orderNumber)},
                                      {"voidedAt", isoLocalText(t.voidedAt)},
                                      {"amount", rjMoney(t.amount)},
                                      {"reason", rjNullable(t.reason)},
                                      {"customerName", rjNullable(t.customerName)}});
        // As in the staff detail, the key appears only when a number exists, and it is added to
        // the ticket that was just pushed.
        if (t.sessionNumber)
            tickets.back()["sessionNumber"] = *t.sessionNumber;
    }
    return OrderedJson{{"count", v.count}, {"totalAmount", rjMoney(v.totalAmount)}, {"tickets", tickets}};
}

// The JSON is shaped differently from the struct: the drawer figures, plain fields of the report,
// are grouped under "cash", while the members of unbooked are lifted to the top level.
// readSessionZReport undoes both moves.
OrderedJson toJson(const SessionZReport& v) {
    OrderedJson o = OrderedJson::object();
    o["sessionId"] = v.sessionId;
    o["status"] = v.status;
    o["businessDate"] = v.businessDate;
    o["openedAt"] = isoLocalText(v.openedAt);
    o["closedAt"] = rjInstant(v.closedAt);
    o["revenue"] = toJson(v.revenue);
    o["paymentMethods"] = toJsonArray(v.paymentMethods);
    o["staffEarnings"] = toJsonArray(v.staffEarnings);
    // startingFloat, countedCash and cashVariance may be null, for instance when no count was
    // entered. A null variance is therefore not the same as a variance of 0.
    o["cash"] = OrderedJson{{"startingFloat", rjMoney(v.startingFloat)}, {"expectedCash", rjMoney(v.expectedCash)},
                            {"countedCash", rjMoney(v.countedCash)},     {"cashVariance", rjMoney(v.cashVariance)},
                            {"cashPaidIn", rjMoney(v.cashPaidIn)},       {"cashPaidOut", rjMoney(v.cashPaidOut)}};
    o["openedByName"] = rjNullable(v.openedByName);
    o["closedByName"] = rjNullable(v.closedByName);
    o["notes"] = rjNullable(v.notes);
    // Voucher figures with these names also appear inside "revenue". The two sets come from
    // separate fields and are written independently.
    o["vouchersSoldCount"] = v.vouchersSoldCount;
    o["vouchersSoldAmount"] = rjMoney(v.vouchersSoldAmount);
    o["vouchersRedeemedCount"] = v.vouchersRedeemedCount;
    o["unbookedCardSalesCount"] = v.unbooked.unbookedCardSalesCount;
    o["unbookedCardSalesCents"] = v.unbooked.unbookedCardSalesCents;
    o["unbookedCardOtherCount"] = v.unbooked.unbookedCardOtherCount;
    return o;
}

// With the same object in both roles, the voucher figures come from b whichever way the choice
// falls.
RevenueSummary readRevenueSummary(JsonView b) { return readRevenueSummaryWithVouchers(b, b); }

// Reads a revenue summary whose voucher sales and redemption figures may be supplied by a second
// object. All other members, the voucher refund figures included, come from b.
RevenueSummary readRevenueSummaryWithVouchers(JsonView b, JsonView vouchers) {
    // The choice is made for each key separately. If vouchers holds vouchersSoldCount 3 but no
    // vouchersSoldAmount, and b holds 0 and 40, the result is a count of 3 with an amount of 40.
    // If neither object has the key, the OrZero readers below give 0.
    const auto voucherFigures = [&](const char* key) { return j::member(vouchers, key) ? vouchers : b; };
    RevenueSummary r;
    r.grossSales = rdMoney(b, "grossSales");
    r.discounts = rdMoney(b, "discounts");
    r.netSales = rdMoney(b, "netSales");
    r.tax = rdMoney(b, "tax");
    r.surcharge = rdMoney(b, "surcharge");
    // Members read with rdMoneyOr0 or rdWholeOr0 may be missing; the rest fail the read. Moving
    // one from the first group to the second hides a missing figure behind a zero.
    r.cashDiscount = rdMoneyOr0(b, "cashDiscount");
    r.tips = rdMoney(b, "tips");
    r.totalCollected = rdMoney(b, "totalCollected");
    r.giftCardSales = rdMoney(b, "giftCardSales");
    r.ticketCount = rdWhole(b, "ticketCount");
    r.avgTicket = rdMoney(b, "avgTicket");
    r.refundsInPeriod = rdMoneyOr0(b, "refundsInPeriod");
    r.exchangeNetInPeriod = rdMoneyOr0(b, "exchangeNetInPeriod");
    r.netRevenue = rdMoneyOr0(b, "netRevenue");
    r.packageSales = rdMoneyOr0(b, "packageSales");
    r.packageRedeemedRevenue = rdMoneyOr0(b, "packageRedeemedRevenue");
    r.voucherRedeemedRevenue = rdMoneyOr0(b, "voucherRedeemedRevenue");
    r.pointsRedeemedValue = rdMoneyOr0(b, "pointsRedeemedValue");
    r.forfeitedDepositIncome = rdMoneyOr0(b, "forfeitedDepositIncome");
    r.vouchersSoldCount = rdWholeOr0(voucherFigures("vouchersSoldCount"), "vouchersSoldCount");
    r.vouchersSoldAmount = rdMoneyOr0(voucherFigures("vouchersSoldAmount"), "vouchersSoldAmount");
    r.vouchersRedeemedCount = rdWholeOr0(voucherFigures("vouchersRedeemedCount"), "vouchersRedeemedCount");
    r.vouchersRefundedCount = rdWholeOr0(b, "vouchersRefundedCount");
    r.vouchersRefundedAmount = rdMoneyOr0(b, "vouchersRefundedAmount");
    return r;
}

// Only the refund figures and netAmount may be missing. A missing netAmount becomes 0 and is not
// filled in from amount.
PaymentMethodRow readPaymentMethodRow(JsonView b) {
    PaymentMethodRow r;
    r.method = txt(b, "method");
    r.count = rdWhole(b, "count");
    r.amount = rdMoney(b, "amount");
    r.fraction = num(b, "fraction");
    r.refundsAmount = rdMoneyOr0(b, "refundsAmount");
    r.refundsCount = rdWholeOr0(b, "refundsCount");
    r.netAmount = rdMoneyOr0(b, "netAmount");
    return r;
}

// The basic earnings up to total are required. The finer breakdown that follows falls back to zero
// member by member, so a row without any product or package figures still reads.
StaffEarningsRow readStaffEarningsRow(JsonView b) {
    StaffEarningsRow r;
    r.staffId = rdWhole(b, "staffId");
    r.staffName = txt(b, "staffName");
    r.services = rdWhole(b, "services");
    r.revenue = rdMoney(b, "revenue");
    r.commission = rdMoney(b, "commission");
    r.tips = rdMoney(b, "tips");
    r.total = rdMoney(b, "total");
    r.salesCommission = rdMoneyOr0(b, "salesCommission");
    r.refundedCommission = rdMoneyOr0(b, "refundedCommission");
    r.productRevenue = rdMoneyOr0(b, "productRevenue");
    r.productCommission = rdMoneyOr0(b, "productCommission");
    r.productSalesCommission = rdMoneyOr0(b, "productSalesCommission");
    r.productRefundedCommission = rdMoneyOr0(b, "productRefundedCommission");
    r.packageRevenue = rdMoneyOr0(b, "packageRevenue");
    r.packageCommission = rdMoneyOr0(b, "packageCommission");
    r.packageSalesCommission = rdMoneyOr0(b, "packageSalesCommission");
    r.packageRefundedCommission = rdMoneyOr0(b, "packageRefundedCommission");
    return r;
}

// Mirrors the nesting of the writer: groups, then lines and refundLines within each group. A bad
// price gains the name "lines" first and "groups" after it on its way out, which shows at which
// depth the read failed.
StaffEarningsDetail readStaffEarningsDetail(JsonView b) {
    StaffEarningsDetail d;
    d.staffId = rdWhole(b, "staffId");
    d.staffName = txt(b, "staffName");
    d.groups = listOf(b, "groups", [](JsonView g) {
        StaffEarningsTicketGroup group;
        group.ticketId = rdWhole(g, "ticketId");
        // An orderNumber written as null and a sessionNumber left out by the writer both end up as
        // empty optionals.
        group.orderNumber = rdOptWhole(g, "orderNumber");
        group.sessionNumber = rdOptWhole(g, "sessionNumber");
        group.saleDate = rdInstant(g, "saleDate");
        group.lines = listOf(g, "lines", [](JsonView l) {
            // Filled by position; ratio and commissionRate are neighbouring doubles, so their
            // order must follow the struct's.
            return StaffEarningsLine{txt(l, "serviceName"),    rdMoney(l, "price"),
                                     num(l, "ratio"),          num(l, "commissionRate"),
                                     rdMoney(l, "commission"), rdMoneyOr0(l, "commissionDiscount")};
        });
        group.tipShare = rdMoney(g, "tipShare");
        group.subtotal = rdMoney(g, "subtotal");
        // A group without this key gets an empty refund list, whereas missing lines fail. In the
        // refund rows commissionRate comes before ratio, the reverse of the sale lines above.
        group.refundLines = optListOf(g, "refundLines", [](JsonView r) {
            return StaffEarningsRefundLine{
                txt(r, "serviceName"), rdMoney(r, "refundedAmount"),     num(r, "commissionRate"),
                num(r, "ratio"),       rdMoney(r, "reversedCommission"), rdInstant(r, "refundedAt")};
        });
        return group;
    });
    d.totalCommission = rdMoney(b, "totalCommission");
    d.totalTips = rdMoney(b, "totalTips");
    d.total = rdMoney(b, "total");
    return d;
}

AttendanceRow readAttendanceRow(JsonView b) {
    return {rdWhole(b, "staffId"), txt(b, "staffName"), rdWhole(b, "totalMinutes"), rdWhole(b, "shiftCount")};
}

// Every member is required, so no cost silently turns into zero and flatters the margin.
LaborCostRow readLaborCostRow(JsonView b) {
    LaborCostRow r;
    r.staffId = rdWhole(b, "staffId");
    r.staffName = txt(b, "staffName");
    r.minutes = rdWhole(b, "minutes");
    r.hourlyRate = rdMoney(b, "hourlyRate");
    r.timeCost = rdMoney(b, "timeCost");
    r.commission = rdMoney(b, "commission");
    r.totalCost = rdMoney(b, "totalCost");
    r.revenue = rdMoney(b, "revenue");
    r.margin = rdMoney(b, "margin");
    return r;
}

// All three lists must be present, even if empty, and one bad row in any of them fails the whole
// report. productsMissingCost is read as its own figure rather than counted from products without
// a cost.
SalesDetail readSalesDetail(JsonView b) {
    SalesDetail d;
    d.services = listOf(b, "services", readServiceSalesRow);
    d.products = listOf(b, "products", readProductSalesRow);
    d.categories = listOf(b, "categories", readCategorySalesRow);
    d.productsMissingCost = rdWhole(b, "productsMissingCost");
    return d;
}

// cashDiscount alone may be missing. The position of each call sets the field it fills.
DiscountSummary readDiscountSummary(JsonView b) {
    return {rdMoney(b, "totalDiscount"), rdMoney(b, "manualDiscount"), rdMoney(b, "couponDiscount"),
            rdMoneyOr0(b, "cashDiscount"), rdWhole(b, "ticketsWithDiscount")};
}

GiftCardSummary readGiftCardSummary(JsonView b) {
    GiftCardSummary s;
    s.issuedAmount = rdMoney(b, "issuedAmount");
    s.redeemedAmount = rdMoney(b, "redeemedAmount");
    s.adjustAmount = rdMoney(b, "adjustAmount");
    s.txnCount = rdWhole(b, "txnCount");
    s.outstandingBalance = rdMoney(b, "outstandingBalance");
    s.activeCardCount = rdWhole(b, "activeCardCount");
    s.topCards = listOf(b, "topCards", readGiftCardTopRow);
    s.purchaseRefundedAmount = rdMoneyOr0(b, "purchaseRefundedAmount");
    s.promoBonusClawbackAmount = rdMoneyOr0(b, "promoBonusClawbackAmount");
    // Anything but an object, a null for example, leaves egift empty instead of failing. Once it
    // is an object, nested can fail only on what is inside, and it adds "egift" to the name of the
    // bad member.
    if (const auto egift = j::member(b, "egift"); egift && egift->isObject())
        s.egift = nested(b, "egift", readEgift);
    return s;
}

// The order is two counts, an amount and a count, following LoyaltySummary's fields.
LoyaltySummary readLoyaltySummary(JsonView b) {
    return {rdWhole(b, "earnedPoints"), rdWhole(b, "redeemedPoints"), rdMoney(b, "redeemedValue"),
            rdWhole(b, "activeMembers")};
}

// visitedCount is the one figure that falls back to 0; both rankings must be present and use the
// same row reader.
CustomerAnalytics readCustomerAnalytics(JsonView b) {
    CustomerAnalytics a;
    a.newCount = rdWhole(b, "newCount");
    a.activeCount = rdWhole(b, "activeCount");
    a.returningCount = rdWhole(b, "returningCount");
    a.visitedCount = rdWholeOr0(b, "visitedCount");
    a.periodTop = listOf(b, "periodTop", readCustomerTopRow);
    a.ltvTop = listOf(b, "ltvTop", readCustomerTopRow);
    return a;
}

AppointmentStats readAppointmentStats(JsonView b) {
    AppointmentStats s;
    s.scheduled = rdWhole(b, "scheduled");
    s.checkedIn = rdWhole(b, "checkedIn");
    s.completed = rdWhole(b, "completed");
    s.cancelled = rdWhole(b, "cancelled");
    s.noShow = rdWhole(b, "noShow");
    s.total = rdWhole(b, "total");
    s.cancelRate = num(b, "cancelRate");
    s.noShowRate = num(b, "noShowRate");
    s.completionRate = num(b, "completionRate");
    return s;
}

// capacity, bookedMinutes and bookingCount are three whole numbers in a row, matched only by
// position.
ResourceUtilizationRow readResourceUtilizationRow(JsonView b) {
    return {rdWhole(b, "id"),
            txt(b, "name"),
            txt(b, "type"),
            rdWhole(b, "capacity"),
            rdWhole(b, "bookedMinutes"),
            rdWhole(b, "bookingCount"),
            num(b, "utilizationPct")};
}

VoidedTicketsSummary readVoidedTicketsSummary(JsonView b) {
    VoidedTicketsSummary s;
    s.count = rdWhole(b, "count");
    s.totalAmount = rdMoney(b, "totalAmount");
    s.tickets = listOf(b, "tickets", [](JsonView t) {
        // sessionNumber comes last here because the values follow the struct's fields, not the
        // order of keys in the JSON. orderNumber, reason, customerName and sessionNumber may be
        // absent.
        return VoidedTicketRow{
            rdWhole(t, "id"),    rdOptWhole(t, "orderNumber"), rdInstant(t, "voidedAt"),      rdMoney(t, "amount"),
            optTxt(t, "reason"), optTxt(t, "customerName"),    rdOptWhole(t, "sessionNumber")};
    });
    return s;
}

// Takes apart what the writer grouped and lifted: "cash" is spread over the report's own fields,
// and the unbooked figures are gathered into z.unbooked.
SessionZReport readSessionZReport(JsonView b) {
    SessionZReport z;
    z.sessionId = rdWhole(b, "sessionId");
    z.status = txt(b, "status");
    z.businessDate = txt(b, "businessDate");
    z.openedAt = rdInstant(b, "openedAt");
    z.closedAt = rdOptInstant(b, "closedAt");
    // The voucher figures inside "revenue" are read from that object alone; the top-level ones
    // below go to the report's own fields and do not replace them.
    z.revenue = nested(b, "revenue", [](JsonView r) { return readRevenueSummary(r); });
    z.paymentMethods = listOf(b, "paymentMethods", readPaymentMethodRow);
    z.staffEarnings = listOf(b, "staffEarnings", readStaffEarningsRow);
    // nested is used for its checks and for the "cash" prefix on failures. The figures reach z
    // through the captured reference, so the returned 0 carries no meaning and is dropped.
    nested(b, "cash", [&z](JsonView cash) {
        z.startingFloat = rdOptMoney(cash, "startingFloat");
        // The expected amount is required, while the counted amount and the variance may be
        // absent. Cash paid in or out defaults to zero.
        z.expectedCash = rdMoney(cash, "expectedCash");
        z.countedCash = rdOptMoney(cash, "countedCash");
        z.cashVariance = rdOptMoney(cash, "cashVariance");
        z.cashPaidIn = rdMoneyOr0(cash, "cashPaidIn");
        z.cashPaidOut = rdMoneyOr0(cash, "cashPaidOut");
        return 0;
    });
    z.openedByName = optTxt(b, "openedByName");
    z.closedByName = optTxt(b, "closedByName");
    z.notes = optTxt(b, "notes");
    z.vouchersSoldCount = rdWholeOr0(b, "vouchersSoldCount");
    z.vouchersSoldAmount = rdMoneyOr0(b, "vouchersSoldAmount");
    z.vouchersRedeemedCount = rdWholeOr0(b, "vouchersRedeemedCount");
    z.unbooked.unbookedCardSalesCount = rdWholeOr0(b, "unbookedCardSalesCount");
    z.unbooked.unbookedCardSalesCents = rdWholeOr0(b, "unbookedCardSalesCents");
    z.unbooked.unbookedCardOtherCount = rdWholeOr0(b, "unbookedCardOtherCount");
    return z;
}

AttendanceEntry readAttendanceEntry(JsonView b) {
    AttendanceEntry e;
    e.clockedInAt = rdInstant(b, "clockedInAt");
    e.clockedOutAt = rdOptInstant(b, "clockedOutAt");
    e.minutes = rdWhole(b, "minutes");
    // A missing "open" is rejected by name before its value is read, so a shift's state is never
    // assumed. It is also not inferred from clockedOutAt, which may be empty.
    if (!j::member(b, "open"))
        j::fail("open", "is required");
    e.open = j::boolean(b, "open");
    e.adjusted = j::boolean(b, "adjusted");
    return e;
}

ForfeitedDepositRow readForfeitedDepositRow(JsonView b) {
    ForfeitedDepositRow r;
    r.createdAt = rdInstant(b, "createdAt");
    r.kind = txt(b, "kind");
    r.amount = rdMoney(b, "amount");
    r.cloudBookingId = txt(b, "cloudBookingId");
    r.customerName = optTxt(b, "customerName");
    // The id is checked when present, but the row does not keep it.
    j::checkOptNumber(b, "appointmentId");
    return r;
}

namespace {

// Defined ahead of readPackageLiabilitySummary, which hands it to listOf for both lists. The
// session counts and values may be absent, matching the nulls the writer emits.
PackageLiabilityRow readPackageLiabilityRow(JsonView o) {
    PackageLiabilityRow r;
    r.cardId = rdWhole(o, "cardId");
    r.customerId = rdWhole(o, "customerId");
    r.customerName = txt(o, "customerName");
    r.packageName = txt(o, "packageName");
    r.type = txt(o, "type");
    r.remainingSessions = rdOptWhole(o, "remainingSessions");
    r.totalSessions = rdOptWhole(o, "totalSessions");
    r.remainingValue = rdOptMoney(o, "remainingValue");
    r.faceValue = rdOptMoney(o, "faceValue");
    r.paidAmount = rdMoney(o, "paidAmount");
    r.expiresAt = rdOptInstant(o, "expiresAt");
    r.purchasedAt = rdInstant(o, "purchasedAt");
    r.outstanding = rdMoney(o, "outstanding");
    r.expired = j::boolean(o, "expired");
    return r;
}

} // namespace

// Both lists and both totals are required, while the unused voucher figures default to zero.
PackageLiabilitySummary readPackageLiabilitySummary(JsonView b) {
    PackageLiabilitySummary s;
    s.rows = listOf(b, "rows", readPackageLiabilityRow);
    s.expiredRows = listOf(b, "expiredRows", readPackageLiabilityRow);
    s.totalOutstanding = rdMoney(b, "totalOutstanding");
    s.expiredOutstanding = rdMoney(b, "expiredOutstanding");
    s.unusedVoucherCount = rdWholeOr0(b, "unusedVoucherCount");
    s.unusedVoucherOutstanding = rdMoneyOr0(b, "unusedVoucherOutstanding");
    return s;
}

// Reads a whole reply body. The text "{" fails as no JSON, "[]" parses but fails the object check,
// and "{}" passes both and then fails because "rows" is required.
PackageLiabilitySummary decodePackageLiabilitySummary(const std::string& body) {
    const auto document = models::JsonDocument::tryParse(body);
    if (!document)
        throw JsonDecodeError("", "is no JSON");
    // The root is checked before any member is looked up, since the readers assume they were given
    // an object.
    j::requireObject(document->root(), "");
    return readPackageLiabilitySummary(document->root());
}

} // namespace glimmerpad::reports
