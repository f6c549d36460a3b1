/*
 * Plays a desk device against the running program and reads the store file directly for the ids
 * its requests need. ProgramMenu supplies a service and a stylist, signInOwner prepares the
 * ProgramClient, and that same client then carries its session and staff token through the ticket,
 * quote, checkout, refund and session calls. Expectations here record a failure and let the test
 * go on, so callers still get a 0, a false or the reply and must cope with it.
 */
#include "program_sales_fixture.h"

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace glimmerpad::test {

ProgramMenu ProgramMenu::read(const QString& storePath) {
    ProgramMenu menu;
    SQLite::Database store(storePath.toStdString(), SQLite::OPEN_READONLY);
    // The join ties staff to no particular service, so the ordering decides: the lowest priced
    // service id with the lowest stylist id, the same on each read of an unchanged store. With no
    // match both ids stay 0.
    SQLite::Statement q(store, "SELECT s.id, st.id FROM services s JOIN staff st ON st.is_active = 1 AND "
                               "st.provides_services = 1 WHERE s.is_active = 1 AND s.price > 0 ORDER BY s.id, st.id "
                               "LIMIT 1");
    if (q.executeStep()) {
        menu.serviceId = q.getColumn(0).getInt64();
        menu.staffId = q.getColumn(1).getInt64();
    }
    EXPECT_GT(menu.serviceId, 0) << "the demonstration menu has a service with a stylist";
    return menu;
}

ProgramMenu seedProgramStore(ProgramDataDirectory& data, const ProgramProcess::Options& options) {
    {
        // The block destroys the process object before the store file is read.
        ProgramProcess seeding(data, options);
        EXPECT_TRUE(seeding.start());
        EXPECT_TRUE(seeding.stop());
    }
    return ProgramMenu::read(data.storePath());
}

bool signInOwner(ProgramClient& device, const ProgramProcess& program) {
    device.connectTo(program);
    const ProgramReply signedIn = device.signIn(kProgramPins[0]);
    EXPECT_EQ(signedIn.status, 200) << signedIn.raw;
    return signedIn.status == 200;
}

std::int64_t openTicket(ProgramClient& device, const ProgramMenu& menu, const std::string& key) {
    // The extra braces make "services" an array of one object; one pair fewer would send a bare
    // object.
    const ProgramReply created =
        device.call("POST", "/api/tickets",
                    nlohmann::json{{"services", {{{"serviceId", menu.serviceId}, {"staffId", menu.staffId}}}}}, key);
    EXPECT_EQ(created.status, 201) << created.raw;
    return created.body.is_object() ? created.body.value("id", std::int64_t{0}) : 0;
}

double ticketTotal(ProgramClient& device, std::int64_t ticket) {
    const ProgramReply quote = device.call("POST", "/api/checkout/quote", nlohmann::json{{"ticketId", ticket}});
    EXPECT_EQ(quote.status, 200) << quote.raw;
    // A missing, null or non-numeric amount gives 0.0, where get<double>() on a null would throw.
    return quote.body.is_object() && quote.body.contains("amountDue") && quote.body["amountDue"].is_number()
               ? quote.body["amountDue"].get<double>()
               : 0.0;
}

ProgramReply checkOutInCash(ProgramClient& device, std::int64_t ticket, double total, const std::string& key) {
    // The total is sent both as the cash paid and as the quoted total, so pass what ticketTotal
    // returned. The reply is left unchecked for the caller.
    return device.call("POST", "/api/tickets/" + std::to_string(ticket) + "/checkout",
                       nlohmann::json{{"payments", {{{"method", "cash"}, {"amount", total}}}}, {"quotedTotal", total}},
                       key);
}

ProgramReply refundAmount(ProgramClient& device, std::int64_t ticket, double amount, const std::string& key) {
    return device.call("POST", "/api/tickets/" + std::to_string(ticket) + "/refunds",
                       nlohmann::json{{"kind", "amount"}, {"amount", amount}}, key);
}

std::int64_t openSessionId(ProgramClient& device) {
    const ProgramReply current = device.call("GET", "/api/sessions/current");
    EXPECT_EQ(current.status, 200) << current.raw;
    return current.body.is_object() ? current.body.value("id", std::int64_t{0}) : 0;
}

ProgramReply closeSession(ProgramClient& device, std::int64_t session, const std::string& key) {
    return device.call("POST", "/api/sessions/" + std::to_string(session) + "/close",
                       nlohmann::json{{"countedCash", 250}, {"notes", "end of day"}}, key);
}

} // namespace glimmerpad::test
