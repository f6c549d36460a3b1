// The demonstration store's primary in process, linked to the stand-in cloud, with its own cloud
// sync: a booking the merchant makes in the back office is applied on the cloud tick, its receipt
// reaches the cloud, and the stand-in shows the answer; the merchant's edit of that booking's line
// follows. A customer's wish to move the booking waits for the front desk while the store does not
// confirm moves itself, the desk accepts it, and the cloud hears that too.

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

#include <gtest/gtest.h>

#include <functional>

using namespace glimmerpad;
using nlohmann::ordered_json;

namespace {

// Forwards to a store shared with the test. The program wants to own its credential store through
// a unique_ptr, while the test must keep reading the same entries from outside.
class MerchantTestSecrets final : public storage::SecureCredentialStore {
public:
    explicit MerchantTestSecrets(std::shared_ptr<storage::InMemorySecureStore> store) : store_(std::move(store)) {}
    std::optional<std::string> read(const std::string& key) override { return store_->read(key); }
    void write(const std::string& key, const std::string& value) override { store_->write(key, value); }
    void remove(const std::string& key) override { store_->remove(key); }

private:
    std::shared_ptr<storage::InMemorySecureStore> store_;
};

// Gives -1 when there is no value or it is not an integer. Row ids are checked to be above 0 and
// counts against 0 or 1, so a failed lookup cannot pass for a real answer.
std::int64_t merchantStoreInteger(db::AppDatabase& db, const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
    const auto v = db.selectValue(sql, binds);
    return v && std::holds_alternative<std::int64_t>(*v) ? std::get<std::int64_t>(*v) : -1;
}

// Turns an ApiError into the reply it carries, so a refusal can be checked by status and body like
// a success. An error without a reply yields a default ApiReply; other exceptions pass through.
network::ApiReply askPrimary(network::ApiClient& client, const network::ApiRequest& request) {
    try {
        return test::waitFor(client.send(request), 20000);
    } catch (const network::ApiError& e) {
        return e.reply.value_or(network::ApiReply{});
    }
}

// Converts to UTC before formatting and adds the Z by hand. For example, 11:00 local at UTC+8
// becomes 03:00:00Z.
std::string cloudUtc(const QDateTime& at) {
    return at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString() + "Z";
}

// The result the stand-in holds for one of the store's requests; null until the primary reports.
ordered_json reportedResult(const test::StandinCloud& cloud, const std::string& requestId) {
    // Parsing without exceptions turns a malformed body into a discarded value, which fails the
    // is_object check and ends as null, so a poll simply tries again.
    const auto shown = ordered_json::parse(test::cloudCall("GET", cloud.url() + "/standin/merchant-requests/demo-store").body,
                                           nullptr, false);
    if (shown.is_object() && shown.contains("requests"))
        for (const auto& entry : shown["requests"])
            if (entry["request"].value("requestId", "") == requestId)
                return entry["result"];
    return nullptr;
}

std::string queueAtCloud(const test::StandinCloud& cloud, const ordered_json& item) {
    const auto queued = test::cloudCall("POST", cloud.url() + "/standin/merchant-requests/demo-store", item.dump());
    EXPECT_EQ(queued.status, 201) << queued.body;
    // The id in the cloud's reply is the key for everything that follows: the result, the receipt,
    // the log row and the desk's path.
    return ordered_json::parse(queued.body, nullptr, false).value("requestId", "");
}

// True when the cloud holds the receipt row of the request, as the store's cloud sync pushed it.
bool receiptAtCloud(const test::StandinCloud& cloud, const std::string& requestId) {
    // Receipts share the idempotency_keys table with a prefix on the key, so request "abc" is
    // found as "merchant_request:abc".
    const auto rows = ordered_json::parse(
        test::cloudCall("GET", cloud.url() + "/standin/sync/demo-store/rows?table=idempotency_keys").body, nullptr, false);
    if (rows.is_object() && rows["rows"].is_array())
        for (const auto& row : rows["rows"])
            if (row["payload"].value("key", "") == "merchant_request:" + requestId)
                return true;
    return false;
}

// Runs the cloud tick's merchant request pass, as the ticks repeat it, until the stand-in holds the
// request's result: an answer waits for a pass after its receipt has reached the cloud.
bool reportedOnTicks(const test::StandinCloud& cloud, const std::function<void()>& pass, const std::string& requestId) {
    // Ten passes with up to 3 seconds of polling after each bound the wait at roughly 30 seconds
    // plus the passes themselves.
    for (int tick = 0; tick < 10; ++tick) {
        pass();
        if (test::waitUntil([&] { return reportedResult(cloud, requestId).is_object(); }, 3000))
            return true;
    }
    return false;
}

} // namespace

// The three requests build on one another: the edit and the move both name the appointment the
// first one creates, and their preconditions quote its start time. The order therefore matters,
// and ASSERTs stop the test where a later stage would have nothing to work on.
TEST(MerchantRequestsEndToEnd, TheMerchantsBookingAndTheCustomersMoveReachTheStoreAndTheCloudHearsBoth) {
    test::StandinCloud cloud;
    test::BootEnvironment env;
    auto secrets = std::make_shared<storage::InMemorySecureStore>();
    test::useCachedLanKey(*secrets, "shell");
    test::useCachedCertificate(*secrets, "shell");
    // Each call hands out a new wrapper over the same entries, which is how the test later sees
    // the device token the program writes.
    env.secureStore = [secrets](const QString&) { return std::make_unique<MerchantTestSecrets>(secrets); };
    test::DemoProgram program(env);
    program.cloudAddress = cloud.url();
    std::int64_t stylist = 0, service = 0;
    // Seeds the store through a callback and carries the chosen ids out by reference for the
    // requests below.
    ASSERT_TRUE(program.start([&](db::AppDatabase& store) {
        db::AppSettingsStore(store).set(db::FlagSetting{models::kDemoStoreSetting}, true);
        // Keeps the customer's move waiting later on; the merchant's own booking and edit are
        // still expected to apply without the desk.
        store.execute("UPDATE store_settings SET booking_auto_confirm = 0");
        // A stylist who works every day and serves every category.
        stylist = merchantStoreInteger(store, "SELECT id FROM staff WHERE is_active = 1 AND provides_services = 1 ORDER BY id LIMIT 1");
        service = merchantStoreInteger(store, "SELECT id FROM services WHERE is_active = 1 ORDER BY id LIMIT 1");
        // Old schedules, time off and category limits are removed first, so that leftovers in the
        // demonstration data cannot get in the way of the booking.
        store.execute("DELETE FROM staff_schedules WHERE staff_id = ?", {stylist});
        store.execute("DELETE FROM staff_time_off WHERE staff_id = ?", {stylist});
        store.execute("DELETE FROM staff_service_categories WHERE staff_id = ?", {stylist});
        // Minutes 360 to 1320 are 06:00 to 22:00 on all seven weekdays, so 11:00 and the later
        // 14:00 fit whatever day the test runs.
        for (int day = 1; day <= 7; ++day)
            store.execute("INSERT INTO staff_schedules (staff_id, weekday, start_minute, end_minute, created_at) VALUES "
                          "(?, ?, 360, 1320, 0)",
                          {stylist, std::int64_t(day)});
    }));
    // The requests travel through the cloud, so nothing is queued until the token shows the store
    // is linked.
    ASSERT_TRUE(test::waitUntil([&] { return secrets->read("device_token").has_value(); }, 20000)) << "linked";
    boot::CompositionRoot* root = program.shell.root();
    db::AppDatabase& db = *root->database();
    ASSERT_TRUE(program.signIn("2468"));
    const std::shared_ptr<network::ApiClient> client = root->networkProviders()->apiClientProvider().client();
    // Takes the tick's own step so the test can run passes by hand and decide when each one
    // happens.
    const auto steps = root->context().read(boot::providers::cloudTickSteps);
    ASSERT_TRUE(steps && steps->merchantRequestPass);

    // The back office books a new customer four weeks on, 11:00 local, with the stylist.
    const QDateTime start(QDate::currentDate().addDays(28), QTime(11, 0));
    const std::string created = queueAtCloud(
        cloud, {{"kind", "create"},
                {"params",
                 {{"customer", {{"newCustomer", {{"name", "Nora Quill"}, {"phone", "5550177001"}}}}},
                  {"scheduledAt", cloudUtc(start)},
                  {"services", ordered_json::array({{{"serviceId", service}, {"staffId", stylist}}})},
                  {"notes", "Booked by phone"}}}});
    ASSERT_TRUE(reportedOnTicks(cloud, steps->merchantRequestPass, created)) << "the tick's pass reports the answer";
    EXPECT_EQ(reportedResult(cloud, created), (ordered_json{{"status", "applied"}}));
    EXPECT_TRUE(receiptAtCloud(cloud, created)) << "the receipt reached the cloud before the answer";
    // The log ties the cloud's request id to the local appointment; a missing row gives -1 and
    // stops the test below.
    const std::int64_t booked = merchantStoreInteger(db, "SELECT appointment_id FROM merchant_request_log WHERE request_id = ?", {created});
    ASSERT_GT(booked, 0);
    EXPECT_EQ(merchantStoreInteger(db, "SELECT scheduled_at FROM appointments WHERE id = ?", {booked}), start.toSecsSinceEpoch());
    // Several passes may have run by now, so a count of exactly 1 also shows that repeats add no
    // second notification.
    EXPECT_EQ(merchantStoreInteger(db, "SELECT COUNT(*) FROM app_notifications WHERE type = 'merchant_appointment_created' AND "
                               "dedup_key = ? AND related_id = ?",
                           {created, booked}),
              1)
        << "the calendar's bell";

    // The back office lengthens the booked line to 45 minutes.
    const std::int64_t line = merchantStoreInteger(db, "SELECT id FROM appointment_services WHERE appointment_id = ?", {booked});
    const std::int64_t customer = merchantStoreInteger(db, "SELECT customer_id FROM appointments WHERE id = ?", {booked});
    // The preconditions describe the booking as it stands, with the version read from the database
    // just before sending.
    const std::string edited = queueAtCloud(
        cloud, {{"kind", "edit_line"},
                {"appointmentId", booked},
                {"params", {{"lineId", line}, {"durationOverrideMin", 45}}},
                {"preconditions",
                 {{"version", merchantStoreInteger(db, "SELECT version FROM appointments WHERE id = ?", {booked})},
                  {"status", "scheduled"},
                  {"scheduledAt", cloudUtc(start)},
                  {"lines", ordered_json::array()}}}});
    ASSERT_TRUE(reportedOnTicks(cloud, steps->merchantRequestPass, edited));
    EXPECT_EQ(reportedResult(cloud, edited), (ordered_json{{"status", "applied"}}));
    EXPECT_EQ(merchantStoreInteger(db, "SELECT duration_override_min FROM appointment_services WHERE id = ?", {line}), 45);
    // Both columns are in seconds, so 45 minutes must appear as 2700: the edit has to move the
    // appointment's end as well as the line's own duration.
    EXPECT_EQ(merchantStoreInteger(db, "SELECT end_at - scheduled_at FROM appointments WHERE id = ?", {booked}), 45 * 60);

    // The customer asks for the next day at 14:00: the store waits for its desk.
    const QDateTime wanted = start.addDays(1).addSecs(3 * 3600);
    // Differs from the merchant's edit in its origin, in a null version and in naming the customer
    // among the preconditions.
    const std::string moved = queueAtCloud(
        cloud, {{"kind", "reschedule"},
                {"appointmentId", booked},
                {"params", {{"origin", "customer"}, {"scheduledAt", cloudUtc(wanted)}}},
                {"preconditions",
                 {{"version", nullptr},
                  {"status", "scheduled"},
                  {"scheduledAt", cloudUtc(start)},
                  {"lines", ordered_json::array()},
                  {"customerId", customer}}}});
    ordered_json waiting, row;
    // Works by side effect: it keeps the last reply for the failure message and stores the
    // matching entry in `row`, which stays set once found.
    const auto listed = [&] {
        network::ApiRequest list;
        list.path = "/api/customer-reschedules";
        const network::ApiReply reply = askPrimary(*client, list);
        waiting = ordered_json::parse(reply.body, nullptr, false);
        if (reply.status == 200 && waiting.is_array())
            for (const auto& entry : waiting)
                if (entry.value("requestId", "") == moved)
                    row = entry;
        return row.is_object();
    };
    // The wait's own result is dropped because the loop condition looks at `row`; another pass
    // runs only while the request is not yet listed.
    for (int tick = 0; tick < 10 && !row.is_object(); ++tick) {
        steps->merchantRequestPass();
        test::waitUntil(listed, 3000);
    }
    ASSERT_TRUE(row.is_object()) << waiting.dump();
    EXPECT_EQ(row["appointmentId"], booked);
    EXPECT_EQ(row["customerName"], "Nora Quill");
    // Checked only after the desk's list shows the request, so the silence means a pending
    // decision and not a request that never arrived.
    EXPECT_TRUE(reportedResult(cloud, moved).is_null()) << "nothing is told the cloud while the desk decides";
    EXPECT_EQ(merchantStoreInteger(db, "SELECT scheduled_at FROM appointments WHERE id = ?", {booked}), start.toSecsSinceEpoch());

    network::ApiRequest accept;
    accept.method = "POST";
    accept.path = "/api/customer-reschedules/" + moved + "/accept";
    accept.body = ordered_json{{"force", false}};
    const network::ApiReply accepted = askPrimary(*client, accept);
    ASSERT_EQ(accepted.status, 200) << accepted.body;
    EXPECT_EQ(ordered_json::parse(accepted.body), (ordered_json{{"appointmentId", booked}}));
    // The booking has moved as soon as the desk's call returns, before any further pass; the cloud
    // learns of it only through the passes below.
    EXPECT_EQ(merchantStoreInteger(db, "SELECT scheduled_at FROM appointments WHERE id = ?", {booked}), wanted.toSecsSinceEpoch());
    ASSERT_TRUE(reportedOnTicks(cloud, steps->merchantRequestPass, moved)) << "the passes after the desk's answer report it";
    EXPECT_EQ(reportedResult(cloud, moved), (ordered_json{{"status", "applied"}}));
    EXPECT_TRUE(receiptAtCloud(cloud, moved));
    // Expects a true 0, since a failed lookup would give -1: the answered request has left the
    // waiting table.
    EXPECT_EQ(merchantStoreInteger(db, "SELECT COUNT(*) FROM customer_reschedule_requests WHERE request_id = ?", {moved}), 0);
}
