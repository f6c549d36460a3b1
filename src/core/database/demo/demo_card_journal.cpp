/*
 * Adds gift card promotion rules, settled card batches and traces of card charges that never
 * reached a bill to the demonstration store. The entry point runs four steps in one transaction,
 * and each looks for earlier data or for rows still to be settled, so a rerun doesn't double them.
 * The steps build on each other: tip traces look for settled sales on tickets that no unbooked
 * charge names, so batches and unbooked sales must come first. An unbooked sale is a queue row
 * with a bell tied to it by the row's id, and closing the sale also marks that bell as read.
 */
#include "core/database/demo/demo_seeds.h"
#include "core/database/demo/demo_support.h"

#include "core/database/tables/app_notifications_table.h"
#include "core/database/tables/business_sessions_table.h"
#include "core/database/tables/card_transactions_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/gift_card_promo_rules_table.h"
#include "core/database/tables/payments_table.h"
#include "core/database/tables/services_table.h"
#include "core/database/tables/staff_assignments_table.h"
#include "core/database/tables/ticket_customers_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/database/ops/app_settings_store.h"
#include "core/database/tables/sync_buffer_table.h"
#include "core/database/tables/unbooked_card_charges_table.h"
#include "core/utils/cents_math.h"

#include <nlohmann/json.hpp>

#include <map>

namespace glimmerpad::db {

using namespace demo;

namespace {

constexpr const char* kDemoTerminalDevice = "demo-front-desk";

// A promotion that runs from ten days ago for a month, and one that ran over the winter holidays.
void seedDemoGiftCardPromoRules(AppDatabase& db, const QDateTime& now) {
    // One rule of any kind stops both, expired or not.
    if (db.giftCardPromoRules().countWhere(Where::all()) > 0)
        return;
    const QDateTime today = midnightOf(now);
    // Amounts are in dollars, and the day counts are offsets from today's midnight, so one rule is
    // current and the other expired whenever the seeding runs.
    struct Rule {
        const char* name;
        double threshold;
        double bonus;
        int startDays;
        int endDays;
    };
    const Rule rules[] = {{"Spring bonus: $10 on a $100 card", 100, 10, -10, 30},
                          {"Holiday bonus: $5 on a $50 card", 50, 5, -60, -30}};
    for (const Rule& r : rules) {
        auto row = GiftCardPromoRulesCompanion{};
        row.name = std::string(r.name);
        row.threshold = Money::fromDollarsChecked(r.threshold);
        row.bonus = Money::fromDollarsChecked(r.bonus);
        row.enabled = true;
        row.startsAt = stored(utils::addCalendarDays(today, r.startDays));
        row.endsAt = stored(utils::addCalendarDays(today, r.endDays));
        // A rule is created on the day it starts, here 10 and 60 days ago; the bound of -1 keeps
        // creation before today even for a rule that starts later.
        row.createdAt = stored(utils::addCalendarDays(today, std::min(r.startDays, -1)));
        db.giftCardPromoRules().insert(row);
    }
}

// The card journal of every day before today was settled in that evening's batch, as closing the
// terminal's batch marks it; today's sales wait for tonight's.
void settleDemoCardBatches(AppDatabase& db, const QDateTime& now) {
    const QDateTime today = midnightOf(now);
    // Rows are grouped by local date, and each day gets one batch.
    std::map<QDate, std::vector<std::int64_t>> byDay;
    for (const auto& row : db.cardTransactions().select(Where("settled = 0 AND created_at < ?", {sqlTime(today)}),
                                                        "ORDER BY id"))
        byDay[localTime(row.createdAt).date()].push_back(row.id);
    for (const auto& [day, ids] : byDay) {
        CardTransactionsCompanion change;
        change.settled = true;
        // The batch number is built from 21:00 on that day: 5 March 2025 gives B20250305210000.
        // Because only unsettled rows are selected, a rerun leaves earlier numbers alone.
        change.batchNo = "B" + wallClock(day, 21, 0).toString(QStringLiteral("yyyyMMddHHmmss")).toStdString();
        db.cardTransactions().update(change, whereIn("id", ids));
    }
}

// A reported terminal sale, as the owner queue stores it, and the bell its report rings.
struct DemoUnbookedSale {
    std::int64_t ticketId = 0;
    std::string merchantOrderNo;
    std::int64_t cents = 0;
    QDateTime chargedAt;
    std::string last4;
    std::string brand;
};

// Returns the id of the queue row. The row goes in before the bell because the bell's relatedId is
// that id; a caller can use it to close the charge and find its bell.
std::int64_t insertDemoUnbookedSale(AppDatabase& db, const DemoUnbookedSale& sale) {
    const std::string dedupKey = "sale:" + sale.merchantOrderNo;
    const DateTime at = stored(sale.chargedAt);
    auto row = UnbookedCardChargesCompanion::insert(dedupKey, "sale", sale.merchantOrderNo, kDemoTerminalDevice, at,
                                                    at, at);
    row.ticketId = sale.ticketId;
    // Derived from the ticket id, so each ticket gets its own numbers: ticket 42 gives TN42 and
    // A100042.
    row.transNo = "TN" + std::to_string(sale.ticketId);
    row.authCode = "A" + std::to_string(100000 + sale.ticketId);
    row.cardLast4 = sale.last4;
    row.cardBrand = sale.brand;
    row.transStatus = std::string("approved");
    row.responseCode = std::string("00");
    row.chargedCents = sale.cents;
    row.billCents = sale.cents;
    row.adjustmentCents = std::int64_t{0};
    row.chargedAt = at;
    row.refusalStatus = std::int64_t{409};
    row.refusalCode = std::string("price_changed");
    row.deviceId = std::string(kDemoTerminalDevice);
    const std::int64_t id = db.unbookedCardCharges().insert(row);

    auto bell = AppNotificationsCompanion{};
    bell.type = std::string("unbooked_card_charge");
    bell.title = std::string("Card charged, not booked");
    bell.body = "Card sale of " + utils::formatMoney(static_cast<double>(sale.cents) / 100.0).toStdString() +
                " is not on any bill. Review it under Credit Card.";
    bell.relatedId = id;
    bell.dedupKey = dedupKey;
    bell.isRead = false;
    bell.createdAt = at;
    db.appNotifications().insert(bell);
    return id;
}

// A ticket of today whose services are done and which waits at the desk to be paid: the last of
// today's session, numbered next.
std::optional<std::int64_t> insertDemoReadyTicket(AppDatabase& db, const QDateTime& now, std::int64_t& cents,
                                                  QDateTime& finishedAt) {
    // All four are needed. If one is lacking, nothing is written, and cents and finishedAt keep
    // the caller's values.
    const auto session = db.businessSessions().selectOne(Where("status = 'open'"), "ORDER BY id DESC");
    const auto customers = db.customers().selectAll("ORDER BY id");
    const auto staff = serviceStaff(db);
    // The cheapest service that has both a price and a duration, with the lowest id breaking ties.
    const auto service = db.services().selectOne(Where("price > 0 AND duration_minutes > 0"), "ORDER BY price, id");
    if (!session || customers.empty() || staff.empty() || !service)
        return std::nullopt;
    const QDateTime today = midnightOf(now);
    const auto latest = db.tickets().selectOne(Where("session_id = ?", {session->id}), "ORDER BY created_at DESC");
    // The service ends ten minutes before now where the day allows: at 14:00 a 30-minute service
    // starts at 13:20 and ends at 13:50. Just after midnight, today's start is the floor.
    QDateTime start = laterOf(now.addSecs(-60LL * (service->durationMinutes + 10)), today);
    // A minute after the session's latest ticket keeps this one last.
    if (latest)
        start = laterOf(start, localTime(latest->createdAt).addSecs(60));
    // The clamp to now comes last, so it wins over the minute's gap: the ticket never starts in
    // the future.
    if (start > now)
        start = now;
    finishedAt = std::min(start.addSecs(60LL * service->durationMinutes), now);

    const auto numbered = db.tickets().selectOne(Where("session_id = ? AND order_number IS NOT NULL", {session->id}),
                                                 "ORDER BY order_number DESC");
    const Money price = Money::fromDollarsChecked(service->price);
    // 8% tax in whole cents: a price of 2500 gives 200, and 2700 in total.
    const std::int64_t taxCents = utils::mulDivCents(price.cents(), 8, 100);
    cents = price.cents() + taxCents;
    auto ticket = TicketsCompanion::insert("ready");
    ticket.subtotal = price;
    ticket.tax = Money::fromCents(taxCents);
    ticket.total = Money::fromCents(cents);
    ticket.sessionId = session->id;
    // Continues from the session's highest number, so 7 leads to 8; a session without numbered
    // tickets starts at 1.
    ticket.orderNumber = (numbered ? *numbered->orderNumber : 0) + 1;
    ticket.createdAt = stored(start);
    ticket.updatedAt = stored(finishedAt);
    // The ticket, its service line and the staff share go in by turns, because each needs the id
    // of the one before.
    const std::int64_t ticketId = db.tickets().insert(ticket);
    const Customer& customer = customers.front();
    auto link = TicketCustomersCompanion::insert(ticketId);
    link.customerId = customer.id;
    db.ticketCustomers().insert(link);

    auto line = TicketServicesCompanion::insert(ticketId, service->id, service->name, price, "completed");
    line.customerId = customer.id;
    line.startedAt = stored(start);
    line.completedAt = stored(finishedAt);
    const std::int64_t lineId = db.ticketServices().insert(line);
    auto share = StaffAssignmentsCompanion::insert(lineId, staff.front().id, 1.0);
    share.commissionRate = staff.front().defaultCommissionRate;
    db.staffAssignments().insert(share);
    return ticketId;
}

// Two terminal sales that never reached their bills: one on today's ticket waiting to be paid, still
// open for its checkout to take; one of an earlier day that the customer paid in cash, given back on
// the terminal and closed by a manager.
void seedDemoUnbookedCardSales(AppDatabase& db, const QDateTime& now) {
    // Any row in the queue, whatever its kind, stops both sales.
    if (db.unbookedCardCharges().countWhere(Where::all()) > 0)
        return;
    std::int64_t cents = 0;
    QDateTime finishedAt;
    if (const auto ticketId = insertDemoReadyTicket(db, now, cents, finishedAt))
        insertDemoUnbookedSale(db, {*ticketId, "DEMO-UNBOOKED-" + std::to_string(*ticketId), cents, finishedAt,
                                    "4821", "Visa"});

    const QDateTime today = midnightOf(now);
    // The three-hour margin leaves room for closing the charge two hours after payment: one paid
    // at 20:30 yesterday closes at 22:30, before today begins.
    const auto cash = db.payments().selectOne(
        Where("method = 'cash' AND amount > 0 AND paid_at < ? AND paid_at < ?",
              {sqlTime(today.addSecs(-3 * 3600)), sqlTime(now.addSecs(-3 * 3600))}),
        "ORDER BY paid_at DESC, id DESC");
    const auto manager = managers(db);
    if (!cash || manager.empty())
        return;
    const QDateTime paidAt = localTime(cash->paidAt);
    // The card charge is dated two minutes before the cash that replaced it and carries the same
    // amount.
    const std::int64_t id = insertDemoUnbookedSale(
        db, {cash->ticketId, "DEMO-UNBOOKED-" + std::to_string(cash->ticketId), cash->amount.cents(),
             paidAt.addSecs(-120), "0057", "Mastercard"});
    const DateTime resolvedAt = stored(paidAt.addSecs(2 * 3600));
    UnbookedCardChargesCompanion closed;
    closed.state = std::string("refunded");
    closed.resolvedAt = resolvedAt;
    closed.resolvedBy = manager.front().id;
    closed.resolvedNote = std::string("Paid in cash instead; the card charge was given back on the terminal.");
    closed.updatedAt = resolvedAt;
    closed.version = std::int64_t{2};
    db.unbookedCardCharges().update(closed, Where("id = ?", {id}));
    AppNotificationsCompanion read;
    read.isRead = true;
    // The type matters here, as related_id holds ids of different tables for different bells and
    // could match by number alone.
    db.appNotifications().update(read, Where("related_id = ? AND type = 'unbooked_card_charge'", {id}));
}

// The store's id: without one this device's card traces name no store, and none is reported.
constexpr const char* kDemoStoreId = "demo-store";
// The write buffer's state of a card-carrying write the primary refused for good.
constexpr const char* kRefusedCardWriteState = "card_refused";

// Two traces of earlier days' card tips: a tip adjustment the terminal approved that no bill took,
// open in the owner queue, and one the primary refused, kept on this device. Each on its own card
// sale of an earlier day.
void seedDemoCardTipTraces(AppDatabase& db, const QDateTime& now) {
    AppSettingsStore settings(db);
    if (!settings.get(settings::storeId()))
        settings.set(settings::storeId(), std::string(kDemoStoreId));
    markUnbookedCardChargesStore(db);
    // Either trace already present stops both, so a rerun never adds a second pair.
    if (db.unbookedCardCharges().countWhere(Where("kind = 'tip_adjust'")) > 0 ||
        db.syncBuffer().countWhere(Where("state = ?", {std::string(kRefusedCardWriteState)})) > 0)
        return;
    // The newest two sales qualify. The inner IS NOT NULL is needed: a single NULL in the list
    // would keep NOT IN from ever being true, and no sale would be found.
    const auto sales = db.cardTransactions().select(
        Where("trans_type = 'sale' AND ticket_id IS NOT NULL AND settled = 1 AND created_at < ? AND ticket_id NOT IN "
              "(SELECT ticket_id FROM unbooked_card_charges WHERE ticket_id IS NOT NULL)",
              {sqlTime(midnightOf(now))}),
        "ORDER BY created_at DESC, id DESC LIMIT 2");
    if (sales.size() < 2)
        return;

    const CardTransaction& adjusted = sales[0];
    const std::int64_t oldTip = adjusted.tipAmount ? adjusted.tipAmount->cents() : 0;
    const DateTime at = stored(localTime(adjusted.createdAt).addSecs(40 * 60));
    auto row = UnbookedCardChargesCompanion::insert("tip_adjust:" + adjusted.merchantOrderNo, "tip_adjust",
                                                    adjusted.merchantOrderNo, kDemoTerminalDevice, at, at, at);
    // The query admits only sales with a ticket, so ticketId has a value here and in the path
    // below.
    row.ticketId = *adjusted.ticketId;
    row.transNo = adjusted.transNo;
    row.cardLast4 = adjusted.cardLast4;
    row.cardBrand = adjusted.cardBrand;
    row.transStatus = std::string("approved");
    row.responseCode = std::string("00");
    row.chargedCents = adjusted.amount.cents();
    row.ticketTipCents = oldTip;
    // Five dollars more than the sale's tip, in cents: 300 becomes 800, and a sale without a tip
    // gets 500.
    row.newTipCents = oldTip + 500;
    row.chargedAt = at;
    row.refusalStatus = std::int64_t{409};
    row.refusalCode = std::string("tip_allocation_mismatch");
    row.deviceId = std::string(kDemoTerminalDevice);
    db.unbookedCardCharges().insert(row);

    const CardTransaction& refused = sales[1];
    const std::int64_t refusedTip = (refused.tipAmount ? refused.tipAmount->cents() : 0) + 300;
    // ordered_json keeps keys in the order they are added, so the stored text follows the order
    // below.
    nlohmann::ordered_json cardAdjust;
    cardAdjust["merchantOrderNo"] = refused.merchantOrderNo;
    // A missing transNo is written as null, while missing card fields are left out.
    cardAdjust["transNo"] = refused.transNo ? nlohmann::ordered_json(*refused.transNo) : nlohmann::ordered_json();
    // The card the sale was charged on, so the owner queue names it when this write reaches it.
    if (refused.cardLast4)
        cardAdjust["cardLast4"] = *refused.cardLast4;
    if (refused.cardBrand)
        cardAdjust["cardBrand"] = *refused.cardBrand;
    // The same tip in two units: tipAmount is in dollars and newTipCents in cents, so 500 is 5.0
    // here.
    cardAdjust["tipAmount"] = static_cast<double>(refusedTip) / 100.0;
    cardAdjust["approved"] = true;
    nlohmann::ordered_json body;
    body["newTipCents"] = refusedTip;
    // Null when the store has no manager.
    body["actorStaffId"] = managers(db).empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(managers(db).front().id);
    body["cardAdjust"] = cardAdjust;
    // The buffered write is a whole HTTP request as JSON, and note holds the answer that refused
    // it.
    nlohmann::ordered_json operation;
    operation["method"] = "POST";
    operation["path"] = "/api/tickets/" + std::to_string(*refused.ticketId) + "/adjust-tip";
    operation["body"] = body;
    operation["queryParameters"] = nlohmann::ordered_json::object();
    nlohmann::ordered_json note;
    note["status"] = 409;
    note["error"] = "tip_allocation_mismatch";
    note["storeId"] = kDemoStoreId;
    auto write = SyncBufferCompanion::insert(operation.dump(), stored(localTime(refused.createdAt).addSecs(30 * 60)));
    write.uploaded = true;
    write.idempotencyKey = "demo-refused-tip-" + refused.merchantOrderNo;
    write.state = std::string(kRefusedCardWriteState);
    write.lastError = note.dump();
    db.syncBuffer().insert(write);
}

} // namespace

void seedDemoCardJournalExtrasIfEmpty(AppDatabase& db, const QDateTime& nowIn) {
    const QDateTime now = localTime(nowIn);
    db.transaction([&] {
        seedDemoGiftCardPromoRules(db, now);
        settleDemoCardBatches(db, now);
        seedDemoUnbookedCardSales(db, now);
        seedDemoCardTipTraces(db, now);
    });
}

} // namespace glimmerpad::db
