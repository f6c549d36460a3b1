#include "core/admin/demo_sales.h"

#include "core/checkout/checkout_transaction.h"
#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/app_notifications_table.h"
#include "core/database/tables/business_sessions_table.h"
#include "core/database/tables/egift_deductions_table.h"
#include "core/database/tables/egift_returns_table.h"
#include "core/database/tables/gift_cards_table.h"
#include "core/database/tables/services_table.h"
#include "core/database/tables/staff_assignments_table.h"
#include "core/database/tables/ticket_customers_table.h"
#include "core/database/tables/ticket_gift_cards_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/egift/egift_ledger.h"
#include "core/models/permission.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/local_time_text.h"
#include "core/network/server/route_deps.h"
#include "core/reversals/ticket_exchange_routes.h"
#include "core/reversals/ticket_reversal_routes.h"
#include "core/pricing/checkout_pricing.h"
#include "core/sales/checkout_pricing_sources.h"
#include "core/stored_value/voucher_redeem.h"
#include "core/utils/demo_egift.h"
#include "core/utils/money.h"

#include <nlohmann/json.hpp>

#include <QLoggingCategory>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

Q_LOGGING_CATEGORY(lcDemoSales, "glimmerpad.admin.demo")

namespace glimmerpad::network {

namespace {

using ojson = nlohmann::ordered_json;

// A step's refusal: the savepoint of that one sale or exchange is rolled back.
struct DemoSaleRefused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::optional<std::int64_t> demoInteger(db::AppDatabase& db, const std::string& sql,
                                        const std::vector<db::SqlValue>& binds = {}) {
    const auto value = db.selectValue(sql, binds);
    if (!value || !std::holds_alternative<std::int64_t>(*value))
        return std::nullopt;
    return std::get<std::int64_t>(*value);
}

// The till as a device reaches it, at a clock the caller moves: the checkout and the exchange
// routes over one token service, with the owner's action token.
class DemoTill {
public:
    DemoTill(db::AppDatabase& db, std::int64_t owner)
        : db_(db), tokens_([this] { return at_; }), deps_{&db, &tokens_, [this] { return at_; }, {}, nullptr, {}},
          checkout_(deps_, stored_value::storedVoucherService()), exchanges_(deps_),
          refunds_(deps_, refundServices()) {
        token_ = tokens_.mint(PermissionSet::all(), false, owner, std::chrono::hours(12)).token;
    }

    void moveTo(const QDateTime& at) {
        at_ = std::chrono::system_clock::time_point(std::chrono::milliseconds(at.toMSecsSinceEpoch()));
    }

    HttpResponse checkout(std::int64_t ticketId, const ojson& body) {
        HttpRequest request = requestFor(ticketId, body);
        return guarded(request, [&] { return checkout_.checkout(request); });
    }
    HttpResponse exchange(std::int64_t ticketId, const ojson& body) {
        HttpRequest request = requestFor(ticketId, body);
        return guardedReversal(request, [&] { return exchanges_.exchangeCommand(request, ticketId); });
    }
    HttpResponse refund(std::int64_t ticketId, const ojson& body) {
        HttpRequest request = requestFor(ticketId, body);
        return guardedReversal(request, [&] { return refunds_.refundCommand(request, ticketId); });
    }

private:
    // A refund's e-gift share is queued as the store's ledger queues it; nothing is sent from here.
    static TicketReversalServices refundServices() {
        TicketReversalServices services;
        services.egiftReturn = [](db::AppDatabase& db, std::int64_t cents, std::int64_t deductionId,
                                  const db::DateTime& time, const std::string& reason,
                                  std::optional<std::int64_t> refundId, const std::string& source) {
            egift::queueEgiftReturnForTicket(db, cents, deductionId, time, reason, refundId, source);
        };
        services.vouchers = stored_value::storedVoucherService();
        return services;
    }

    HttpRequest requestFor(std::int64_t ticketId, const ojson& body) const {
        HttpRequest request;
        request.method = "POST";
        request.params = {std::to_string(ticketId)};
        request.headers.set("Content-Type", "application/json");
        request.headers.set("X-Action-Token", token_);
        request.body = body.dump();
        return request;
    }

    db::AppDatabase& db_;
    std::chrono::system_clock::time_point at_ = std::chrono::system_clock::now();
    ActionTokenService tokens_;
    RouteDeps deps_;
    CheckoutTransactionRoute checkout_;
    TicketExchangeRoutes exchanges_;
    TicketReversalRoutes refunds_;
    std::string token_;
};

// One booking of its own savepoint: a refusal undoes what it wrote and is logged.
template <class F>
void demoBooking(db::AppDatabase& db, const char* what, F&& book) {
    try {
        db.transaction([&] {
            const HttpResponse reply = book();
            if (reply.status != 200)
                throw DemoSaleRefused(std::to_string(reply.status) + " " + reply.body);
        });
    } catch (const std::exception& e) {
        qCWarning(lcDemoSales).noquote() << "[DemoSales] left out" << what << "of the demonstration store:" << e.what();
    }
}

struct DemoGiftCardSale {
    const char* code;
    std::int64_t cents;
    bool byCard;
    int minutesAgo;
};

// An open ticket for the customer with one gift card line, then its checkout as the desk sends it.
// The session numbers its tickets in the order they were made, so a sale comes after the session's
// newest ticket (a minute on), never after now.
void sellDemoGiftCard(db::AppDatabase& db, DemoTill& till, const DemoGiftCardSale& sale, std::int64_t sessionId,
                      std::optional<std::int64_t> customerId, std::int64_t owner, QDateTime at, const QDateTime& now) {
    if (db.giftCards().countWhere(db::Where("code = ?", {std::string(sale.code)})) > 0)
        return;
    if (const auto newest = db.tickets().selectOne(db::Where("session_id = ?", {sessionId}),
                                                   "ORDER BY created_at DESC, id DESC LIMIT 1")) {
        const QDateTime next = newest->createdAt.toLocalTime().addSecs(60);
        if (next > at)
            at = next;
    }
    if (at > now)
        at = now;
    demoBooking(db, sale.code, [&] {
        till.moveTo(at);
        auto ticket = db::TicketsCompanion::insert(std::string("waiting"));
        ticket.sessionId = sessionId;
        ticket.orderNumber =
            demoInteger(db, "SELECT COALESCE(MAX(order_number), 0) + 1 FROM tickets WHERE session_id = ?", {sessionId})
                .value_or(1);
        ticket.createdAt = toDbTime(at);
        ticket.updatedAt = toDbTime(at);
        const std::int64_t ticketId = db.tickets().insert(ticket);
        if (customerId) {
            auto link = db::TicketCustomersCompanion::insert(ticketId);
            link.customerId = *customerId;
            db.ticketCustomers().insert(link);
        }
        const Money amount = Money::fromCents(sale.cents);
        db.ticketGiftCards().insert(db::TicketGiftCardsCompanion::insert(ticketId, sale.code, amount));

        ojson leg{{"method", sale.byCard ? "credit_card" : "cash"}, {"amount", amount.dollars()}};
        if (sale.byCard) {
            const std::string order = std::string("DEMO-") + sale.code;
            leg["card"] = ojson{{"merchantOrderNo", order},
                                {"transType", "sale"},
                                {"transNo", "TN" + std::to_string(ticketId)},
                                {"transStatus", "approved"},
                                {"authCode", "A" + std::to_string(100000 + ticketId)},
                                {"cardLast4", "4417"},
                                {"cardBrand", "Visa"},
                                {"responseCode", "00"},
                                {"chargedAmount", amount.dollars()}};
        } else {
            leg["tendered"] = amount.dollars();
        }
        return till.checkout(ticketId,
                             ojson{{"payments", ojson::array({leg})}, {"quotedTotal", amount.dollars()},
                                   {"checkoutStaffId", owner}});
    });
}

// The store's e-gift payment (core/utils/demo_egift.h): a haircut paid partly with the $100 e-gift card
// and the rest in cash, and later part of it refunded to the card, a return the cloud refused. The
// ticket then offers the cash pay-out and the gift card report shows e-gift figures. The deduction is
// the one the stand-in cloud's demonstration store holds: taken, answered and spent at the checkout.
struct DemoEgiftSale {
    std::int64_t sessionId = 0;
    std::optional<std::int64_t> customerId;
    std::int64_t owner = 0;
    QDateTime soldAt;
    QDateTime refundedAt;
    QDateTime now;
};

constexpr std::int64_t kDemoEgiftRefundCents = 1000;
// What the cloud answered the reversal of the refund.
constexpr const char* kDemoEgiftRefusal = "invalid_reversal";

// The stylist who cuts: the first member with that role, else the owner.
std::int64_t demoEgiftStylist(db::AppDatabase& db, std::int64_t owner) {
    return demoInteger(db, "SELECT s.id FROM staff s JOIN roles r ON r.id = s.role_id WHERE r.name = 'Stylist' "
                           "ORDER BY s.id LIMIT 1")
        .value_or(owner);
}

// The ticket's total as its checkout figures it, with no choice of the cashier's.
Money demoTicketTotal(db::AppDatabase& db, std::int64_t ticketId) {
    const pricing::CheckoutQuote quote = pricing::priceCheckout(
        pricingInputFrom(bucketsFromTicket(db, ticketId), db::readStoreSettings(db), CheckoutCashierChoices{},
                         alreadyCollected(db, ticketId), Money(), std::nullopt, false));
    return quote.total;
}

// The bell of the demonstration data about a failed e-gift return points at this ticket, under the key
// the ledger files that notice with, so the ledger's own notice finds it and adds no second bell.
void pointDemoEgiftBell(db::AppDatabase& db, std::int64_t ticketId, std::int64_t returnId) {
    db::AppNotificationsCompanion change;
    change.relatedId = ticketId;
    change.dedupKey = "return:" + std::to_string(returnId);
    db.appNotifications().update(change, db::Where("type = 'egift_attention' AND dedup_key GLOB 'demo:*'"));
}

void sellDemoEgiftTicket(db::AppDatabase& db, DemoTill& till, const DemoEgiftSale& sale) {
    if (db.egiftDeductions().countWhere(db::Where("operation_key = ?", {std::string(utils::kDemoEgiftDeductionKey)})) > 0)
        return;
    const auto haircut = db.services().selectOne(db::Where("name = 'Haircut' AND is_active = 1"), "ORDER BY id LIMIT 1");
    if (!haircut)
        return;
    // Made after the session's newest ticket, paid after the cut and refunded later, never after now.
    QDateTime at = sale.soldAt;
    if (const auto newest = db.tickets().selectOne(db::Where("session_id = ?", {sale.sessionId}),
                                                   "ORDER BY created_at DESC, id DESC LIMIT 1")) {
        const QDateTime next = newest->createdAt.toLocalTime().addSecs(60);
        if (next > at)
            at = next;
    }
    const auto notAfterNow = [&](const QDateTime& t) { return t > sale.now ? sale.now : t; };
    at = notAfterNow(at);
    const QDateTime paidAt = notAfterNow(at.addSecs(35 * 60));
    const QDateTime refundAt = notAfterNow(sale.refundedAt > paidAt.addSecs(60) ? sale.refundedAt : paidAt.addSecs(60));
    demoBooking(db, "the e-gift payment", [&] {
        till.moveTo(at);
        auto ticket = db::TicketsCompanion::insert(std::string("ready"));
        ticket.sessionId = sale.sessionId;
        ticket.orderNumber =
            demoInteger(db, "SELECT COALESCE(MAX(order_number), 0) + 1 FROM tickets WHERE session_id = ?",
                        {sale.sessionId})
                .value_or(1);
        ticket.createdAt = toDbTime(at);
        ticket.updatedAt = toDbTime(paidAt);
        const std::int64_t ticketId = db.tickets().insert(ticket);
        if (sale.customerId) {
            auto link = db::TicketCustomersCompanion::insert(ticketId);
            link.customerId = *sale.customerId;
            db.ticketCustomers().insert(link);
        }
        auto line = db::TicketServicesCompanion::insert(ticketId, haircut->id, haircut->name,
                                                        Money::fromDollarsChecked(haircut->price), "completed");
        line.customerId = sale.customerId;
        line.startedAt = toDbTime(at);
        line.completedAt = toDbTime(paidAt);
        const std::int64_t lineId = db.ticketServices().insert(line);
        db.staffAssignments().insert(db::StaffAssignmentsCompanion::insert(lineId, demoEgiftStylist(db, sale.owner), 1.0));

        // The cloud took the card's share before the checkout: its deduction, answered and no longer
        // holding the card number.
        const Money total = demoTicketTotal(db, ticketId);
        const Money byCard = Money::fromCents(utils::kDemoEgiftDeductionCents);
        if (total <= byCard)
            throw DemoSaleRefused("the haircut costs no more than the e-gift share");
        auto deduction = db::EgiftDeductionsCompanion::insert(
            ticketId, utils::kDemoEgiftDeductionKey, utils::kDemoEgiftCardMaskedRef, byCard.cents(),
            std::string("succeeded"), toDbTime(paidAt), toDbTime(paidAt));
        deduction.createdHere = true;
        deduction.attempts = 1;
        deduction.cloudOperationId = std::string(utils::kDemoEgiftOperationId);
        deduction.balanceAfterCents = utils::kDemoEgiftCardStartCents - byCard.cents();
        deduction.staffId = sale.owner;
        const std::int64_t deductionId = db.egiftDeductions().insert(deduction);

        const Money inCash = total - byCard;
        till.moveTo(paidAt);
        const HttpResponse paid = till.checkout(
            ticketId, ojson{{"payments", ojson::array({ojson{{"method", "egift_card"},
                                                             {"amount", byCard.dollars()},
                                                             {"egiftDeductionId", deductionId}},
                                                       ojson{{"method", "cash"},
                                                             {"amount", inCash.dollars()},
                                                             {"tendered", inCash.dollars()}}})},
                            {"quotedTotal", total.dollars()},
                            {"checkoutStaffId", sale.owner}});
        if (paid.status != 200)
            return paid;

        till.moveTo(refundAt);
        const HttpResponse refunded =
            till.refund(ticketId, ojson{{"kind", "amount"},
                                        {"amount", Money::fromCents(kDemoEgiftRefundCents).dollars()},
                                        {"reason", "Fringe cut shorter than asked"}});
        if (refunded.status != 200)
            return refunded;
        // The refund's return went to the cloud once and was refused for good.
        const auto giveBack = db.egiftReturns().selectOne(db::Where("deduction_id = ?", {deductionId}), "ORDER BY id");
        if (!giveBack)
            throw DemoSaleRefused("the refund queued no e-gift return");
        db::EgiftReturnsCompanion refused;
        refused.status = std::string("failed");
        refused.attempts = 1;
        refused.errorCode = std::string(kDemoEgiftRefusal);
        egift::updateEgiftReturn(db, *giveBack, refused, toDbTime(refundAt));
        pointDemoEgiftBell(db, ticketId, giveBack->id);
        return refunded;
    });
}

// A product line of a completed ticket of this month, before `before`, paid in cash alone and without a
// discount, that has had nothing taken back or exchanged and sold no stored value, whose product has a
// dearer (or cheaper) one on the shelf: the newest such ticket's first.
struct DemoExchangeLine {
    std::int64_t ticketId = 0;
    std::int64_t lineId = 0;
    std::int64_t productId = 0;
    double price = 0;
};

// The shelf's products an exchange may move: those the store need not watch (the few left of a
// product, as the menu shows them, stay as they are).
constexpr const char* kDemoWellStocked = "(track_inventory = 0 OR stock >= 10)";

// A product the customer may take instead of the line's: well stocked at a fixed price, dearer or
// cheaper. `than` is the price it is measured against, as SQL.
std::string demoSwapProductWhere(bool dearer, const std::string& than) {
    return std::string("is_active = 1 AND price_type = 'fixed' AND ") + kDemoWellStocked + " AND " +
           (dearer ? "price > " + than : "price < " + than + " AND price > 0");
}

std::optional<DemoExchangeLine> demoExchangeLine(db::AppDatabase& db, const QDateTime& monthStart,
                                                 const QDateTime& before, bool dearer) {
    const auto rows = db.select(
        std::string("SELECT p.ticket_id, p.id, p.product_id, p.price FROM ticket_products p JOIN tickets t ON "
                    "t.id = p.ticket_id ") +
            "WHERE t.status = 'completed' AND t.created_at >= ? AND t.created_at < ? AND p.quantity >= 1 "
            "AND COALESCE(t.discount_amount, 0) = 0 "
            "AND p.product_id IN (SELECT id FROM products WHERE " + kDemoWellStocked + ") "
            "AND EXISTS (SELECT 1 FROM products WHERE id <> p.product_id AND " + demoSwapProductWhere(dearer, "p.price") + ") "
            "AND NOT EXISTS (SELECT 1 FROM payments x WHERE x.ticket_id = t.id AND x.method <> 'cash') "
            "AND NOT EXISTS (SELECT 1 FROM refunds x WHERE x.order_id = t.id) "
            "AND NOT EXISTS (SELECT 1 FROM exchanges x WHERE x.order_id = t.id) "
            "AND NOT EXISTS (SELECT 1 FROM ticket_gift_cards x WHERE x.ticket_id = t.id) "
            "AND NOT EXISTS (SELECT 1 FROM ticket_vouchers x WHERE x.ticket_id = t.id) "
            "AND NOT EXISTS (SELECT 1 FROM ticket_packages x WHERE x.ticket_id = t.id) "
            "ORDER BY t.created_at DESC, t.id DESC, p.id LIMIT 1",
        {db::toSqlValue(toDbTime(monthStart)), db::toSqlValue(toDbTime(before))});
    if (rows.empty())
        return std::nullopt;
    DemoExchangeLine line;
    line.ticketId = std::get<std::int64_t>(rows[0][0]);
    line.lineId = std::get<std::int64_t>(rows[0][1]);
    line.productId = std::get<std::int64_t>(rows[0][2]);
    line.price = std::holds_alternative<double>(rows[0][3]) ? std::get<double>(rows[0][3])
                                                            : static_cast<double>(std::get<std::int64_t>(rows[0][3]));
    return line;
}

// The product on the shelf the customer takes instead: the cheapest dearer one when the exchange
// collects, the dearest cheaper one when it gives back.
std::optional<std::int64_t> demoExchangeProduct(db::AppDatabase& db, const DemoExchangeLine& line, bool dearer) {
    return demoInteger(db,
                       "SELECT id FROM products WHERE id <> ? AND " + demoSwapProductWhere(dearer, "?") +
                           (dearer ? " ORDER BY price ASC, id LIMIT 1" : " ORDER BY price DESC, id LIMIT 1"),
                       {line.productId, line.price});
}

void exchangeDemoProduct(db::AppDatabase& db, DemoTill& till, const QDateTime& monthStart, const QDateTime& at,
                         bool collects, const char* reason) {
    const auto line = demoExchangeLine(db, monthStart, at, collects);
    if (!line)
        return;
    const auto added = demoExchangeProduct(db, *line, collects);
    if (!added)
        return;
    demoBooking(db, collects ? "the exchange that collects" : "the exchange that gives back", [&] {
        till.moveTo(at);
        ojson body{{"returns", ojson::array({{{"sourceId", line->lineId}, {"quantity", 1}}})},
                   {"adds", ojson::array({{{"productId", *added}, {"quantity", 1}}})},
                   {"reason", reason}};
        if (collects)
            body["collectMethod"] = "cash";
        return till.exchange(line->ticketId, body);
    });
}

} // namespace

void seedDemoSalesIfMissing(db::AppDatabase& db, const QDateTime& nowIn) {
    const QDateTime now = nowIn.toLocalTime();
    const auto session = db.businessSessions().selectOne(db::Where("status = 'open'"), "ORDER BY id DESC LIMIT 1");
    const auto owner = demoInteger(db, "SELECT id FROM staff ORDER BY id LIMIT 1");
    if (!session || !owner)
        return;
    const QDateTime monthStart(QDate(now.date().year(), now.date().month(), 1), QTime(0, 0), Qt::LocalTime);
    const QDateTime opened = session->openedAt.toLocalTime();
    const QDateTime floor = opened > monthStart ? opened : monthStart;
    const auto minutesBefore = [&](int minutes) {
        const QDateTime at = now.addSecs(-60LL * minutes);
        return at < floor ? floor : at;
    };

    DemoTill till(db, *owner);
    const auto customers = db.select("SELECT id FROM customers ORDER BY id LIMIT 2");
    const auto customer = [&](std::size_t i) -> std::optional<std::int64_t> {
        if (i >= customers.size())
            return std::nullopt;
        return std::get<std::int64_t>(customers[i][0]);
    };
    const DemoGiftCardSale sales[] = {{kDemoCashGiftCardCode, 5000, false, 150}, {kDemoCardGiftCardCode, 8000, true, 120}};
    for (std::size_t i = 0; i < std::size(sales); ++i)
        sellDemoGiftCard(db, till, sales[i], session->id, customer(i), *owner, minutesBefore(sales[i].minutesAgo), now);

    DemoEgiftSale egiftSale;
    egiftSale.sessionId = session->id;
    egiftSale.customerId = demoInteger(db, "SELECT id FROM customers ORDER BY id LIMIT 1 OFFSET 2");
    egiftSale.owner = *owner;
    egiftSale.soldAt = minutesBefore(110);
    egiftSale.refundedAt = minutesBefore(30);
    egiftSale.now = now;
    sellDemoEgiftTicket(db, till, egiftSale);

    if (db.select("SELECT 1 FROM exchanges LIMIT 1").empty()) {
        exchangeDemoProduct(db, till, monthStart, minutesBefore(90), true, "Wanted the larger size");
        exchangeDemoProduct(db, till, monthStart, minutesBefore(45), false, "Swapped for a gentler formula");
    }
}

} // namespace glimmerpad::network
