// The peers' golden replies read by the device's readers: every member they keep holds what the
// reply says, member by member.

#include "core/models/json_read.h"
#include "core/models/report_json.h"
#include "core/models/ticket_with_details.h"
#include "features/appointment/data/appointment_dto.h"
#include "features/session/data/session_records.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

namespace glimmerpad::test {
namespace {

// The primary's golden replies, kept beside its reply tests.
std::string goldenReply(const char* name) {
    // Goes from this source file's folder up three levels to the tests folder and down to the
    // golden files. It rests on the path the compiler put in __FILE__, so the source tree has to
    // be there when the test runs.
    const QString folder =
        QFileInfo(QString::fromLocal8Bit(__FILE__)).absolutePath() + QStringLiteral("/../../../core/network/server/golden");
    QFile file(folder + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".json"));
    // A file that can't be opened fails the test but doesn't stop it: the text is then empty, and
    // parsing it throws.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll().toStdString();
}

// The same value with its members in any order: what a reader kept, written again, against the reply.
nlohmann::json unordered(const nlohmann::ordered_json& value) { return nlohmann::json::parse(value.dump()); }

// Takes the value itself and not a key, so callers pass null for a member that may be absent. Null
// and other values that are not text give none.
std::optional<QDateTime> localOf(const nlohmann::ordered_json& text) {
    if (!text.is_string())
        return std::nullopt;
    return models::parseIsoDateTime(text.get<std::string>())->toLocalTime();
}

// A member that is absent, null or not text gives none, so comparing with it checks both the value
// and its absence.
std::optional<std::string> optText(const nlohmann::ordered_json& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_string() ? std::optional(it->get<std::string>()) : std::nullopt;
}

// Only whole numbers count: a value written as 5.0 is a floating-point number to the parser and
// gives none.
std::optional<std::int64_t> optInteger(const nlohmann::ordered_json& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_number_integer() ? std::optional(it->get<std::int64_t>()) : std::nullopt;
}

// Keeps an empty text apart from none, so a reader that turned null into "" would be caught.
std::optional<std::string> stdText(const std::optional<QString>& text) {
    return text ? std::optional(text->toStdString()) : std::nullopt;
}

// Dollars as the reply writes them, in cents; none for a missing member or null.
std::optional<Money> optMoney(const nlohmann::ordered_json& o, const char* key) {
    // Whole dollars pass too, since 25 and 25.5 are both numbers and either reads as a double.
    const auto it = o.find(key);
    return it != o.end() && it->is_number() ? Money::fromDollars(it->get<double>()) : std::nullopt;
}

// One ticket of a reply against what the device read of it, member by member.
void expectTicketRead(const models::TicketWithDetails& read, const nlohmann::ordered_json& t) {
    SCOPED_TRACE(read.ticket.id);
    // Members read with at() must be in the reply, as it throws when they are absent. Those read
    // through the opt helpers may be left out or null.
    EXPECT_EQ(read.ticket.id, t.at("id").get<std::int64_t>());
    EXPECT_EQ(read.ticket.orderNumber, optInteger(t, "orderNumber"));
    EXPECT_EQ(read.ticket.sessionId, optInteger(t, "sessionId"));
    EXPECT_EQ(read.ticket.status.toStdString(), t.at("status").get<std::string>());
    EXPECT_EQ(read.ticket.version, t.at("version").get<std::int64_t>());
    EXPECT_EQ(read.ticket.createdAt.toLocalTime(), localOf(t.at("createdAt")));
    EXPECT_EQ(read.ticket.updatedAt.toLocalTime(), localOf(t.at("updatedAt")));
    EXPECT_EQ(stdText(read.ticket.voidReason), optText(t, "voidReason"));
    EXPECT_EQ(stdText(read.ticket.notes), optText(t, "notes"));
    // An absent tip or total reads as zero, and so does the refunded total. The refundable
    // remainder stays none, because an unknown remainder is not the same as nothing left to
    // refund.
    EXPECT_EQ(read.ticket.tip, optMoney(t, "tip").value_or(Money::zero()));
    EXPECT_EQ(read.ticket.total, optMoney(t, "total").value_or(Money::zero()));
    EXPECT_EQ(read.ticket.refundableRemaining, optMoney(t, "refundableRemaining"));
    EXPECT_EQ(read.refundedTotal, optMoney(t, "refundedTotal").value_or(Money::zero()));
    // The sizes must agree before the loop indexes both sides. A failed ASSERT leaves this
    // function only; the calling test goes on with its next ticket.
    ASSERT_EQ(read.customers.size(), t.at("customers").size());
    for (std::size_t i = 0; i < read.customers.size(); ++i) {
        const auto& c = t.at("customers")[i];
        EXPECT_EQ(read.customers[i].id, c.at("id").get<std::int64_t>());
        EXPECT_EQ(read.customers[i].name.toStdString(), c.at("name").get<std::string>());
        EXPECT_EQ(stdText(read.customers[i].phone), optText(c, "phone"));
        // Notes are compared by count, with an absent list taken as empty. The cast matches the
        // signed size of Qt's list.
        EXPECT_EQ(read.customers[i].allergyNotes.size(),
                  static_cast<qsizetype>(c.value("allergyNotes", nlohmann::ordered_json::array()).size()));
    }
    ASSERT_EQ(read.services.size(), t.at("services").size());
    for (std::size_t i = 0; i < read.services.size(); ++i) {
        const auto& line = t.at("services")[i];
        const auto& s = read.services[i];
        EXPECT_EQ(s.id, line.at("id").get<std::int64_t>());
        EXPECT_EQ(s.serviceId, line.at("serviceId").get<std::int64_t>());
        EXPECT_EQ(s.serviceName.toStdString(), line.at("serviceName").get<std::string>());
        EXPECT_EQ(s.price, optMoney(line, "price"));
        EXPECT_EQ(s.status.toStdString(), line.at("status").get<std::string>());
        // The default is a null value, so a line that has not started gives none on both sides.
        EXPECT_EQ(s.startedAt ? std::optional(s.startedAt->toLocalTime()) : std::nullopt,
                  localOf(line.value("startedAt", nlohmann::ordered_json())));
        // An absent list counts as empty. The loop below can use at() on it, because it runs only
        // when there is at least one assignment.
        ASSERT_EQ(s.assignments.size(), line.value("assignments", nlohmann::ordered_json::array()).size());
        for (std::size_t a = 0; a < s.assignments.size(); ++a) {
            EXPECT_EQ(s.assignments[a].staffId, line.at("assignments")[a].at("staffId").get<std::int64_t>());
            // Compared exactly, with no tolerance: the reader must hand on the very number that
            // the reply's text parses to.
            EXPECT_EQ(s.assignments[a].ratio, line.at("assignments")[a].at("ratio").get<double>());
        }
    }
    ASSERT_EQ(read.payments.size(), t.at("payments").size());
    for (std::size_t i = 0; i < read.payments.size(); ++i) {
        const auto& p = t.at("payments")[i];
        EXPECT_EQ(read.payments[i].id, p.at("id").get<std::int64_t>());
        EXPECT_EQ(read.payments[i].method.toStdString(), p.at("method").get<std::string>());
        EXPECT_EQ(read.payments[i].amount, optMoney(p, "amount"));
        EXPECT_EQ(read.payments[i].tenderedAmount, optMoney(p, "tenderedAmount"));
    }
    // Stands in an empty list for an absent one. It returns a copy, so what is taken from it must
    // be used within the same expression, as the checks below do.
    const auto listOf = [&t](const char* key) { return t.value(key, nlohmann::ordered_json::array()); };
    ASSERT_EQ(read.products.size(), listOf("products").size());
    for (std::size_t i = 0; i < read.products.size(); ++i) {
        EXPECT_EQ(read.products[i].id, listOf("products")[i].at("id").get<std::int64_t>());
        EXPECT_EQ(read.products[i].price, optMoney(listOf("products")[i], "price"));
        EXPECT_EQ(read.products[i].quantity, listOf("products")[i].at("quantity").get<std::int64_t>());
    }
    ASSERT_EQ(read.giftCards.size(), listOf("giftCards").size());
    for (std::size_t i = 0; i < read.giftCards.size(); ++i) {
        EXPECT_EQ(read.giftCards[i].code.toStdString(), listOf("giftCards")[i].at("code").get<std::string>());
        EXPECT_EQ(read.giftCards[i].amount, optMoney(listOf("giftCards")[i], "amount"));
    }
    ASSERT_EQ(read.refunds.size(), listOf("refunds").size());
    for (std::size_t i = 0; i < read.refunds.size(); ++i) {
        EXPECT_EQ(read.refunds[i].id, listOf("refunds")[i].at("id").get<std::int64_t>());
        EXPECT_EQ(read.refunds[i].kind.toStdString(), listOf("refunds")[i].at("kind").get<std::string>());
        // Of a refund's lines only the number is compared.
        EXPECT_EQ(read.refunds[i].lines.size(), listOf("refunds")[i].value("lines", nlohmann::ordered_json::array()).size());
    }
    // These last four lists are checked by length alone; a wrong member inside an entry would not
    // show here.
    EXPECT_EQ(read.packages.size(), listOf("packages").size());
    EXPECT_EQ(read.vouchers.size(), listOf("vouchers").size());
    EXPECT_EQ(read.exchanges.size(), listOf("exchanges").size());
    EXPECT_EQ(read.egift.size(), listOf("egift").size());
}

} // namespace

// Checks the reader by a round trip: the summary is read, written again and compared with the
// reply as a whole. A member that was dropped, added or changed on the way breaks the equality,
// while the order of members does not matter.
TEST(GoldenRepliesRead, TheRevenueSummaryKeepsEveryMember) {
    const std::string text = goldenReply("revenue_summary");
    const models::JsonDocument document(text);
    const reports::RevenueSummary read = reports::readRevenueSummary(document.root());
    EXPECT_EQ(unordered(reports::toJson(read)), unordered(nlohmann::ordered_json::parse(text)));
    // Two fixed figures, 209 tickets and 315.91 dollars of discounts, tie the typed fields to the
    // reply. The round trip alone would not notice two fields swapped in both the reader and the
    // writer. They have to change along with the golden file.
    EXPECT_EQ(read.ticketCount, 209);
    EXPECT_EQ(read.discounts, Money::fromCents(31591));
}

// The reply is parsed twice, once by the device's reader and once as a plain tree, and the two are
// walked side by side by index. The reader must therefore keep the reply's order.
TEST(GoldenRepliesRead, TheWeekOfTheAppointmentBookReadsMemberByMember) {
    const std::string text = goldenReply("appointments_week");
    const auto tree = nlohmann::ordered_json::parse(text);
    const std::vector<appointment::AppointmentDto> week =
        models::json::decodeList<appointment::AppointmentDto>(text, "appointments");
    ASSERT_EQ(week.size(), tree.size());
    // An empty week would skip the loop and pass without checking anything.
    ASSERT_FALSE(week.empty());
    for (std::size_t i = 0; i < week.size(); ++i) {
        const auto& a = week[i];
        const auto& t = tree[i];
        SCOPED_TRACE(a.id);
        EXPECT_EQ(a.id, t.at("id").get<std::int64_t>());
        EXPECT_EQ(a.customerId, t.at("customerId").get<std::int64_t>());
        EXPECT_EQ(a.customerName.toStdString(), t.at("customerName").get<std::string>());
        EXPECT_EQ(a.status.toStdString(), t.at("status").get<std::string>());
        EXPECT_EQ(a.scheduledAt, localOf(t.at("scheduledAt")));
        // The end may be absent, and the null default then stands for none.
        EXPECT_EQ(a.endAt, localOf(t.value("endAt", nlohmann::ordered_json())));
        // An absent alert flag reads as false.
        EXPECT_EQ(a.customerHasAlert, t.value("customerHasAlert", false));
        EXPECT_EQ(stdText(a.notes), optText(t, "notes"));
        EXPECT_EQ(stdText(a.cancelReason), optText(t, "cancelReason"));
        EXPECT_EQ(stdText(a.customerPhone), optText(t, "customerPhone"));
        EXPECT_EQ(stdText(a.depositStatus), optText(t, "depositStatus"));
        EXPECT_EQ(a.seriesId, optInteger(t, "seriesId"));
        // This amount is written in whole cents, unlike the dollar amounts of the tickets, so it
        // is read as an integer.
        EXPECT_EQ(a.depositAmountCents, optInteger(t, "depositAmountCents"));
        // Guests and tags are compared by number only, with an absent list taken as empty.
        EXPECT_EQ(a.guests.size(), t.value("guests", nlohmann::ordered_json::array()).size());
        EXPECT_EQ(a.customerTags.size(), static_cast<qsizetype>(t.value("customerTags", nlohmann::ordered_json::array()).size()));
        ASSERT_EQ(a.services.size(), t.at("services").size());
        for (std::size_t l = 0; l < a.services.size(); ++l) {
            const auto& line = t.at("services")[l];
            EXPECT_EQ(a.services[l].id, line.at("id").get<std::int64_t>());
            EXPECT_EQ(a.services[l].serviceId, line.at("serviceId").get<std::int64_t>());
            // A line's names may be absent or null and then read as empty text. In the same way a
            // line without a staff member gets staff id 0.
            EXPECT_EQ(a.services[l].serviceName.toStdString(), optText(line, "serviceName").value_or(""));
            EXPECT_EQ(a.services[l].staffName.toStdString(), optText(line, "staffName").value_or(""));
            EXPECT_EQ(a.services[l].staffId, optInteger(line, "staffId").value_or(0));
        }
        // Built by hand so that the ids are compared one by one and in order.
        std::vector<std::int64_t> resources;
        for (const auto& id : t.value("resourceIds", nlohmann::ordered_json::array()))
            resources.push_back(id.get<std::int64_t>());
        EXPECT_EQ(a.resourceIds, resources);
    }
}

// Two replies go through the same member check: the page is a list of tickets, while the details
// are one object whose members each hold a ticket.
TEST(GoldenRepliesRead, TheTicketListAndEachTicketsDetailsReadMemberByMember) {
    const std::string page = goldenReply("ticket_list_page");
    const auto pageTree = nlohmann::ordered_json::parse(page);
    const auto tickets = models::json::decodeList<models::TicketWithDetails>(page, "tickets");
    ASSERT_EQ(tickets.size(), pageTree.size());
    // Without a ticket on the page, the loop would have nothing to check.
    ASSERT_FALSE(tickets.empty());
    for (std::size_t i = 0; i < tickets.size(); ++i)
        expectTicketRead(tickets[i], pageTree[i]);

    const std::string details = goldenReply("ticket_details");
    const auto detailsTree = nlohmann::ordered_json::parse(details);
    const models::JsonDocument document(details);
    ASSERT_FALSE(detailsTree.empty());
    // The names come from the plain tree and are looked up again in the reader's document. Both
    // are parsed from the same text, so the lookup finds each of them.
    for (const auto& [name, ticket] : detailsTree.items()) {
        SCOPED_TRACE(name);
        expectTicketRead(models::TicketWithDetails::fromJson(*document.root().find(name)), ticket);
    }
}

// Uses both ways of checking: the revenue and the payment methods are written again and compared
// whole, the rest is compared member by member.
TEST(GoldenRepliesRead, TheZReportReadsMemberByMember) {
    const std::string text = goldenReply("z_report");
    const auto tree = nlohmann::ordered_json::parse(text);
    const models::JsonDocument document(text);
    const session::SessionZReportDto z = session::SessionZReportDto::fromJson(document.root());
    EXPECT_EQ(z.sessionId, tree.at("sessionId").get<std::int64_t>());
    EXPECT_EQ(z.status.toStdString(), tree.at("status").get<std::string>());
    EXPECT_EQ(z.businessDate.toStdString(), tree.at("businessDate").get<std::string>());
    EXPECT_EQ(z.openedAt.toLocalTime(), localOf(tree.at("openedAt")));
    // The member must be in the reply but may be null, which reads as no closing time.
    EXPECT_EQ(z.closedAt ? std::optional(z.closedAt->toLocalTime()) : std::nullopt, localOf(tree.at("closedAt")));
    // The revenue object's figures with the top level's voucher figures in place of its own.
    nlohmann::ordered_json revenue = tree.at("revenue");
    // The changes go into a copy, so the tree still holds the reply as sent for the checks that
    // follow.
    for (const char* key : {"vouchersSoldCount", "vouchersSoldAmount", "vouchersRedeemedCount"})
        revenue[key] = tree.at(key);
    EXPECT_EQ(unordered(reports::toJson(z.revenue)), unordered(revenue));
    // The methods are paired by position, so they must come out in the order of the reply.
    ASSERT_EQ(z.paymentMethods.size(), tree.at("paymentMethods").size());
    for (std::size_t i = 0; i < z.paymentMethods.size(); ++i)
        EXPECT_EQ(unordered(reports::toJson(z.paymentMethods[i])), unordered(tree.at("paymentMethods")[i]));
    ASSERT_EQ(z.staffEarnings.size(), tree.at("staffEarnings").size());
    for (std::size_t i = 0; i < z.staffEarnings.size(); ++i) {
        const auto& row = tree.at("staffEarnings")[i];
        // Of each earnings row, the staff id and the total are compared.
        EXPECT_EQ(z.staffEarnings[i].staffId, row.at("staffId").get<std::int64_t>());
        EXPECT_EQ(z.staffEarnings[i].total, optMoney(row, "total"));
    }
    // The reply groups these figures under one object, while the report holds them directly. A
    // null or absent figure reads as none and not as zero.
    const auto& cash = tree.at("cash");
    EXPECT_EQ(z.startingFloat, optMoney(cash, "startingFloat"));
    EXPECT_EQ(z.expectedCash, optMoney(cash, "expectedCash"));
    EXPECT_EQ(z.countedCash, optMoney(cash, "countedCash"));
    EXPECT_EQ(z.cashVariance, optMoney(cash, "cashVariance"));
    EXPECT_EQ(z.cashPaidIn, optMoney(cash, "cashPaidIn"));
    EXPECT_EQ(z.cashPaidOut, optMoney(cash, "cashPaidOut"));
    EXPECT_EQ(stdText(z.openedByName), optText(tree, "openedByName"));
    EXPECT_EQ(stdText(z.closedByName), optText(tree, "closedByName"));
    EXPECT_EQ(stdText(z.notes), optText(tree, "notes"));
    // Three separate members of the reply's top level are gathered in one group here. The sales
    // amount is already in whole cents and is compared as an integer.
    EXPECT_EQ(z.unbooked.salesCount, tree.at("unbookedCardSalesCount").get<std::int64_t>());
    EXPECT_EQ(z.unbooked.salesCents, tree.at("unbookedCardSalesCents").get<std::int64_t>());
    EXPECT_EQ(z.unbooked.otherCount, tree.at("unbookedCardOtherCount").get<std::int64_t>());
}

} // namespace glimmerpad::test
