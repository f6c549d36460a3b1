/*
 * Answers the routes under /api/reports. The report methods check the accessReports permission and
 * read the range from the query, then do their figuring within a single database transaction
 * through answer(). There the rows are loaded, their dollar columns turned into FineMoney, and the
 * lists handed to the compute functions, whose result goes out as JSON. Sales are chosen by the
 * ticket's window, while refunds, tip changes and payments are chosen by their own time, so one
 * report can touch tickets sold outside its range.
 */
#include "core/reports/report_handler.h"

#include "core/database/app_database.h"
#include "core/database/tables/categories_table.h"
#include "core/database/tables/deposit_forfeits_table.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/services_table.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/models/json_read.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/request_values.h"
#include "core/network/server/route_deps.h"
#include "core/reports/adjustment_loaders.h"
#include "core/reports/figures_out_of_range.h"
#include "core/models/report_json.h"
#include "core/reports/revenue_calc.h"
#include "core/reports/sales_detail_calc.h"
#include "core/reports/summary_calcs.h"
#include "core/utils/calendar_days.h"

namespace glimmerpad::network {

using nlohmann::ordered_json;
using namespace glimmerpad::reports;

namespace {

// A missing parameter and an unreadable one end alike, in a 400 invalid_date whose field entry
// names the parameter, so the client can tell which of the two dates was refused.
QDateTime reportDateParam(const HttpRequest& q, const std::string& name) {
    const auto text = queryValue(q, name);
    const auto parsed = text ? models::parseIsoDateTime(*text) : std::nullopt;
    if (!parsed)
        throw HttpError(400, "invalid_date", ordered_json{{"field", name}});
    return *parsed;
}

} // namespace

// Gives a half-open range: from belongs to it, to does not. With inclusiveTo the end moves on by
// one calendar day so that the named day counts whole: a to of March 31 at 00:00 becomes April 1
// at 00:00.
ReportWindow reportWindowOf(const HttpRequest& q, bool inclusiveTo) {
    const QDateTime from = reportDateParam(q, "from");
    QDateTime to = reportDateParam(q, "to");
    if (inclusiveTo)
        to = utils::addCalendarDays(to, 1);
    return {db::DateTime::fromQDateTime(from), db::DateTime::fromQDateTime(to)};
}

// The database and the action tokens are dereferenced here, so both pointers must be set; the
// clock may be left out, and the system clock then serves. The objects that outside points to must
// outlive this handler.
ReportHandler::ReportHandler(const RouteDeps& deps, OutsideFigures outside)
    : db_(*deps.database), tokens_(*deps.actionTokens), clock_(deps.clock ? deps.clock : systemClock()),
      outside_(outside) {}

// The registered handlers capture this, so the ReportHandler must stay alive, at the same address,
// for as long as the router can call them.
void ReportHandler::mount(Router& r) {
    // A report whose figures are out of range is refused alone (409 figures_out_of_range).
    auto route = [this](HttpResponse (ReportHandler::*fn)(HttpRequest&)) {
        // The member pointer fn is captured by value because this lambda runs long after route()
        // has returned. The range check sits inside guarded, so an overflowing sum has already
        // become an HttpError 409 when it gets there.
        return Handler([this, fn](HttpRequest& q) {
            return guarded(q, [&] { return refusingFiguresOutOfRange([&] { return (this->*fn)(q); }); });
        });
    };
    r.get("/api/reports/resource-utilization", route(&ReportHandler::resourceUtilization));
    r.get("/api/reports/revenue-summary", route(&ReportHandler::revenueSummary));
    r.get("/api/reports/payment-methods", route(&ReportHandler::paymentMethods));
    r.get("/api/reports/staff-earnings", route(&ReportHandler::staffEarnings));
    r.get("/api/reports/staff-earnings/<staffId>", route(&ReportHandler::staffEarningsDetail));
    r.get("/api/reports/attendance", route(&ReportHandler::attendance));
    r.get("/api/reports/attendance/<staffId>", route(&ReportHandler::attendanceOfStaff));
    r.get("/api/reports/labor-cost", route(&ReportHandler::laborCost));
    r.get("/api/reports/sales-detail", route(&ReportHandler::salesDetail));
    r.get("/api/reports/appointment-stats", route(&ReportHandler::appointmentStats));
    r.get("/api/reports/customer-analytics", route(&ReportHandler::customerAnalytics));
    r.get("/api/reports/discounts", route(&ReportHandler::discounts));
    r.get("/api/reports/gift-cards", route(&ReportHandler::giftCards));
    r.get("/api/reports/loyalty", route(&ReportHandler::loyalty));
    r.get("/api/reports/voided-tickets", route(&ReportHandler::voidedTickets));
    r.get("/api/reports/forfeited-deposits", route(&ReportHandler::forfeitedDeposits));
    r.get("/api/reports/package-liability", route(&ReportHandler::packageLiability));
    r.post("/api/reports/receipt", route(&ReportHandler::receipt));
}

// One transaction spans all the queries of a report, so its figures come from one state of the
// store. The JSON is built inside it as well; an exception from compute leaves before any response
// exists.
HttpResponse ReportHandler::answer(const std::function<nlohmann::ordered_json()>& compute) {
    return db_.transaction([&] { return HttpResponse::json(200, compute()); });
}

db::DateTime ReportHandler::now() const {
    return instantOf(clock_);
}

// Brings together two kinds of figures: the tickets sold in the window, as they stood at checkout,
// and events dated in the window, such as refunds, redemptions, forfeits and tip changes, whenever
// their ticket was sold. Permission and date errors are thrown before the transaction starts.
HttpResponse ReportHandler::revenueSummary(HttpRequest& q) {
    requirePermission(q, Permission::accessReports, tokens_);
    const ReportWindow window = reportWindowOf(q);
    return answer([&] {
        const EventScope scope = EventScope::range(window);
        RevenueExtras extras;
        extras.packageRedeemedRevenue = loadPackageRedeemedRevenue(db_, scope);
        extras.voucherRedeemedRevenue = loadVoucherRedeemedRevenue(db_, scope);
        // Forfeits are stored in whole cents, so they are added as integers and turned into Money
        // once. The range is half-open in seconds: a forfeit stamped exactly at the end belongs to
        // the next range.
        std::int64_t forfeitedCents = 0;
        for (const auto& f : db_.depositForfeits().select(
                 db::Where("created_at >= ? AND created_at < ?", {window.fromSeconds(), window.toSeconds()})))
            forfeitedCents += f.amountCents;
        extras.forfeitedDepositIncome = Money::fromCents(forfeitedCents);

        std::vector<TicketFinancials> financials;
        std::vector<std::int64_t> ticketIds;
        // A store without any completed ticket reports no tip changes either.
        if (db_.selectValue("SELECT 1 FROM tickets WHERE status = 'completed' LIMIT 1")) {
            ticketIds = ticketIdsOf(windowSales(db_, window));
            const auto delta = cumulativeTipDelta(db_, ticketIds);
            financials.reserve(ticketIds.size());
            // Only the money columns: a year of sales is read here.
            forEachIdBatch("id", ticketIds, [&](const db::Where& batch) {
                // The row indexes below follow the order of this column list, so a column inserted
                // in the middle shifts each index after it. The ids come in batches because a
                // statement can bind only a limited number of values.
                selectEach(db_,
                           "SELECT id, subtotal, discount_amount, products_subtotal, tax, surcharge, cash_discount, tip, "
                           "total, gift_card_subtotal, package_subtotal, package_tax, points_value FROM tickets" +
                               batch.clause() + " ORDER BY id",
                           batch.binds(), [&](const std::vector<db::SqlValue>& row) {
                    // The ticket as it stood at checkout: later tip changes count when they were made.
                    const auto d = delta.find(std::get<std::int64_t>(row[0]));
                    const FineMoney changed = d == delta.end() ? FineMoney() : d->second;
                    TicketFinancials f;
                    f.subtotal = fine(sqlDollars(row[1]));
                    f.discountAmount = fine(sqlDollars(row[2]));
                    f.productsSubtotal = fine(sqlDollars(row[3]));
                    f.tax = fine(sqlDollars(row[4]));
                    f.surcharge = fine(sqlDollars(row[5]));
                    f.cashDiscount = fine(sqlDollars(row[6]));
                    // The change comes off both figures because the total includes the tip. A
                    // ticket now at tip 12.00 and total 62.00, with later changes of +2.00, counts
                    // as 10.00 and 60.00; the 2.00 enters through tipAdjustmentsInPeriod in the
                    // range where it was made.
                    f.tip = fine(sqlDollars(row[7])) - changed;
                    f.total = fine(sqlDollars(row[8])) - changed;
                    f.giftCardSubtotal = fine(sqlDollars(row[9]));
                    f.packageSubtotal = fine(sqlDollars(row[10]));
                    f.packageTax = fine(sqlDollars(row[11]));
                    f.pointsValue = fine(sqlDollars(row[12]));
                    financials.push_back(f);
                });
            });
            // Not limited to ticketIds: a change made in the window counts even when its ticket
            // was sold earlier. A NULL delta adds nothing.
            for (const auto& row : db_.select("SELECT delta FROM tip_adjustments WHERE created_at >= ? AND created_at < ?",
                                              {window.fromSeconds(), window.toSeconds()}))
                extras.tipAdjustmentsInPeriod += fine(sqlDollars(row[0]).value_or(0.0));
        }
        // With the default OutsideFigures all of these are zero. In a store without a completed
        // ticket the id list is empty, yet the call is still made.
        const CertificateRangeFigures certificates = outside_.certificates->rangeFigures(db_, window, ticketIds);
        extras.vouchersSoldCount = certificates.soldCount;
        extras.vouchersSoldAmount = certificates.soldAmount;
        extras.vouchersRedeemedCount = certificates.redeemedCount;
        extras.vouchersRefundedCount = certificates.refundedCount;
        extras.vouchersRefundedAmount = certificates.refundedAmount;
        return toJson(computeRevenueSummary(financials, loadRefundExchangeAdjustments(db_, scope), extras));
    });
}

HttpResponse ReportHandler::paymentMethods(HttpRequest& q) {
    requirePermission(q, Permission::accessReports, tokens_);
    const ReportWindow window = reportWindowOf(q);
    return answer([&] {
        // Each leg in the period of its own payment time; refund legs whatever the ticket became.
        std::vector<PaymentRecord> records;
        // A ticket paid 30.00 on Monday and 20.00 on Tuesday puts each amount on its own day. If
        // it is voided later, those positive legs drop out while a negative leg still counts.
        // Amount and adjustment are added to one signed figure with NULL as 0, so 50.00 with an
        // adjustment of -5.00 gives 45.00.
        for (const auto& row :
             db_.select("SELECT p.method, p.amount, p.adjustment FROM payments p JOIN tickets t ON t.id = p.ticket_id "
                        "WHERE (t.status = 'completed' OR p.amount < 0) AND p.paid_at >= ? AND p.paid_at < ? "
                        "ORDER BY p.id",
                        {window.fromSeconds(), window.toSeconds()}))
            records.push_back({std::get<std::string>(row[0]),
                               fine(sqlDollars(row[1]).value_or(0.0)) + fine(sqlDollars(row[2]).value_or(0.0))});
        return toJsonArray(computePaymentBreakdown(records));
    });
}

// Loads in steps because each needs ids from the one before: first the sold lines and the
// adjustments, then the services and products they name, then the categories of those.
HttpResponse ReportHandler::salesDetail(HttpRequest& q) {
    requirePermission(q, Permission::accessReports, tokens_);
    const ReportWindow window = reportWindowOf(q);
    return answer([&] {
        const std::vector<std::int64_t> sales = ticketIdsOf(windowSales(db_, window));
        const auto services = selectByIds(db_.ticketServices(), "ticket_id", sales);
        const auto products = selectByIds(db_.ticketProducts(), "ticket_id", sales);
        const RefundExchangeAdjustments adjustments = loadRefundExchangeAdjustments(db_, EventScope::range(window));

        // An id may appear many times here, once for each line that names it; the maps made from
        // these lists hold it once.
        std::vector<std::int64_t> serviceIds, productIds;
        for (const auto& s : services)
            serviceIds.push_back(s.serviceId);
        for (const auto& p : products)
            productIds.push_back(p.productId);
        // A product returned in the window may have been sold before it, and then no sold line
        // names it. Its row is still needed for its cost.
        for (const auto& a : adjustments.lines)
            if (a.lineType == "product" && a.productId)
                productIds.push_back(*a.productId);
        const auto serviceRows = mapByIds(db_.services(), serviceIds);
        const auto productRows = mapByIds(db_.products(), productIds);
        std::vector<std::int64_t> categoryIds;
        for (const auto& [id, s] : serviceRows)
            categoryIds.push_back(s.categoryId);
        for (const auto& [id, p] : productRows)
            categoryIds.push_back(p.categoryId);
        const auto categories = mapByIds(db_.categories(), categoryIds);
        auto categoryName = [&](std::int64_t id) {
            const auto it = categories.find(id);
            return it == categories.end() ? missingName(id) : it->second.name;
        };

        std::vector<ServiceSaleLine> serviceLines;
        for (const auto& s : services) {
            // Name and price come from the ticket line, only the category from the service's
            // present row. When that row is not found the line still counts, under category 0.
            const auto row = serviceRows.find(s.serviceId);
            const std::int64_t category = row == serviceRows.end() ? 0 : row->second.categoryId;
            serviceLines.push_back({s.serviceId, s.serviceName, fine(s.price), category, categoryName(category)});
        }
        // Covers products known only from a return too. An entry holding none means a product
        // without a cost price; a product whose row was not found has no entry at all.
        std::map<std::int64_t, std::optional<FineMoney>> costs;
        for (const auto& [id, p] : productRows)
            costs[id] = fineOrNone(p.costPrice);
        std::vector<ProductSaleLine> productLines;
        for (const auto& p : products) {
            const auto row = productRows.find(p.productId);
            const std::int64_t category = row == productRows.end() ? 0 : row->second.categoryId;
            productLines.push_back({p.productId, p.productName, fine(p.price), p.quantity,
                                    row == productRows.end() ? std::nullopt : fineOrNone(row->second.costPrice),
                                    category, categoryName(category)});
        }
        // Any line type other than "service" lands in the product list. The category figures below
        // take the adjustments unsplit.
        std::vector<LineAdjustment> serviceAdjustments, productAdjustments;
        for (const auto& a : adjustments.lines)
            (a.lineType == "service" ? serviceAdjustments : productAdjustments).push_back(a);

        SalesDetail detail;
        detail.services = computeServiceSales(serviceLines, serviceAdjustments);
        detail.products = computeProductSales(productLines, productAdjustments, costs);
        detail.categories = computeCategorySales(serviceLines, productLines, adjustments.lines);
        // Counted over the finished product rows, not over the ticket lines, so it matches the
        // rows the client receives without a cost.
        for (const auto& p : detail.products)
            if (!p.cost)
                ++detail.productsMissingCost;
        return toJson(detail);
    });
}

// Ticket discounts are kept as separate lines because each carries its source, while cash
// discounts need only one running sum.
HttpResponse ReportHandler::discounts(HttpRequest& q) {
    requirePermission(q, Permission::accessReports, tokens_);
    const ReportWindow window = reportWindowOf(q);
    return answer([&] {
        std::vector<DiscountLine> lines;
        FineMoney cash;
        for (const auto& t : db_.tickets().select(
                 db::Where("discount_amount > 0 OR cash_discount > 0") && inWindowSales("id", window), "ORDER BY id")) {
            // A ticket can be selected for its cash discount alone. One with no discount and a
            // cash discount of 1.50 adds no line, only 1.50 to cash; one with 5.00 and 1.50 adds
            // to both.
            if (fine(t.discountAmount).isPositive())
                lines.push_back({fine(t.discountAmount), t.discountSource});
            cash += fine(t.cashDiscount);
        }
        return toJson(computeDiscountSummary(lines, cash));
    });
}

} // namespace glimmerpad::network
