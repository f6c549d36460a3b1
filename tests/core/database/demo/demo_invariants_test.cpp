// What holds over a whole demonstration store, after a first run and a run three days later: money that
// agrees to the cent, one open till, one card journal entry per card sale, resources booked once at a
// time, and every ticket readable through the shared ticket aggregate.

#include "core/database/demo/demo_seeds.h"
#include "core/models/extra_times.h"
#include "core/database/tables/appointment_guests_table.h"
#include "core/database/tables/appointment_resources_table.h"
#include "core/database/tables/appointment_services_table.h"
#include "core/database/tables/appointments_table.h"
#include "core/database/tables/business_sessions_table.h"
#include "core/database/tables/card_transactions_table.h"
#include "core/database/tables/cash_movements_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/egift_deductions_table.h"
#include "core/database/tables/exchange_lines_table.h"
#include "core/database/tables/exchanges_table.h"
#include "core/database/tables/gift_card_transactions_table.h"
#include "core/database/tables/gift_cards_table.h"
#include "core/database/tables/payments_table.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/refund_lines_table.h"
#include "core/database/tables/refunds_table.h"
#include "core/database/tables/services_table.h"
#include "core/database/tables/staff_assignments_table.h"
#include "core/database/tables/staff_table.h"
#include "core/database/tables/ticket_customers_table.h"
#include "core/database/tables/ticket_gift_cards_table.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/database/tables/time_clocks_table.h"
#include "core/models/ticket_with_details.h"
#include "core/utils/calendar_days.h"
#include "core/utils/cents_math.h"
#include "core/utils/money_format.h"

#include "demo_fixture.h"
#include "json_view_of.h"

#include <nlohmann/json.hpp>

#include <set>
#include <string>

using namespace glimmerpad::db;
using namespace glimmerpad::test;
using glimmerpad::utils::mulDivCents;
using Json = nlohmann::ordered_json;

namespace {

// The checks compare whole cents as integers, so equality is exact and no tolerance is needed.
std::int64_t cents(glimmerpad::Money amount) {
    return amount.cents();
}

// What the product exchanges of a ticket did: each books its difference apart, at its own instant, and
// puts the goods it added on the ticket as new lines.
struct TicketExchanges {
    std::set<std::int64_t> at; // the instants (stored seconds) of its exchanges
    // Signed: an exchange that collects adds to it and one that pays back lowers it, just as its
    // payments do.
    std::int64_t netCents = 0;
    // Price times quantity of the added goods. The ticket check takes it off the product lines to
    // get back to what was sold at first.
    std::int64_t addedLineCents = 0;
    std::int64_t spendCents = 0; // what they added to the customer's spend
    // Matches by time alone, to the stored second. It holds as long as no sale or refund payment
    // of the ticket shares its second with an exchange.
    bool paidByThem(const Payment& p) const { return at.count(p.paidAt.storedSeconds()) > 0; }
};

// Sums over all exchanges of the ticket; with none, the set is empty and each figure is zero, so
// callers need no special case.
TicketExchanges exchangesOf(AppDatabase& db, std::int64_t ticketId) {
    TicketExchanges out;
    for (const auto& x : db.exchanges().select(Where("order_id = ?", {ticketId}), "ORDER BY id")) {
        out.at.insert(x.createdAt.storedSeconds());
        out.netCents += cents(x.netAmount);
        // The difference in goods, which may be negative: 30.00 added for 20.00 returned counts as
        // 10.00 more spend. It is kept apart from the net amount, which is what the payments are
        // checked against.
        out.spendCents += cents(x.addedValue) - cents(x.returnedValue);
        // Returned goods are left out, since only added ones appear on the ticket as new lines.
        for (const auto& l : db.exchangeLines().select(Where("exchange_id = ? AND direction = 'add'", {x.id})))
            out.addedLineCents += cents(l.price) * l.quantity;
    }
    return out;
}

// What the ticket's refunds gave back.
std::int64_t refundedCents(AppDatabase& db, std::int64_t ticketId) {
    // Zero for a ticket without refunds. The amounts are stored as positive figures, so a caller
    // that wants the effect on the bill subtracts the result.
    std::int64_t total = 0;
    for (const auto& r : db.refunds().select(Where("order_id = ?", {ticketId})))
        total += cents(r.amount);
    return total;
}

// The face value of the gift cards a ticket sold.
std::int64_t giftCardsSoldCents(AppDatabase& db, std::int64_t ticketId) {
    // Zero when the ticket sold no gift card, which is why callers also use a result above zero as
    // the test for a gift card sale.
    std::int64_t face = 0;
    for (const auto& g : db.ticketGiftCards().select(Where("ticket_id = ?", {ticketId})))
        face += cents(g.amount);
    return face;
}

// Takes the rows by value so that they can be moved into their groups. Rows keep the order of the
// query within a group, so a list sorted by id stays sorted by id.
template <class Row> std::map<std::int64_t, std::vector<Row>> groupBy(std::vector<Row> rows, std::int64_t Row::*key) {
    std::map<std::int64_t, std::vector<Row>> out;
    for (auto& row : rows)
        out[row.*key].push_back(std::move(row));
    return out;
}

// Stored instants go out in local time, which is also how the tests compare dates and times of
// day.
Json isoTime(const DateTime& t) {
    return glimmerpad::models::formatIsoDateTime(t.toLocalTime()).toStdString();
}
// An absent value becomes an explicit null, so the member is still present in the object. It
// serves types that JSON can take directly; times go through the variant below, which formats them
// first.
template <class T> Json orNull(const std::optional<T>& v) {
    return v ? Json(*v) : Json(nullptr);
}
Json isoOrNull(const std::optional<DateTime>& t) {
    return t ? isoTime(*t) : Json(nullptr);
}

// One ticket in the wire form of the ticket routes, built from its rows the way the shared fixtures
// write tickets: the members the ticket aggregate reads, with their types and null rules.
Json ticketJson(AppDatabase& db, const Ticket& t) {
    // Members for which the function reads no row get a fixed value, such as null for the number
    // of the ticket merged into. A check that relies on one of those would test this builder and
    // not the store.
    Json o = Json::object();
    o["id"] = t.id;
    o["orderNumber"] = orNull(t.orderNumber);
    o["sessionId"] = orNull(t.sessionId);
    o["status"] = t.status;
    o["deviceId"] = t.deviceId;
    o["version"] = t.version;
    o["createdAt"] = isoTime(t.createdAt);
    o["updatedAt"] = isoTime(t.updatedAt);
    o["voidReason"] = orNull(t.voidReason);
    o["mergedIntoTicketId"] = orNull(t.mergedIntoTicketId);
    o["mergedIntoOrderNumber"] = nullptr;
    o["subtotal"] = t.subtotal;
    o["tax"] = t.tax;
    o["surcharge"] = t.surcharge;
    o["cashDiscount"] = t.cashDiscount;
    o["tip"] = t.tip;
    o["total"] = t.total;
    o["discountAmount"] = orNull(t.discountAmount);
    o["discountSource"] = orNull(t.discountSource);
    o["pointsEarned"] = orNull(t.pointsEarned);
    o["pointsRedeemed"] = orNull(t.pointsRedeemed);
    o["pointsValue"] = orNull(t.pointsValue);
    o["productsSubtotal"] = orNull(t.productsSubtotal);
    o["giftCardSubtotal"] = orNull(t.giftCardSubtotal);
    o["packageSubtotal"] = orNull(t.packageSubtotal);
    o["packageTax"] = orNull(t.packageTax);
    o["notes"] = orNull(t.notes);

    o["customers"] = Json::array();
    for (const auto& link : db.ticketCustomers().select(Where("ticket_id = ?", {t.id}), "ORDER BY id")) {
        // A link without a customer looks up id 0. When no customer is found the link is skipped,
        // so the customer count checked by the aggregate test drops and shows it.
        const auto c = db.customers().selectOne(Where("id = ?", {link.customerId.value_or(0)}));
        if (!c)
            continue;
        // The column holds JSON text, parsed here so that the tags go out as an array and not as a
        // string. Malformed text throws, which the aggregate test reports because it builds the
        // ticket inside its no-throw check.
        Json tags = Json::array();
        if (c->tags)
            tags = Json::parse(*c->tags);
        o["customers"].push_back({{"id", c->id},
                                  {"name", c->name},
                                  {"phone", orNull(c->phone)},
                                  {"email", orNull(c->email)},
                                  {"tags", tags},
                                  {"tier", nullptr},
                                  {"storeCredit", c->storeCredit},
                                  {"allergyNotes", Json::array()},
                                  {"isBlacklisted", false},
                                  {"alertNotes", nullptr},
                                  {"alertCount", 0}});
    }
    o["services"] = Json::array();
    for (const auto& line : db.ticketServices().select(Where("ticket_id = ?", {t.id}), "ORDER BY id")) {
        Json assignments = Json::array();
        for (const auto& a : db.staffAssignments().select(Where("ticket_service_id = ?", {line.id}), "ORDER BY id")) {
            // An unknown staff id gives an empty name instead of stopping here; the aggregate test
            // rejects empty names, so a dangling assignment still fails.
            const auto member = db.staff().selectOne(Where("id = ?", {a.staffId}));
            assignments.push_back({{"staffId", a.staffId},
                                   {"staffName", member ? member->name : ""},
                                   {"ratio", a.ratio},
                                   {"commissionType", "percent"},
                                   {"commissionRate", a.commissionRate.value_or(0.0)},
                                   {"commissionFlat", 0.0}});
        }
        // The customer of the line, who may differ from the customer of the ticket when a party
        // shares one bill. A line without one gets a null.
        const auto c = db.customers().selectOne(Where("id = ?", {line.customerId.value_or(0)}));
        o["services"].push_back({{"id", line.id},
                                 {"serviceId", line.serviceId},
                                 {"serviceName", line.serviceName},
                                 {"price", line.price},
                                 {"preRedeemPrice", orNull(line.preRedeemPrice)},
                                 {"packageName", nullptr},
                                 {"priceType", "fixed"},
                                 {"customerPackageId", orNull(line.customerPackageId)},
                                 {"voucherId", orNull(line.voucherId)},
                                 {"voucherCode", nullptr},
                                 {"voucherName", nullptr},
                                 {"voucherRedemptionValue", nullptr},
                                 {"status", line.status},
                                 {"startedAt", isoOrNull(line.startedAt)},
                                 {"completedAt", isoOrNull(line.completedAt)},
                                 {"extraTimesJson", nullptr},
                                 {"extrasStartAt", nullptr},
                                 {"resourceId", orNull(line.resourceId)},
                                 {"resourceName", orNull(line.resourceName)},
                                 {"tax", orNull(line.tax)},
                                 {"startOffsetMin", orNull(line.startOffsetMin)},
                                 {"durationOverrideMin", orNull(line.durationOverrideMin)},
                                 {"addOnOfLineId", orNull(line.addOnOfLineId)},
                                 {"customer", c ? Json{{"id", c->id}, {"name", c->name}} : Json(nullptr)},
                                 {"assignments", assignments}});
    }
    // Includes the payments of exchanges and the negative ones of refunds. A reader that wants the
    // sale alone has to separate them, as the aggregate test does.
    o["payments"] = Json::array();
    for (const auto& p : db.payments().select(Where("ticket_id = ?", {t.id}), "ORDER BY id"))
        o["payments"].push_back({{"id", p.id},
                                 {"method", p.method},
                                 {"amount", p.amount},
                                 {"paidAt", isoTime(p.paidAt)},
                                 {"tenderedAmount", orNull(p.tenderedAmount)},
                                 {"adjustment", p.adjustment}});
    // Stays an empty array whatever the store holds, as do the packages and vouchers below; no
    // test here reads these three lists back.
    o["egift"] = Json::array();
    o["products"] = Json::array();
    for (const auto& p : db.ticketProducts().select(Where("ticket_id = ?", {t.id}), "ORDER BY id"))
        o["products"].push_back({{"id", p.id},
                                 {"productId", p.productId},
                                 {"name", p.productName},
                                 {"price", p.price},
                                 {"quantity", p.quantity},
                                 {"tax", orNull(p.tax)},
                                 {"sellerStaffId", nullptr},
                                 {"sellerName", nullptr},
                                 {"commissionType", "percent"},
                                 {"commissionRate", 0.0},
                                 {"commissionFlat", 0.0}});
    o["giftCards"] = Json::array();
    for (const auto& g : db.ticketGiftCards().select(Where("ticket_id = ?", {t.id}), "ORDER BY id"))
        o["giftCards"].push_back(
            {{"id", g.id}, {"code", g.code}, {"amount", g.amount}, {"type", "issue"}, {"promoBonus", 0.0}});
    o["packages"] = Json::array();
    o["vouchers"] = Json::array();
    o["refunds"] = Json::array();
    // Starts at zero and is summed as money, not as floating point, so the refunded total equals
    // the sum of the refunds written in the list.
    glimmerpad::Money refunded;
    for (const auto& r : db.refunds().select(Where("order_id = ?", {t.id}), "ORDER BY id")) {
        Json lines = Json::array();
        for (const auto& l : db.refundLines().select(Where("refund_id = ?", {r.id}), "ORDER BY id"))
            lines.push_back({{"id", l.id},
                             {"sourceType", l.sourceType},
                             {"sourceId", l.sourceId},
                             {"name", l.name},
                             {"quantity", l.quantity},
                             {"amount", l.amount}});
        o["refunds"].push_back({{"id", r.id},
                                {"kind", r.kind},
                                {"target", r.target},
                                {"method", r.method},
                                {"amount", r.amount},
                                {"reason", orNull(r.reason)},
                                {"createdAt", isoTime(r.createdAt)},
                                {"lines", lines}});
        refunded += r.amount;
    }
    o["refundedTotal"] = refunded;
    // Exchanges are not written out, and their net is fixed at zero. The aggregate test therefore
    // reads them from their table when it has to explain payments above the ticket's total.
    o["exchanges"] = Json::array();
    o["exchangedNet"] = 0.0;
    return o;
}

// The tests share one store that is seeded once for the suite, so a test must only read it: a row
// changed by one would change what the others see, depending on their order.
class DemoInvariants : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        store_ = new DemoStore;
        store_->seed();
        // The second run tops up the same store three days on, with another random seed. It has to
        // follow the first, because several checks tell the day of the first run from the day of
        // the second.
        store_->seed(glimmerpad::utils::addCalendarDays(kDemoNow, 3), 11);
    }
    static void TearDownTestSuite() {
        // Clearing the pointer keeps it from dangling between two runs of the suite in one
        // process; the set-up then makes a new store.
        delete store_;
        store_ = nullptr;
    }
    AppDatabase& db() { return store_->db(); }
    // The "now" of all checks, 15 March 2025 at 14:20 local time. It must stay equal to the time
    // of the second seeding, or open sessions, unsettled cards and refund dates would be judged
    // against the wrong day.
    static QDateTime laterNow() { return glimmerpad::utils::addCalendarDays(kDemoNow, 3); }

    static DemoStore* store_;
};

DemoStore* DemoInvariants::store_ = nullptr;

} // namespace

// Sorts each ticket into one of four cases, gift cards alone, voided, open or completed, and
// recomputes its figures from its rows. The first three end with a continue, so what follows them
// holds for completed tickets only.
TEST_F(DemoInvariants, TicketFiguresAndPaymentsAgreeToTheCent) {
    const auto tickets = db().tickets().selectAll("ORDER BY id");
    // The groups are not const because they are read with the index operator, which yields an
    // empty list for a ticket that has no such rows.
    auto payments = groupBy(db().payments().selectAll("ORDER BY id"), &Payment::ticketId);
    auto lines = groupBy(db().ticketServices().selectAll("ORDER BY id"), &TicketService::ticketId);
    auto products = groupBy(db().ticketProducts().selectAll("ORDER BY id"), &TicketProduct::ticketId);
    auto refunds = groupBy(db().refunds().selectAll("ORDER BY id"), &Refund::orderId);
    // A floor on the number of tickets, so that the loop cannot pass by having little or nothing
    // to check.
    ASSERT_GT(tickets.size(), 150u);
    int surcharged = 0;
    for (const auto& t : tickets) {
        SCOPED_TRACE("ticket " + std::to_string(t.id));
        // Gift cards sold at the desk alone: their face value is the bill, untaxed, paid by one tender.
        if (lines[t.id].empty() && products[t.id].empty()) {
            // A ticket with neither services nor products has to have sold gift cards; a ticket
            // with no content at all fails on the zero face value.
            const std::int64_t face = giftCardsSoldCents(db(), t.id);
            EXPECT_GT(face, 0);
            EXPECT_EQ(t.status, "completed");
            EXPECT_EQ(cents(t.tax), 0);
            EXPECT_EQ(cents(t.total), face);
            // Has to be an assertion that ends the test, because the next lines take the front of
            // the list, which an empty list does not have.
            ASSERT_EQ(payments[t.id].size(), 1u);
            EXPECT_EQ(cents(payments[t.id].front().amount), face);
            EXPECT_EQ(payments[t.id].front().sessionId, t.sessionId);
            continue;
        }
        // Products are sold beside services in this store: a ticket with product lines alone stops
        // the test here.
        ASSERT_FALSE(lines[t.id].empty());
        const TicketExchanges exchanged = exchangesOf(db(), t.id);
        std::int64_t servicesCents = 0;
        for (const auto& l : lines[t.id])
            servicesCents += cents(l.price);
        std::int64_t productsCents = 0;
        for (const auto& p : products[t.id])
            productsCents += cents(p.price) * p.quantity;
        // The ticket's own product figure stays at what was sold, while an exchange appends its
        // goods as lines. With 30.00 sold and 45.00 added later, the lines make 75.00, and taking
        // off 45.00 gives the 30.00 to compare.
        productsCents -= exchanged.addedLineCents;
        // Certificates and packages sold on the ticket: their prices and tax, taxed at the store's rate.
        const std::int64_t prepaid = cents(t.packageSubtotal.value_or(glimmerpad::Money())) +
                                     cents(t.packageTax.value_or(glimmerpad::Money()));
        // Eight percent, so packages of 150.00 carry 12.00 of tax and add 162.00 to the bill. A
        // ticket without packages passes as zero against zero.
        EXPECT_EQ(cents(t.packageTax.value_or(glimmerpad::Money())),
                  mulDivCents(cents(t.packageSubtotal.value_or(glimmerpad::Money())), 8, 100));
        // A voided ticket is held to its service lines at full price, with tax on them. Its total
        // has to stay consistent even though nothing was paid.
        if (t.status == "voided") {
            EXPECT_TRUE(payments[t.id].empty()) << "a voided ticket took no money";
            EXPECT_EQ(cents(t.subtotal), servicesCents);
            EXPECT_EQ(cents(t.tax), mulDivCents(cents(t.subtotal), 8, 100));
            EXPECT_EQ(cents(t.total), cents(t.subtotal) + cents(t.tax) + prepaid) << "a cash discount is shown, not taken off";
            continue;
        }
        // An open ticket's tax is taken as stored and only the sum is checked, unlike the voided
        // case, where the tax is recomputed too.
        if (t.status == "ready" || t.status == "in_service" || t.status == "waiting") {
            EXPECT_TRUE(payments[t.id].empty()) << "an open ticket took no money yet";
            EXPECT_EQ(cents(t.subtotal), servicesCents);
            EXPECT_EQ(cents(t.total), cents(t.subtotal) + cents(t.tax) + prepaid);
            continue;
        }
        // Any status not handled above ends the test here, so a new status in the seed needs a
        // case of its own.
        ASSERT_EQ(t.status, "completed");
        // The amount before tax, after the discount, of services and products together. Packages
        // stay out because they carry their own tax in the prepaid amount.
        const std::int64_t net = cents(t.subtotal) + cents(t.productsSubtotal.value_or(glimmerpad::Money()));
        EXPECT_EQ(cents(t.productsSubtotal.value_or(glimmerpad::Money())), productsCents);
        // Lines of 100.00 with a discount of 10.00 have to leave a net of 90.00; the tax is then
        // 7.20, worked out on the 90.00 and not on the 100.00.
        EXPECT_EQ(net + cents(t.discountAmount.value_or(glimmerpad::Money())), servicesCents + productsCents)
            << "the discount is what separates the lines from the net";
        EXPECT_EQ(t.discountAmount.has_value(), t.discountSource.has_value());
        EXPECT_EQ(cents(t.tax), mulDivCents(net, 8, 100));
        // The surcharge is left out on purpose, since it is recorded beside the total. With a net
        // of 90.00, tax of 7.20 and a tip of 15.00 the total is 112.20, whether or not there is a
        // surcharge.
        EXPECT_EQ(cents(t.total), net + cents(t.tax) + cents(t.tip) + prepaid);
        if (t.surcharge.isPositive()) {
            ++surcharged;
            // Five percent of the lines before the discount: lines of 100.00 give 5.00 even when
            // the discount brings the net down to 90.00.
            EXPECT_EQ(cents(t.surcharge), mulDivCents(servicesCents + productsCents, 5, 100));
        }

        // The sale's payments make the total, one per tender (a package sold with the services was paid
        // partly by card); the surcharge rides beside them. Refund payments give back the refunded line
        // and its share of the surcharge, as the refund records.
        std::int64_t paid = 0;
        // Stays negative or zero, as refund payments are stored with a minus sign; it is negated
        // when compared with the refunds.
        std::int64_t refundedPaid = 0;
        std::int64_t exchangePaid = 0;
        int sales = 0;
        int giftCardLegs = 0; // gift cards spent on the bill, one payment each
        std::set<std::string> tenders;
        for (const auto& p : payments[t.id]) {
            // Has to be asked before the sign of the amount. An exchange may collect or pay back,
            // so its payment would otherwise pass for a sale or for a refund and upset both sums.
            if (exchanged.paidByThem(p)) {
                exchangePaid += cents(p.amount);
                continue;
            }
            if (p.amount.isPositive()) {
                ++sales;
                // Gift cards are counted apart because several cards may pay one bill under the
                // same method, which the rule of one payment per tender would reject.
                if (p.method == "gift_card")
                    ++giftCardLegs;
                else
                    tenders.insert(p.method);
                paid += cents(p.amount);
                // Each sale payment has to record the whole surcharge of the ticket in its
                // adjustment, not a part of it; without a surcharge both are zero.
                EXPECT_EQ(cents(p.adjustment), cents(t.surcharge));
                EXPECT_EQ(p.sessionId, t.sessionId);
            } else {
                // Amount and adjustment are both part of what went back: -54.00 and -2.50 make
                // -56.50, which answers a refund of 56.50.
                refundedPaid += cents(p.amount) + cents(p.adjustment);
            }
        }
        EXPECT_GE(sales, 1);
        // The set drops repeated methods while the counter does not, so two cash payments on one
        // sale give one tender against two sales and fail.
        EXPECT_EQ(tenders.size(), static_cast<std::size_t>(sales - giftCardLegs)) << "one sale payment per tender";
        if (tenders.size() > 1) {
            EXPECT_TRUE(t.packageSubtotal.has_value() || tenders.count("egift_card"))
                << "only the package sale and the e-gift payment were paid by two tenders";
        }
        // Packages, tax and tip are in the total and so have to be covered by these payments; the
        // surcharge is in neither figure.
        EXPECT_EQ(paid, cents(t.total));
        EXPECT_EQ(exchangePaid, exchanged.netCents) << "an exchange's payments are its difference";
        // A running sum for this ticket. Inside this block it hides the helper function of the
        // same name.
        std::int64_t refundedCents = 0;
        for (const auto& r : refunds[t.id]) {
            // Added before the cases below, since the one for certificates leaves the loop early
            // and its refund still has to be in the final comparison.
            refundedCents += cents(r.amount);
            const auto refundLines = db().refundLines().select(Where("refund_id = ?", {r.id}));
            if (r.kind == "voucher") {
                // A certificate paid back whole: its price and tax, with no line.
                EXPECT_TRUE(refundLines.empty());
                // Only a full refund of the prepaid part fits this kind. It is paid in the
                // ticket's own session, so the session checks further down are skipped for it.
                EXPECT_EQ(cents(r.amount), prepaid);
                EXPECT_EQ(r.sessionId, t.sessionId);
                continue;
            }
            if (r.kind == "amount") {
                // Part of the bill given back (the e-gift payment's refund): no line.
                EXPECT_TRUE(refundLines.empty());
                EXPECT_GT(cents(r.amount), 0);
                EXPECT_LE(cents(r.amount), cents(t.total)) << "a refund never exceeds the ticket";
            } else {
                // Stops the test unless there is exactly one line, as the next checks read the
                // first element.
                ASSERT_EQ(refundLines.size(), 1u);
                EXPECT_LE(cents(refundLines[0].amount), cents(t.total)) << "a refund never exceeds the ticket";
                EXPECT_GT(cents(refundLines[0].amount), 0);
            }
            EXPECT_LE(r.createdAt.toLocalTime(), laterNow()) << "a refund is never dated after now";
            // Paid in a session that was open when it was made: that day's, or the ticket's own.
            ASSERT_TRUE(r.sessionId);
            const auto session = db().businessSessions().selectOne(Where("id = ?", {*r.sessionId}));
            ASSERT_TRUE(session);
            EXPECT_LE(session->openedAt, r.createdAt);
            // A session without a closing time is still open, so only its opening bounds the
            // refund. For a closed one the refund has to lie between opening and closing, both
            // ends included.
            if (session->closedAt) {
                EXPECT_LE(r.createdAt, *session->closedAt);
            }
        }
        // Compares two independent records of the same money, the negative payments and the refund
        // rows. Without refunds both are zero.
        EXPECT_EQ(-refundedPaid, refundedCents);
    }
    // Shows that the surcharge branch was really taken; the line after it does the same for
    // refunds.
    EXPECT_GT(surcharged, 0);
    EXPECT_GT(db().refunds().countWhere(Where::all()), 0);
}

// Recomputes the totals kept on each customer from the completed tickets linked to them. As the
// aggregate test requires one customer per ticket, no ticket counts for two people.
TEST_F(DemoInvariants, CustomersVisitTotalsMatchTheirTickets) {
    for (const auto& c : db().customers().selectAll("ORDER BY id")) {
        SCOPED_TRACE(c.name);
        const auto tickets = db().tickets().select(Where(
            "status = 'completed' AND id IN (SELECT ticket_id FROM ticket_customers WHERE customer_id = ?)", {c.id}));
        // Two rules feed this sum. A ticket with an e-gift deduction counts its net less the
        // refund's share; any other counts its total, tax and tip included, and is not lowered by
        // a refund.
        std::int64_t spend = 0;
        // Stays empty for a customer with no completed ticket, which then has to match an empty
        // last visit on the customer.
        std::optional<DateTime> last;
        for (const auto& t : tickets) {
            // The e-gift sale went through the checkout and its refund, which count the spend before tax
            // and take back the refund's share of it.
            if (db().egiftDeductions().countWhere(Where("ticket_id = ?", {t.id})) > 0) {
                const std::int64_t net = cents(t.subtotal);
                // The refund includes tax, so only its pre-tax part comes off. With a net of
                // 100.00, a total of 108.00 and 54.00 refunded, 54.00 * 100 / 108 is 50.00, and
                // 50.00 of spend is left.
                spend += net - mulDivCents(refundedCents(db(), t.id), net, cents(t.total));
                last = last ? std::max(*last, t.createdAt) : t.createdAt;
                continue;
            }
            // Stored value sold is no spend; an exchange adds what its goods changed.
            spend += cents(t.total) - giftCardsSoldCents(db(), t.id) + exchangesOf(db(), t.id).spendCents;
            last = last ? std::max(*last, t.createdAt) : t.createdAt;
        }
        EXPECT_EQ(c.visitCount, static_cast<std::int64_t>(tickets.size()));
        EXPECT_EQ(cents(c.totalSpend), spend);
        EXPECT_EQ(c.lastVisitAt, last);
    }
}

// Separates the single open session, which has no figures to check yet, from the closed ones,
// whose stored figures are recomputed from the payments and tickets that name the session.
TEST_F(DemoInvariants, TheTillHasOneOpenSessionAndFiguresOfItsCash) {
    const auto sessions = db().businessSessions().selectAll("ORDER BY id");
    int open = 0;
    std::set<std::string> days;
    for (const auto& s : sessions) {
        SCOPED_TRACE(s.businessDate);
        // The insert reports false when the date is already in the set, so a second session for a
        // day fails even if both are closed.
        EXPECT_TRUE(days.insert(s.businessDate).second) << "one session a day";
        if (s.status == "open") {
            ++open;
            EXPECT_EQ(s.businessDate, demoBusinessDate(laterNow()).toStdString());
            continue;
        }
        // Guards the dereferences that follow: a closed session has to have all four figures.
        ASSERT_TRUE(s.expectedCash && s.countedCash && s.cashVariance && s.startingFloat);
        // Counted less expected, so a shortage is negative: 412.00 counted against 415.00 expected
        // is -3.00. The checks allow whole dollars up to five either way, and the remainder test
        // holds for negative amounts too.
        const std::int64_t variance = cents(*s.cashVariance);
        EXPECT_EQ(variance, cents(*s.countedCash) - cents(*s.expectedCash));
        EXPECT_EQ(variance % 100, 0) << "whole dollars";
        EXPECT_LE(std::abs(variance), 500);
        // The session closed three days late also counted the refunds of its day paid before the close.
        if (s.businessDate == demoBusinessDate(kDemoNow).toStdString())
            continue;
        // Only money taken in is summed, and the result is added to the float: a float of 200.00
        // and cash sales of 150.00 have to give 350.00 expected.
        std::int64_t cash = 0;
        for (const auto& p : db().payments().select(Where("session_id = ? AND method = 'cash' AND amount > 0", {s.id})))
            cash += cents(p.amount);
        EXPECT_EQ(cents(*s.expectedCash), cents(*s.startingFloat) + cash);
        const auto tickets = db().tickets().select(Where("session_id = ? AND status = 'completed'", {s.id}));
        // Gross sales are the totals of completed tickets however they were paid, so cards count
        // here although they are not in the cash figure.
        std::int64_t sales = 0;
        for (const auto& t : tickets)
            sales += cents(t.total);
        EXPECT_EQ(*s.ticketCount, static_cast<std::int64_t>(tickets.size()));
        EXPECT_EQ(cents(*s.grossSales), sales);
        EXPECT_GE(db().cashMovements().countWhere(Where("session_id = ?", {s.id})), 2);
    }
    // Counted over all days, so neither a session left open from the first run nor a missing one
    // for today gets through.
    EXPECT_EQ(open, 1);
    EXPECT_EQ(db().tickets().countWhere(Where("status = 'completed' AND session_id IS NULL")), 0)
        << "every sale belongs to the session of its day";
}

// Works from both sides: entries are grouped by payment, each payment then looks for its group,
// and the last comparison catches entries that belong to no payment.
TEST_F(DemoInvariants, EveryCardSaleHasOneJournalEntry) {
    std::map<std::int64_t, std::vector<CardTransaction>> byPayment;
    for (auto& entry : db().cardTransactions().selectAll("ORDER BY id")) {
        // An entry without a payment could not be grouped, and the next line would dereference an
        // empty value.
        ASSERT_TRUE(entry.paymentId.has_value());
        byPayment[*entry.paymentId].push_back(entry);
    }
    int cardSales = 0;
    for (const auto& p : db().payments().selectAll("ORDER BY id")) {
        const auto found = byPayment.find(p.id);
        // Refunds to a card have a negative amount and, like payments by other methods, must have
        // no entry here.
        if (p.method != "credit_card" || !p.amount.isPositive()) {
            EXPECT_TRUE(found == byPayment.end()) << "payment " << p.id << " is no card sale";
            continue;
        }
        ++cardSales;
        ASSERT_TRUE(found != byPayment.end()) << "card payment " << p.id;
        // Exactly one, so neither a doubled entry nor an empty group reaches the comparisons
        // below.
        ASSERT_EQ(found->second.size(), 1u);
        const auto& entry = found->second.front();
        // A card sale the checkout booked carries the terminal's order number; the seed's name their payment.
        if (giftCardsSoldCents(db(), p.ticketId) > 0)
            EXPECT_TRUE(entry.merchantOrderNo.starts_with("DEMO-GC-")) << entry.merchantOrderNo;
        else
            EXPECT_EQ(entry.merchantOrderNo, "DEMO-CARD-" + std::to_string(p.id));
        // The entry carries the payment's amount without its adjustment, so a surcharge does not
        // show in this figure.
        EXPECT_EQ(cents(entry.amount), cents(p.amount));
        EXPECT_EQ(entry.ticketId, p.ticketId);
        EXPECT_EQ(entry.createdAt, p.paidAt);
        EXPECT_EQ(entry.transType, "sale");
        EXPECT_EQ(entry.transStatus, "approved");
        // Every earlier day was settled in that evening's batch; today's sales wait for tonight's.
        const QDateTime paid = entry.createdAt.toLocalTime();
        // Compares local dates, not instants. A sale paid on 12 March 2025 has to be settled under
        // batch B20250312210000, while one from 15 March, the day of the second run, is still
        // unsettled and has no batch.
        if (paid.date() < laterNow().date()) {
            EXPECT_TRUE(entry.settled);
            EXPECT_EQ(entry.batchNo, "B" + paid.date().toString(QStringLiteral("yyyyMMdd")).toStdString() + "210000");
        } else {
            EXPECT_FALSE(entry.settled);
            EXPECT_FALSE(entry.batchNo.has_value());
        }
    }
    EXPECT_GT(cardSales, 0);
    // An entry that names a payment which does not exist is never visited by the loop above; it
    // shows here as one group too many.
    EXPECT_EQ(byPayment.size(), static_cast<std::size_t>(cardSales));
}

// Checks two things: the stored end of each appointment against the length worked out from its
// lines, and that the bookings of one resource do not overlap.
TEST_F(DemoInvariants, AppointmentsKeepTheirLengthAndNeverShareAResource) {
    for (const auto& a : db().appointments().selectAll("ORDER BY id")) {
        const auto lines =
            db().appointmentServices().select(Where("appointment_id = ?", {a.id}), "ORDER BY sort_order");
        ASSERT_TRUE(lines.size() >= 1 && lines.size() <= 3) << a.id;
        // Each guest's lines run one after the other unless a line starts at its own offset; the
        // guests of a party side by side; processing time counts.
        std::map<std::int64_t, std::int64_t> guestEnd;
        std::int64_t minutes = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].sortOrder, static_cast<std::int64_t>(i));
            const auto service = db().services().selectOne(Where("id = ?", {lines[i].serviceId}));
            // The end of a guest's previous line, or 0 for the first one, since the map creates
            // missing entries as zero. A line with its own offset ignores both and starts at that
            // minute.
            const std::int64_t start = lines[i].startOffsetMin ? *lines[i].startOffsetMin : guestEnd[lines[i].guestIndex];
            guestEnd[lines[i].guestIndex] =
                start + glimmerpad::models::computeApptBlock(service->durationMinutes, service->extraTimesJson).totalBlockMin();
            // The visit lasts until the latest guest is done: lines of 60 and 30 minutes for one
            // guest and 75 for another make 90. The maximum is taken per line, since a line with
            // its own offset may end before an earlier one.
            minutes = std::max(minutes, guestEnd[lines[i].guestIndex]);
        }
        ASSERT_TRUE(a.endAt.has_value());
        // Both sides are in seconds, so 90 minutes have to be 5400 seconds between start and end.
        EXPECT_EQ(a.endAt->storedSeconds() - a.scheduledAt.storedSeconds(), minutes * 60) << a.id;
    }
    const auto held = db().appointmentResources().selectAll("ORDER BY resource_id, start_at");
    EXPECT_GT(held.size(), 10u);
    // Sorted by resource and start, bookings need comparing with their neighbour only: if each
    // starts at or after the end of the one before, no two overlap. Ending at 11:00 and starting
    // at 11:00 is allowed.
    for (std::size_t i = 1; i < held.size(); ++i) {
        if (held[i].resourceId == held[i - 1].resourceId) {
            EXPECT_GE(held[i].startAt, held[i - 1].endAt)
                << "appointments " << held[i - 1].appointmentId << " and " << held[i].appointmentId
                << " share resource " << held[i].resourceId;
        }
    }
    // The inner query finds appointments with more than one booking of a resource, so a count of
    // zero rules them out.
    EXPECT_EQ(db().appointmentResources().countWhere(
                  Where("appointment_id IN (SELECT appointment_id FROM appointment_resources GROUP BY appointment_id "
                        "HAVING COUNT(*) > 1)")),
              0)
        << "an appointment holds at most one resource";
}

// A visit the desk has seen has the ticket it works on: a checked-in customer's ticket waits to be
// paid, a completed visit's ticket was paid, and each line is for the guest who had the service.
TEST_F(DemoInvariants, EveryVisitOfTheBookHasItsTicket) {
    const auto visits = db().appointments().select(Where("status IN ('checked_in', 'completed')"), "ORDER BY id");
    int checkedIn = 0;
    for (const auto& a : visits) {
        SCOPED_TRACE("appointment " + std::to_string(a.id) + " " + a.status);
        // Voided and merged tickets are left out, so a visit may have those beside the one ticket
        // it must have.
        const auto tickets =
            db().tickets().select(Where("appointment_id = ? AND status NOT IN ('voided', 'merged')", {a.id}), "ORDER BY id");
        ASSERT_EQ(tickets.size(), 1u);
        const auto& t = tickets.front();
        if (a.status == "checked_in") {
            ++checkedIn;
            EXPECT_TRUE(t.status == "waiting" || t.status == "in_service") << t.status;
            EXPECT_TRUE(t.orderNumber.has_value());
            EXPECT_TRUE(a.checkedInAt.has_value());
        } else {
            // A ready ticket is accepted as well: the services are done, but, as the first test
            // requires, no payment has been booked on it.
            EXPECT_TRUE(t.status == "completed" || t.status == "ready") << t.status;
        }
        const auto customers = db().ticketCustomers().select(Where("ticket_id = ?", {t.id}));
        ASSERT_EQ(customers.size(), 1u);
        EXPECT_EQ(customers.front().customerId, a.customerId);

        // Guest 0 is the customer who holds the appointment; the other guests come from their own
        // table, without those who were removed. A line for an index found in neither gets
        // customer 0 and fails the comparison below.
        std::map<std::int64_t, std::int64_t> guestCustomer{{0, a.customerId}};
        for (const auto& g : db().appointmentGuests().select(Where("appointment_id = ? AND removed_at IS NULL", {a.id})))
            guestCustomer[g.guestIndex] = g.customerId;
        const auto booked = db().appointmentServices().select(Where("appointment_id = ?", {a.id}), "ORDER BY sort_order, id");
        // Lines are paired with the booking by position. This works only while the ticket lines
        // are written in the order of the booked services, since one list is sorted by id and the
        // other by sort order.
        const auto lines = db().ticketServices().select(Where("ticket_id = ?", {t.id}), "ORDER BY id");
        ASSERT_EQ(lines.size(), booked.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].serviceId, booked[i].serviceId);
            EXPECT_EQ(lines[i].customerId, guestCustomer[booked[i].guestIndex]);
            const auto staff = db().staffAssignments().select(Where("ticket_service_id = ?", {lines[i].id}));
            // Booked lines have a single member of staff, so the ticket line must have one
            // assignment, and the front element exists for the next check.
            ASSERT_EQ(staff.size(), 1u);
            EXPECT_EQ(staff.front().staffId, booked[i].staffId);
        }
    }
    // Without a checked-in visit the first branch would go untested.
    EXPECT_GE(checkedIn, 1);
}

// Replays each card's ledger in id order and holds every stored balance to the running sum, so an
// entry out of order shows as well as a wrong amount.
TEST_F(DemoInvariants, GiftCardBalancesFollowTheirLedger) {
    const auto cards = db().giftCards().selectAll("ORDER BY id");
    // Three to five cards of the stored-value seed, and the two the desk sold on tickets.
    ASSERT_TRUE(cards.size() >= 5 && cards.size() <= 7);
    for (const auto& card : cards) {
        SCOPED_TRACE(card.code);
        const auto ledger = db().giftCardTransactions().select(Where("gift_card_id = ?", {card.id}), "ORDER BY id");
        ASSERT_FALSE(ledger.empty());
        // The card has to start with its issue, as the running sum begins at zero and a redemption
        // first would take it below.
        EXPECT_EQ(ledger.front().type, "issue");
        std::int64_t running = 0;
        for (const auto& row : ledger) {
            // Amounts are signed: an issue of 50.00 and a redemption of -20.00 have to leave 30.00
            // in the balance of the second row.
            running += cents(row.amount);
            EXPECT_EQ(cents(row.balanceAfter), running) << row.type;
            EXPECT_GE(running, 0);
            // A redemption that names no ticket skips this block. For the others the sign is
            // turned, so a row of -20.00 looks for a gift card payment of 20.00 on that ticket.
            if (row.type == "redeem" && row.ticketId) {
                // Spent on a ticket: one of its payments, never a card the ticket sold.
                EXPECT_GE(db().payments().countWhere(Where("ticket_id = ? AND method = 'gift_card' AND amount = ?",
                                                           {*row.ticketId, toSqlValue(-row.amount)})),
                          1);
                EXPECT_EQ(db().ticketGiftCards().countWhere(Where("ticket_id = ?", {*row.ticketId})), 0);
                const auto ticket = db().tickets().selectOne(Where("id = ?", {*row.ticketId}));
                ASSERT_TRUE(ticket.has_value());
                EXPECT_LE(ticket->createdAt, row.createdAt) << "a card pays on a ticket already written";
            }
        }
        EXPECT_EQ(cents(card.balance), running);
        // The card was last touched by its last entry, so changing a balance without a ledger row,
        // or the reverse, shows here or in the line above.
        EXPECT_EQ(card.updatedAt, ledger.back().createdAt);
    }
}

TEST_F(DemoInvariants, StaffClockInOncePerPastDay) {
    // Local midnight of the second run's day, so any entry from that day fails, however early it
    // is.
    const QDateTime today(laterNow().date(), QTime(0, 0), Qt::LocalTime);
    std::set<std::string> days;
    for (const auto& entry : db().timeClocks().selectAll("ORDER BY id")) {
        const QDateTime in = entry.clockedInAt.toLocalTime();
        EXPECT_LT(in, today) << "today never has an entry";
        // Past days are complete: an entry without a clock-out ends the test before the value is
        // read.
        ASSERT_TRUE(entry.clockedOutAt.has_value());
        EXPECT_EQ(entry.clockedOutAt->toLocalTime().date(), in.date());
        EXPECT_GE(in.time(), QTime(8, 0));
        EXPECT_LE(entry.clockedOutAt->toLocalTime().time(), QTime(19, 59));
        // The key joins staff and business date, so two people may share a day, but the same
        // person may not appear twice on it.
        EXPECT_TRUE(days.insert(std::to_string(entry.staffId) + "|" + demoBusinessDate(in).toStdString()).second)
            << "staff " << entry.staffId << " twice on " << demoBusinessDate(in).toStdString();
    }
    EXPECT_GT(days.size(), 30u);
}

// Writes each ticket as JSON, reads it back through the model, and compares the model's answers
// with the rows, so a status or null that the model cannot take shows up for the ticket named in
// the trace.
TEST_F(DemoInvariants, EveryTicketReadsThroughTheTicketAggregate) {
    for (const auto& t : db().tickets().selectAll("ORDER BY id")) {
        SCOPED_TRACE("ticket " + std::to_string(t.id));
        glimmerpad::models::TicketWithDetails read;
        ASSERT_NO_THROW(read = glimmerpad::models::TicketWithDetails::fromJson(glimmerpad::test::jsonView(ticketJson(db(), t))));
        EXPECT_EQ(read.isPaid(), t.status == "completed");
        EXPECT_EQ(read.isVoided(), t.status == "voided");
        EXPECT_EQ(read.ticket.total.cents(), cents(t.total));
        ASSERT_EQ(read.customers.size(), 1u);
        // Such tickets have no lines to check, and the continue also skips the payment check; the
        // first test covers their money.
        if (read.services.empty()) {
            EXPECT_GT(giftCardsSoldCents(db(), t.id), 0) << "a ticket without services sold gift cards";
            continue;
        }
        const bool open = t.status == "in_service" || t.status == "waiting";
        for (const auto& line : read.services) {
            // Lines are complete on every ticket that is not waiting or in service, which includes
            // ready and voided ones.
            EXPECT_EQ(line.isComplete(), !open) << "only today's floor has services under way or waiting";
            std::int64_t share = 0;
            for (const auto& a : line.assignments) {
                EXPECT_FALSE(a.staffName.isEmpty());
                // Each share is rounded to a whole percent before adding, so 0.6 and 0.4 make
                // exactly 100 with no floating point remainder.
                share += std::llround(a.ratio * 100);
            }
            EXPECT_EQ(share, 100) << "the staff shares of a line make the whole line";
        }
        if (read.isPaid()) {
            // Negative payments are skipped, so refunds do not lower the sum, but money collected
            // by exchanges is still in it and comes off below.
            std::int64_t sale = 0;
            for (const auto& p : read.payments)
                if (p.amount.isPositive())
                    sale += p.amount.cents();
            std::int64_t collectedByExchanges = 0;
            for (const auto& x : db().exchanges().select(Where("order_id = ? AND net_amount > 0", {t.id})))
                collectedByExchanges += cents(x.netAmount);
            // The ticket's total stays at the original sale: 54.00 sold and 16.20 collected later
            // make payments of 70.20, and taking off the 16.20 gives 54.00 again.
            EXPECT_EQ(sale - collectedByExchanges, read.ticket.total.cents());
            // Each service the model reports as refunded has to be a line of this same ticket; a
            // ticket without such refunds passes with nothing to check.
            for (const auto id : read.refundedServiceIds())
                EXPECT_TRUE(
                    std::any_of(read.services.begin(), read.services.end(), [&](const auto& s) { return s.id == id; }));
        }
    }
}
