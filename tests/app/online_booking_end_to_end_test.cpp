// The demonstration store's primary in process, linked to the stand-in cloud: an online booking
// with its card deposit arrives on a cloud tick and shows on the calendar, the cloud's capture of the
// deposit reaches the store when the desk asks for a pull, and the checkout then takes the deposit
// as payment.

#include "app/boot/composition_root.h"
#include "app/boot/providers.h"
#include "core/cloud_sync/cloud_tick.h"
#include "core/database/ops/app_settings_store.h"
#include "core/models/demo_store_mark.h"
#include "core/network/client/api_client.h"
#include "core/network/providers/api_client_provider.h"
#include "core/storage/secure_credential_store.h"
#include "demo_program_fixture.h"
#include "device_keys.h"
#include "fakes/standin_cloud.h"
#include "standin_cloud/standin_test_support.h"
#include "features/checkout/data/checkout_store_reads.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace glimmerpad;
using nlohmann::ordered_json;

namespace {

// Each instance forwards to one shared in-memory store. The program owns its copy as a unique_ptr
// while the test keeps the shared_ptr, so whatever the program writes can be read from the test,
// and values set before the start are there when the program reads them.
class IntakeTestSecrets final : public storage::SecureCredentialStore {
public:
    explicit IntakeTestSecrets(std::shared_ptr<storage::InMemorySecureStore> store) : store_(std::move(store)) {}
    std::optional<std::string> read(const std::string& key) override { return store_->read(key); }
    void write(const std::string& key, const std::string& value) override { store_->write(key, value); }
    void remove(const std::string& key) override { store_->remove(key); }

private:
    std::shared_ptr<storage::InMemorySecureStore> store_;
};

// Returns -1 both when the query yields no value and when the value is not an integer. Row ids are
// therefore checked with "greater than 0" by the caller rather than taken as found.
std::int64_t integerOf(db::AppDatabase& db, const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
    const auto v = db.selectValue(sql, binds);
    return v && std::holds_alternative<std::int64_t>(*v) ? std::get<std::int64_t>(*v) : -1;
}

// Turns a thrown ApiError back into its reply, so a test can assert on the status and print the
// body. An error that carries no reply becomes a default ApiReply, which then fails the status
// check instead of ending the test with an exception.
network::ApiReply sent(network::ApiClient& client, const network::ApiRequest& request) {
    try {
        return test::waitFor(client.send(request), 20000);
    } catch (const network::ApiError& e) {
        return e.reply.value_or(network::ApiReply{});
    }
}

// The booked appointment as GET /api/appointments lists it.
ordered_json listed(network::ApiClient& client, const std::string& bookingId) {
    network::ApiRequest list;
    list.path = "/api/appointments";
    const network::ApiReply reply = sent(client, list);
    // Parsing without exceptions: a malformed body gives a discarded value, which is neither
    // object nor array, so the function falls through to the null result.
    const ordered_json body = ordered_json::parse(reply.body, nullptr, false);
    // Accepts both a bare array and one wrapped in "appointments". The contains() check has to
    // come first, because reading a missing key of a const JSON object is undefined.
    const ordered_json& rows = body.is_object() && body.contains("appointments") ? body["appointments"] : body;
    if (rows.is_array())
        for (const auto& row : rows)
            if (row.value("cloudBookingId", ordered_json()) == bookingId)
                return row;
    // A JSON null, so callers can test the result with is_object().
    return nullptr;
}

} // namespace

TEST(OnlineBookingEndToEnd, ABookingWithItsDepositArrivesAndTheCheckoutCreditsIt) {
    // Declared before the program, so it is destroyed after it and the program has its cloud for
    // as long as it runs.
    test::StandinCloud cloud;
    test::BootEnvironment env;
    auto secrets = std::make_shared<storage::InMemorySecureStore>();
    test::useCachedLanKey(*secrets, "shell");
    test::useCachedCertificate(*secrets, "shell");
    // Every call gets a new wrapper round the same store, whatever name is asked for. The lambda
    // holds a shared_ptr copy, which keeps the store alive for the program.
    env.secureStore = [secrets](const QString&) { return std::make_unique<IntakeTestSecrets>(secrets); };
    test::DemoProgram program(env);
    program.cloudAddress = cloud.url();
    std::int64_t stylist = 0, service = 0;
    // The callback prepares the store and fills stylist and service by reference; the booking
    // payload below is built from these ids.
    ASSERT_TRUE(program.start([&](db::AppDatabase& store) {
        db::AppSettingsStore(store).set(db::FlagSetting{models::kDemoStoreSetting}, true);
        store.execute("UPDATE store_settings SET booking_auto_confirm = 1");
        // A stylist who works every day and serves every category.
        stylist = integerOf(store, "SELECT id FROM staff WHERE is_active = 1 AND provides_services = 1 ORDER BY id LIMIT 1");
        service = integerOf(store, "SELECT id FROM services WHERE is_active = 1 ORDER BY id LIMIT 1");
        // The old schedule, time off and category rows go first, so only the seven rows inserted
        // below decide when this stylist works.
        store.execute("DELETE FROM staff_schedules WHERE staff_id = ?", {stylist});
        store.execute("DELETE FROM staff_time_off WHERE staff_id = ?", {stylist});
        store.execute("DELETE FROM staff_service_categories WHERE staff_id = ?", {stylist});
        // Minutes 360 to 1320 are 06:00 to 22:00. The booking at 11:00 to 11:30 is minutes 660 to
        // 690, so it fits on whatever weekday the date below falls.
        for (int day = 1; day <= 7; ++day)
            store.execute("INSERT INTO staff_schedules (staff_id, weekday, start_minute, end_minute, created_at) VALUES "
                          "(?, ?, 360, 1320, 0)",
                          {stylist, std::int64_t(day)});
    }));
    // The token appears in the shared secrets once the link is made, which happens apart from
    // start() returning, hence the wait.
    ASSERT_TRUE(test::waitUntil([&] { return secrets->read("device_token").has_value(); }, 20000)) << "linked";
    boot::CompositionRoot* root = program.shell.root();
    db::AppDatabase& db = *root->database();
    ASSERT_TRUE(program.signIn("2468"));
    const std::shared_ptr<network::ApiClient> client = root->networkProviders()->apiClientProvider().client();

    // Four weeks on, 11:00 to 11:30 local: a day the demonstration holds nothing.
    const QDateTime start(QDate::currentDate().addDays(28), QTime(11, 0));
    // The format writes no zone, so the time is converted to UTC first and the "Z" is added by
    // hand.
    const auto utc = [](const QDateTime& at) {
        return at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString() + "Z";
    };
    // ordered_json::array keeps the service list an array; inside it, the pairs that begin with a
    // string become one object. The deposit is 2000 of 4500 cents, and that 2000 is what the quote
    // must credit at the end.
    const ordered_json payload{
        {"requestedStart", utc(start)},
        {"requestedEnd", utc(start.addSecs(1800))},
        {"services", ordered_json::array({{{"serviceId", service}, {"staffId", stylist}}})},
        {"consumer", {{"name", "Iris Vale"}, {"phone", "5550142233"}, {"phoneVerified", true}}},
        {"deposit", {{"amountCents", 2000}, {"totalCents", 4500}, {"status", "held"}}}};
    // The deposit is put in the cloud before the booking that refers to it. Both carry "bk-e2e",
    // which is also the id listed() searches for.
    ASSERT_EQ(test::cloudCall("POST", cloud.url() + "/standin/deposits/demo-store/dep-e2e",
                        ordered_json{{"bookingId", "bk-e2e"}, {"amountCents", 2000}, {"status", "held"}}.dump())
                  .status,
              200);
    ASSERT_EQ(test::cloudCall("POST", cloud.url() + "/standin/online-booking/demo-store/intents",
                        ordered_json{{"intent", "created"}, {"bookingId", "bk-e2e"}, {"payload", payload}}.dump())
                  .status,
              201);

    // The cloud tick's first step.
    const auto steps = root->context().read(boot::providers::cloudTickSteps);
    // Both the steps object and the single step can be empty, so both are checked before the call.
    ASSERT_TRUE(steps && steps->bookingOutboxPull);
    // The step is run directly, so the test does not depend on when a scheduled tick would come.
    test::waitFor(steps->bookingOutboxPull(), 30000);
    const ordered_json booked = listed(*client, "bk-e2e");
    ASSERT_TRUE(booked.is_object()) << "the booking is on the calendar";
    EXPECT_EQ(booked["depositAmountCents"], 2000);
    EXPECT_EQ(booked["depositStatus"], "held");
    const std::int64_t appointmentId = booked["id"].get<std::int64_t>();

    // The cloud captures the card; the desk asks for a pull before it takes payment.
    ASSERT_EQ(test::cloudCall("POST", cloud.url() + "/standin/deposits/demo-store/dep-e2e",
                        ordered_json{{"status", "captured"}}.dump())
                  .status,
              200);
    // The reads take a function that returns the client, not the client itself.
    checkout::CheckoutStoreReads reads([client] { return client; });
    EXPECT_TRUE(test::waitFor(reads.pullBookingOutbox(), 30000));
    // If the booking were missing, indexing the null result would give another null, and the
    // comparison would fail without a crash.
    EXPECT_EQ(listed(*client, "bk-e2e")["depositStatus"], "captured");

    network::ApiRequest checkIn;
    checkIn.method = "PATCH";
    checkIn.path = "/api/appointments/" + std::to_string(appointmentId);
    checkIn.body = ordered_json{{"status", "checked_in"}};
    const network::ApiReply opened = sent(*client, checkIn);
    ASSERT_EQ(opened.status, 200) << opened.body;
    // The check-in is expected to have opened a ticket for the appointment. The newest one is
    // taken, and -1 for none is caught by the next assertion.
    const std::int64_t ticket = integerOf(db, "SELECT id FROM tickets WHERE appointment_id = ? ORDER BY id DESC LIMIT 1",
                                          {appointmentId});
    ASSERT_GT(ticket, 0);
    network::ApiRequest quote;
    quote.method = "POST";
    quote.path = "/api/checkout/quote";
    quote.body = ordered_json{{"ticketId", ticket}};
    const network::ApiReply quoted = sent(*client, quote);
    ASSERT_EQ(quoted.status, 200) << quoted.body;
    const ordered_json body = ordered_json::parse(quoted.body);
    EXPECT_EQ(body["depositCredit"]["kind"], "credit");
    // The quote speaks in whole currency units while the deposit was sent in cents: 2000 / 100 =
    // 20.0.
    EXPECT_EQ(body["depositCredit"]["amount"], 20.0);
}
