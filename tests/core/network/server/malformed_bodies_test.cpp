// Every write route of the primary, sent the bodies a careless or hostile device on the store's
// network could send: each member of a valid sample body turned into a wrong type, null, an
// out-of-range or non-finite number, a huge text or a deep nesting, or left out, and whole bodies
// that are no JSON, the wrong kind of JSON or nested past any stack. No answer may be a server
// failure, and a refusal writes nothing.
//
// The routes come from the registry's own list (Router::routes(), with every optional part of the
// server mounted): each write route (any method but GET) needs at least one row in
// `malformedBodyRoutes`, and the appointment dispatcher (PATCH /api/appointments/<id>) one row for each
// kind of body it takes. A write route without a row fails the test. A row names the method, the path
// (with the ids of the fixture's rows), a sample body the route accepts and the status it answers to
// it; a route without a body takes `kNoBody` and is sent only the whole-body forms.

#include "core/appointments/appointment_body.h"
#include "core/data/changed_domains.h"
#include "core/egift/egift_service.h"
#include "core/egift/egift_test_cloud.h"
#include "core/storage/secure_credential_store.h"
#include "core/network/server/local_server.h"
#include "core/observability/pending_event_queue.h"
#include "core/online_booking/booking_deposits_client.h"
#include "core/observability/remote_log_request_store.h"
#include "core/tickets/ticket_edit_fixture.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace glimmerpad;
using namespace glimmerpad::test;
using json = nlohmann::json;

namespace malformed_bodies {

// A sample whose route reads no body.
const json kNoBody = json::value_t::discarded;

struct WriteRoute {
    std::string method;
    std::string path;
    json sample;       // kNoBody, an object or a list
    int sampleStatus;  // what the route answers to the sample
    std::map<std::string, std::string> headers = {}; // besides the action token; may replace the LAN session
};

// A booking outbox pull that found nothing new.
QCoro::Task<network::BookingPullOutcome> pulledNothing() {
    co_return network::BookingPullOutcome::ok;
}

// The parts of a server that only some stores have: a cloud link (here without an endpoint, so no
// call leaves the process), the event intake of the secondaries and the demonstration data set.
struct OptionalServerParts {
    TempDir dir;
    device::InMemoryDevicePreferences prefs;
    std::shared_ptr<obs::PendingEventQueue> queue = std::make_shared<obs::PendingEventQueue>(
        dir.path() + "/pending.jsonl", "dev-primary", 500, 2097152, [] { return std::int64_t{1'741'186'800'000}; });
    obs::RemoteLogRequestStore logs{prefs, dir.path() + "/remote_logs", [] { return std::int64_t{1'741'186'800'000}; }};
    // The e-gift ledger over a scripted cloud that knows one card.
    ScriptedEgiftCloud egiftCloud;
    storage::InMemorySecureStore egiftSecrets;
    egift::EgiftCardSeal egiftSeal{egiftSecrets};
    std::unique_ptr<egift::EgiftService> egiftService;
    // The cloud's online deposits; with no cloud endpoint every deposit action stops at "not_onboarded".
    std::shared_ptr<online_booking::BookingDepositsClient> deposits =
        std::make_shared<online_booking::BookingDepositsClient>(std::make_shared<network::CloudHttpClient>());

    void addTo(network::ServerDeps& deps) {
        network::CloudBridgeDeps link;
        link.endpoint = [] { return std::optional<std::string>(); };
        link.storeId = [] { return std::optional<std::string>("s1"); };
        link.deviceToken = [] { return std::optional<std::string>("tok-1"); };
        link.uploadEnabled = [] { return true; };
        deps.cloudBridges = link;
        network::ObsIntakeDeps intake;
        intake.queue = queue;
        intake.remoteLogs = &logs;
        intake.poke = [] {};
        intake.afterUpload = [] {};
        intake.captureEnabled = [] { return false; };
        deps.obsIntake = intake;
        deps.seedDemoData = [](db::AppDatabase&) {}; // a data set of nothing
        deps.bookingOutboxPull = [] { return pulledNothing(); };
        if (!egiftService) {
            egiftCloud.cards.push_back({"6000100000000100", {"****0100", 10000, "active"}});
            egift::EgiftServiceDeps ledger;
            ledger.database = deps.database;
            ledger.cloud = &egiftCloud;
            ledger.seal = &egiftSeal;
            egiftService = std::make_unique<egift::EgiftService>(std::move(ledger));
        }
        deps.egiftService = egiftService.get();
        deps.egiftCloud = &egiftCloud;
        deps.bookingDeposits = deposits;
    }
};

// A store with a row of every kind the routes below name, served with every optional part.
struct MalformedStore : OptionalServerParts, TicketEditStore {
    std::string allToken; // every permission, staff member anna
    std::int64_t ticket = 0, serviceLine = 0, productLine = 0, giftCardLine = 0, packageLine = 0;
    std::int64_t otherTicket = 0;
    std::int64_t voucherTicket = 0, voucherLine = 0;
    std::int64_t customerPackage = 0;
    std::int64_t packageDefinition = 0, certificate = 0, role = 0, timeOffType = 0, timeOff = 0, clockEntry = 0;
    std::int64_t notification = 0, cancelReason = 0, voidReason = 0, paymentType = 0;
    std::int64_t productCategory = 0, trimId = 0;
    std::int64_t paidTicket = 0; // one cut, paid in cash
    std::int64_t customerNote = 0, tier = 0;
    double ticketTotal = 0;
    std::int64_t appointment = 0, appointmentLine = 0, room = 0, bookableWindow = 0, waitlistEntry = 0;
    std::int64_t cashMovement = 0;
    std::string ownLan; // the primary's own device

    // The headers of a request of the primary's own client.
    std::map<std::string, std::string> ownDevice() const { return {{"Authorization", "Bearer " + ownLan}}; }

    MalformedStore() {
        ownLan = fx.sessionFor(fx.primary.id).token;
        pipeline = network::buildPipeline(deps(), fx.routes());
        allToken = fx.tokens.mint(PermissionSet::all(), true, anna, 43200s).token;
        packageDefinition = insert("INSERT INTO service_packages (name, type, price, service_id, total_sessions) "
                                   "VALUES ('Five cuts', 'sessions', 180, ?, 5)",
                                   {cutId});
        certificate = insert("INSERT INTO service_packages (name, type, price, service_id, total_sessions, "
                             "is_certificate) VALUES ('Cut gift', 'sessions', 40, ?, 1, 1)",
                             {cutId});
        const nlohmann::json body = {{"customerId", customerId},
                                     {"services", {{{"serviceId", cutId}, {"staffId", anna}}}},
                                     {"products", {{{"productId", shampooId}, {"quantity", 1}}}}};
        const Reply created = post("/api/tickets", body, allToken);
        EXPECT_EQ(created.status, 201) << created.raw;
        ticket = created.body.value("id", std::int64_t{0});
        serviceLine = created.body["serviceLineIds"][0].get<std::int64_t>();
        productLine = created.body["productLineIds"][0].get<std::int64_t>();
        giftCardLine = lineOf(post(at("/gift-cards"), {{"code", "GC-100"}, {"amount", 50}}, allToken));
        packageLine =
            lineOf(post(at("/packages"), {{"packageId", packageDefinition}, {"customerId", customerId}}, allToken));
        otherTicket = createTicket();
        voucherTicket = createTicket();
        const Reply voucher = post("/api/tickets/" + std::to_string(voucherTicket) + "/vouchers",
                                   {{"packageId", certificate}, {"code", "GIFT-900"}, {"staffId", ben}}, allToken);
        voucherLine = lineOf(voucher);
        role = insert("INSERT INTO roles (name) VALUES ('Desk')");
        timeOffType = insert("INSERT INTO time_off_types (name, color, created_at) VALUES ('Course', '#112233', 0)");
        productCategory = insert("INSERT INTO categories (name, type) VALUES ('Retail', 'product')");
        trimId = insert("INSERT INTO services (name, price, category_id) VALUES ('Trim', 15, ?)", {categoryId});
        ticketTotal = 40 + 12 + 50 + 180; // the cut, the shampoo, the gift card and the package; no tax here
        paidTicket = createTicket({{"services", {{{"serviceId", cutId}, {"staffId", anna}}}}});
        const Reply paid = post("/api/tickets/" + std::to_string(paidTicket) + "/checkout",
                                {{"payments", {{{"method", "cash"}, {"amount", 40}}}}, {"quotedTotal", 40}},
                                allToken);
        EXPECT_EQ(paid.status, 200) << paid.raw;
        timeOff = insert("INSERT INTO staff_time_off (staff_id, start_at, end_at, type, created_at) "
                         "VALUES (?, 1900000000, 1900003600, 'sick', 0)",
                         {ben});
        clockEntry = insert("INSERT INTO time_clocks (staff_id, clocked_in_at, clocked_out_at) "
                            "VALUES (?, 1700000000, 1700003600)",
                            {ben});
        notification = insert("INSERT INTO app_notifications (type, title, created_at) VALUES ('t', 'T', 0)");
        cancelReason = insert("INSERT INTO cancel_reason_types (name, created_at) VALUES ('No show', 0)");
        voidReason = insert("INSERT INTO void_reason_types (name, created_at) VALUES ('Mistake', 0)");
        paymentType = insert("INSERT INTO payment_types (name, created_at) VALUES ('Cheque', 0)");
        room = insert("INSERT INTO resources (name, type, capacity, created_at) VALUES ('Room', 'room', 1, 0)");
        waitlistEntry = insert("INSERT INTO waitlist (customer_id, created_at) VALUES (?, 0)", {customerId});
        bookableWindow = insert("INSERT INTO service_availability (service_id, weekday, start_minute, end_minute) "
                                "VALUES (?, 3, 600, 720)",
                                {cutId});
        appointment = insert("INSERT INTO appointments (customer_id, scheduled_at, end_at, status) "
                             "VALUES (?, 1930000000, 1930001800, 'scheduled')",
                             {customerId});
        appointmentLine = insert("INSERT INTO appointment_services (appointment_id, service_id, staff_id, sort_order) "
                                 "VALUES (?, ?, ?, 0)",
                                 {appointment, cutId, anna});
        cashMovement = insert("INSERT INTO cash_movements (session_id, type, amount, created_at) VALUES (?, 'pay_in', 5, 0)",
                              {sessionId});
        db->execute("UPDATE customers SET store_credit = 20 WHERE id = ?", {customerId});
        customerNote = insert("INSERT INTO customer_notes (customer_id, content, created_at, updated_at) "
                              "VALUES (?, 'Likes tea', 0, 0)",
                              {customerId});
        tier = insert("INSERT INTO membership_tiers (name, min_spend, discount_rate) VALUES ('Gold', 500, 0.1)");
        customerPackage = insert("INSERT INTO customer_packages (customer_id, package_id, name, type, paid_amount, "
                                 "total_sessions, remaining_sessions, purchased_at) VALUES (?, ?, 'Five cuts', "
                                 "'sessions', 180, 5, 5, 0)",
                                 {customerId, packageDefinition});
    }

    network::ServerDeps deps() {
        network::ServerDeps d = fx.deps();
        d.syncNow = [this] { ++syncs; };
        addTo(d);
        return d;
    }
    std::string at(const std::string& tail) const { return "/api/tickets/" + std::to_string(ticket) + tail; }
    static std::int64_t lineOf(const Reply& r) {
        EXPECT_EQ(r.status, 200) << r.raw;
        return r.body.value("lineId", std::int64_t{0});
    }
};

std::string id(std::int64_t value) {
    return std::to_string(value);
}

// The write routes, each with a sample it accepts.
std::vector<WriteRoute> malformedBodyRoutes(const MalformedStore& s) {
    const std::string t = "/api/tickets/" + id(s.ticket);
    const std::string sl = id(s.serviceLine), pl = id(s.productLine);
    const std::string a = "/api/appointments/" + id(s.appointment);
    const json scheduleShift = {{"id", nullptr}, {"weekday", 1}, {"startMinute", 540}, {"endMinute", 1020},
                                {"effectiveDate", nullptr}};
    const json clockTimes = {{"clockedInAt", "2024-01-02T09:00:00"}, {"clockedOutAt", "2024-01-02T17:00:00"}};
    return {
        // tickets
        {"POST", "/api/tickets",
         {{"customerId", s.customerId},
          {"notes", "walk-in"},
          {"services", {{{"serviceId", s.cutId}, {"staffId", s.anna}, {"customPrice", 35}}}},
          {"products", {{{"productId", s.shampooId}, {"quantity", 1}, {"staffId", s.ben}}}}},
         201},
        {"POST", t + "/services", {{"serviceId", s.cutId}, {"staffId", s.ben}, {"customerId", s.customerId}}, 200},
        {"POST", t + "/products", {{"productId", s.shampooId}, {"quantity", 2}, {"staffId", s.ben}}, 200},
        {"PATCH", t + "/services/" + sl + "/price", {{"price", 30}}, 200},
        {"PATCH", t + "/products/" + pl + "/price", {{"price", 10}}, 200},
        {"PATCH", t + "/products/" + pl, {{"quantity", 3}}, 200},
        {"PATCH", t + "/products/" + pl + "/seller", {{"staffId", s.ben}}, 200},
        {"POST", t + "/gift-cards", {{"code", "GC-200"}, {"amount", 25}, {"promoRuleId", nullptr}}, 200},
        {"POST", t + "/packages",
         {{"packageId", s.packageDefinition}, {"customerId", s.customerId}, {"staffId", s.ben}}, 200},
        {"POST", t + "/vouchers",
         {{"packageId", s.certificate}, {"code", "GIFT-001"}, {"staffId", s.ben}, {"recipientName", "Dora"}}, 200},
        {"PATCH", t + "/services/" + sl + "/redemption", {{"customerPackageId", nullptr}, {"voucherCode", nullptr}},
         200},
        {"PATCH", t + "/services/" + sl + "/resource", {{"resourceId", nullptr}}, 200},
        {"PATCH", t + "/customer", {{"customerId", nullptr}}, 200},
        {"PATCH", t + "/notes", {{"notes", "no fragrance"}}, 200},
        {"PATCH", t + "/start-service", {{"ticketServiceId", s.serviceLine}, {"staffId", s.anna}}, 200},
        {"PATCH", t + "/complete-service", {{"ticketServiceId", s.serviceLine}}, 200},
        {"PATCH", t + "/reassign-staff", {{"ticketServiceId", s.serviceLine}, {"staffId", s.ben}}, 200},
        {"POST", t + "/split", {{"guestIndex", 1}}, 400},
        {"POST", "/api/tickets/" + id(s.otherTicket) + "/merge", {{"targetTicketId", s.ticket}}, 200},
        {"POST", t + "/merge-from", {{"sourceTicketIds", {s.otherTicket}}}, 200},
        {"POST", t + "/discard-empty", {{"createKey", "k-1"}, {"deviceId", "dev-secondary"}}, 403},
        {"POST", t + "/receipt", kNoBody, 200},
        {"DELETE", t + "/services/" + sl, kNoBody, 200},
        {"DELETE", t + "/products/" + pl, kNoBody, 200},
        {"DELETE", t + "/gift-cards/" + id(s.giftCardLine), kNoBody, 200},
        {"DELETE", t + "/packages/" + id(s.packageLine), kNoBody, 200},
        // staff
        {"POST", "/api/staff",
         {{"name", "Zoe"},
          {"pin", "8642"},
          {"roleId", s.role},
          {"phone", "0912000000"},
          {"email", "zoe@example.com"},
          {"defaultCommissionRate", 0.4},
          {"hourlyRate", 12},
          {"commissionType", "percent"},
          {"bookingDepositRequired", false},
          {"providesServices", true},
          {"serviceCategoryIds", {s.categoryId}}},
         201},
        {"PATCH", "/api/staff/" + id(s.ben),
         {{"name", "Ben B"}, {"roleId", s.role}, {"hourlyRate", 14}, {"serviceCategoryIds", {s.categoryId}}}, 200},
        {"PUT", "/api/staff/order", {{{"id", s.ben}, {"displayOrder", 3}}}, 200},
        {"DELETE", "/api/staff/" + id(s.ben), kNoBody, 200},
        {"PUT", "/api/staff/" + id(s.ben) + "/schedule", {scheduleShift}, 200},
        {"POST", "/api/staff/" + id(s.ben) + "/time-off",
         {{"startAt", "2030-01-02T09:00:00"}, {"endAt", "2030-01-02T17:00:00"}, {"type", "sick"}, {"note", "flu"}},
         200},
        {"DELETE", "/api/staff/" + id(s.ben) + "/time-off/" + id(s.timeOff), kNoBody, 200},
        {"POST", "/api/staff/clock-in", {{"staffId", s.ben}}, 200},
        {"POST", "/api/staff/" + id(s.ben) + "/time-clocks", clockTimes, 200},
        {"PATCH", "/api/staff/time-clocks/" + id(s.clockEntry), clockTimes, 200},
        {"DELETE", "/api/staff/time-clocks/" + id(s.clockEntry), kNoBody, 200},
        {"POST", "/api/roles", {{"name", "Front"}, {"permissions", {"editOrderItems"}}}, 201},
        {"PATCH", "/api/roles/" + id(s.role), {{"name", "Desk 2"}, {"permissions", {"editOrderItems"}}}, 200},
        {"DELETE", "/api/roles/" + id(s.role), kNoBody, 200},
        {"POST", "/api/time-off-types", {{"name", "Study"}, {"effect", "available"}, {"color", "#112233"}}, 200},
        {"PATCH", "/api/time-off-types/" + id(s.timeOffType), {{"name", "Ill"}, {"sortOrder", 4}}, 200},
        // catalogue
        {"POST", "/api/categories", {{"name", "Nails"}, {"type", "service"}}, 201},
        {"PATCH", "/api/categories/" + id(s.categoryId), {{"name", "Hair care"}}, 200},
        {"PATCH", "/api/categories/" + id(s.categoryId) + "/deactivate", kNoBody, 200},
        {"PATCH", "/api/categories/" + id(s.categoryId) + "/activate", kNoBody, 200},
        {"PATCH", "/api/categories/reorder", {{{"id", s.categoryId}, {"sortOrder", 2}}}, 200},
        {"POST", "/api/products", {{"name", "Gel"}, {"price", 5}, {"categoryId", s.productCategory}, {"stock", 3}}, 201},
        {"PATCH", "/api/products/" + id(s.shampooId), {{"name", "Shampoo 2"}, {"price", 13}, {"stock", 4}}, 200},
        {"PATCH", "/api/products/" + id(s.shampooId) + "/deactivate", kNoBody, 200},
        {"PATCH", "/api/products/reorder", {{{"id", s.shampooId}, {"sortOrder", 2}}}, 200},
        {"POST", "/api/services",
         {{"name", "Trim"}, {"price", 20}, {"categoryId", s.categoryId}, {"durationMinutes", 30}}, 201},
        {"PATCH", "/api/services/" + id(s.cutId), {{"name", "Cut 2"}, {"price", 45}}, 200},
        {"POST", "/api/services/" + id(s.cutId) + "/activate", kNoBody, 200},
        {"DELETE", "/api/services/" + id(s.colourId), kNoBody, 200},
        {"PATCH", "/api/services/reorder", {{{"id", s.cutId}, {"sortOrder", 2}}}, 200},
        {"PUT", "/api/services/" + id(s.cutId) + "/add-ons", {{"addOnServiceIds", {s.trimId}}}, 200},
        {"POST", "/api/payment-types", {{"name", "Voucher card"}}, 201},
        {"PATCH", "/api/payment-types/" + id(s.paymentType), {{"isActive", false}, {"sortOrder", 2}}, 200},
        {"POST", "/api/cancel-reason-types", {{"name", "Late"}}, 201},
        {"PATCH", "/api/cancel-reason-types/" + id(s.cancelReason), {{"name", "Very late"}, {"sortOrder", 1}}, 200},
        {"DELETE", "/api/cancel-reason-types/" + id(s.cancelReason), kNoBody, 200},
        {"POST", "/api/void-reason-types", {{"name", "Typo"}}, 201},
        {"PATCH", "/api/void-reason-types/" + id(s.voidReason), {{"name", "Wrong item"}, {"sortOrder", 1}}, 200},
        {"DELETE", "/api/void-reason-types/" + id(s.voidReason), kNoBody, 200},
        // checkout and reversals
        {"POST", t + "/checkout", {{"payments", {{{"method", "cash"}, {"amount", s.ticketTotal}}}}, {"quotedTotal", s.ticketTotal}},
         200},
        {"POST", "/api/tickets/" + id(s.paidTicket) + "/refunds", {{"kind", "amount"}, {"amount", 5}}, 200},
        {"PATCH", "/api/tickets/" + id(s.paidTicket) + "/void", {{"reason", "client left"}}, 200},
        // cash session and reports
        {"POST", "/api/sessions/open", {{"startingFloat", 100}}, 409},
        {"PATCH", "/api/sessions/" + id(s.sessionId) + "/starting-float", {{"startingFloat", 150}}, 200},
        {"POST", "/api/sessions/" + id(s.sessionId) + "/cash-movements",
         {{"type", "pay_out"}, {"amount", 12.5}, {"reason", "milk"}}, 201},
        {"DELETE", "/api/sessions/" + id(s.sessionId) + "/cash-movements/" + id(s.cashMovement), kNoBody, 200},
        {"POST", "/api/sessions/" + id(s.sessionId) + "/receipt", kNoBody, 200},
        {"POST", "/api/sessions/" + id(s.sessionId) + "/close", {{"countedCash", 100}, {"notes", "short"}}, 200},
        {"POST", "/api/reports/receipt",
         {{"section", "revenue"},
          {"from", "2031-03-01"},
          {"to", "2031-03-07"},
          {"data",
           {{"grossSales", 120}, {"discounts", 0}, {"netSales", 120}, {"tax", 0}, {"surcharge", 0}, {"tips", 10},
            {"totalCollected", 130}, {"giftCardSales", 0}, {"ticketCount", 3}, {"avgTicket", 40}}}},
         200},
        // customers
        {"POST", "/api/customers",
         {{"name", "Dora"},
          {"phone", "555-010-0100"},
          {"email", "dora@example.com"},
          {"notes", "Latex allergy"},
          {"tags", {"vip"}},
          {"birthday", "1990-04-02"},
          {"referralSource", "Walk-in"}},
         201},
        {"PATCH", "/api/customers/" + id(s.customerId),
         {{"name", "Chloe B"},
          {"phone", "5550100200"},
          {"email", "chloe@example.com"},
          {"tags", {"regular"}},
          {"birthday", "1991-05-03T00:00:00"},
          {"referralSource", "Friend"}},
         200},
        {"DELETE", "/api/customers/" + id(s.customerId), kNoBody, 200},
        {"POST", "/api/customers/" + id(s.customerId) + "/store-credit", {{"amount", 5}, {"reason", "goodwill"}}, 200},
        {"POST", "/api/customer-packages/" + id(s.customerPackage) + "/reversal-preview", {{"kind", "refund"}, {"amount", 10}}, 200},
        {"POST", "/api/customer-packages/" + id(s.customerPackage) + "/adjust", {{"sessionsDelta", -1}, {"reason", "typo"}}, 200},
        {"POST", "/api/customer-packages/" + id(s.customerPackage) + "/extend", {{"newExpiresAt", "2030-01-01"}}, 200},
        {"POST", "/api/customer-packages/" + id(s.customerPackage) + "/refund",
         {{"refundAmount", 10}, {"clawbackAmount", 0}, {"reason", "moving"}}, 200},
        {"POST", "/api/customer-packages/" + id(s.customerPackage) + "/void", {{"reason", "mistake"}}, 200},
        {"POST", "/api/customers/" + id(s.customerId) + "/store-credit", {{"targetBalance", 12.5}}, 200},
        {"POST", "/api/customers/" + id(s.customerId) + "/notes",
         {{"content", "Prefers mornings"}, {"type", "preference"}, {"isPinned", true}}, 201},
        {"PATCH", "/api/customers/" + id(s.customerId) + "/notes/" + id(s.customerNote),
         {{"content", "Likes green tea"}, {"type", "general"}, {"isPinned", false}}, 200},
        {"DELETE", "/api/customers/" + id(s.customerId) + "/notes/" + id(s.customerNote), kNoBody, 200},
        {"POST", "/api/membership/tiers",
         {{"name", "Silver"}, {"minSpend", 200}, {"discountRate", 0.05}, {"colorHex", "#A8B2C0"}, {"iconName", "star"}},
         201},
        {"PATCH", "/api/membership/tiers/" + id(s.tier),
         {{"name", "Gold+"}, {"minSpend", 600}, {"discountRate", 0.12}, {"colorHex", "#C9A96E"}}, 200},
        {"DELETE", "/api/membership/tiers/" + id(s.tier), kNoBody, 200},
        // settings, bells, administration
        {"PATCH", "/api/store-settings", {{"storeName", "Glow"}, {"taxRate", 0.05}, {"loyaltyEnabled", true}}, 200},
        {"PUT", "/api/settings/locale_code", {{"value", "en"}}, 200},
        // the cloud identity and the onboarding flag, sent as the primary's own client sends them
        {"PUT", "/api/cloud/identity", {{"storeId", "st-1"}, {"storeCode", "GLOW1"}}, 200, s.ownDevice()},
        {"POST", "/api/onboarding/complete", kNoBody, 200, s.ownDevice()},
        {"POST", "/api/holidays/batch", {{"startDate", "2031-01-01"}, {"endDate", "2031-01-03"}}, 200},
        {"POST", "/api/notifications/" + id(s.notification) + "/read", kNoBody, 200},
        {"POST", "/api/notifications/read-all", kNoBody, 200},
        {"DELETE", "/api/notifications", kNoBody, 200},
        // appointments
        {"POST", "/api/appointments",
         {{"customerId", s.customerId},
          {"scheduledAt", "2031-03-05T10:00:00"},
          {"notes", "first visit"},
          {"services",
           {{{"serviceId", s.cutId}, {"staffId", s.anna}, {"guestIndex", 0}, {"customerPackageId", nullptr}},
            {{"serviceId", s.cutId}, {"staffId", s.ben}, {"guestIndex", 1}}}},
          {"timing", {{{"startOffsetMin", 0}, {"durationOverrideMin", 30}}, {{"startOffsetMin", 0}}}},
          {"guests", {{{"guestIndex", 1}, {"name", "Dora"}, {"phone", "5550101"}}}},
          {"resourceIds", {s.room}},
          {"ignoreStaffConflict", false}},
         201},
        {"POST", "/api/appointments/recurring",
         {{"customerId", s.customerId},
          {"scheduledAt", "2031-03-05T12:00:00"},
          {"recurrence", "weekly"},
          {"occurrences", 2},
          {"notes", "standing"},
          {"services", {{{"serviceId", s.cutId}, {"staffId", s.ben}, {"customerPackageId", nullptr}}}}},
         201},
        {"POST", a + "/move", {{"scheduledAt", "2031-03-04T14:00:00"}, {"services", {{{"id", s.appointmentLine}, {"staffId", s.ben}}}}},
         200},
        {"POST", a + "/preview", {{"reschedule", {{"scheduledAt", "2031-03-04T11:00:00"}}}}, 200},
        {"POST", a + "/preview", {{"editLine", {{"lineId", s.appointmentLine}, {"staffId", s.ben}}}, {"alsoStaffIds", {s.anna}}},
         200},
        {"PATCH", a, {{"status", "checked_in"}, {"linePrices", {{id(s.appointmentLine), 35}}}}, 200},
        {"PATCH", a,
         {{"guest", {{"action", "add"}, {"customerId", nullptr}, {"services", {{{"serviceId", s.cutId}, {"staffId", s.ben}}}}}}},
         200},
        {"PATCH", a, {{"guest", {{"action", "set"}, {"guestIndex", 0}, {"name", "Chloe"}, {"phone", nullptr}}}}, 400},
        {"PATCH", a, {{"line", {{"action", "add"}, {"guestIndex", 0}, {"serviceId", s.cutId}, {"staffId", s.anna}}}}, 200},
        {"PATCH", a, {{"line", {{"action", "replace"}, {"lineId", s.appointmentLine}, {"serviceId", s.trimId}}}}, 200},
        {"PATCH", a, {{"editLine", {{"lineId", s.appointmentLine}, {"staffId", s.ben}, {"durationOverrideMin", 40}}}}, 200},
        {"PATCH", a, {{"timing", {{{"id", s.appointmentLine}, {"startOffsetMin", 15}, {"durationOverrideMin", 30}}}}}, 200},
        {"PATCH", a, {{"scheduledAt", "2031-03-04T11:00:00"}}, 200},
        {"PATCH", a, {{"overrideMinutes", 45}}, 200},
        {"PATCH", a, {{"resourceIds", {s.room}}}, 200},
        {"PATCH", a, {{"services", {{{"id", s.appointmentLine}, {"staffId", s.ben}}}}}, 200},
        {"PATCH", a, {{"status", "cancelled"}, {"notes", "called off"}, {"cancelReason", "ill"}}, 200},
        {"PATCH", a + "/series-scope", {{"scope", "all"}, {"updates", {{"status", "cancelled"}, {"cancelReason", "ill"}}}},
         200},
        {"DELETE", a, kNoBody, 200},
        {"PATCH", a, {{"reopen", true}}, 409},
        {"PATCH", a, {{"status", "scheduled"}}, 409},
        // tickets: vouchers, approvals, tips and the checkout's previews
        {"DELETE", "/api/tickets/" + id(s.voucherTicket) + "/vouchers/" + id(s.voucherLine), kNoBody, 200},
        {"POST", t + "/checkout-approval", {{"discountAmount", 5}, {"commitKey", "k-approval"}}, 200},
        {"POST", "/api/checkout/quote", {{"ticketId", s.ticket}, {"taxExempt", false}}, 200},
        {"POST", "/api/checkout/tender-preview",
         {{"ticketId", s.ticket}, {"legs", {{{"method", "cash"}, {"amount", 10}, {"tendered", 20}}}}}, 200},
        {"POST", "/api/tickets/" + id(s.paidTicket) + "/tip-allocations",
         {{"allocations", {{{"staffId", s.anna}, {"amountCents", 0}}}}}, 200},
        {"POST", "/api/tickets/" + id(s.paidTicket) + "/adjust-tip-preview", {{"newTipCents", 500}}, 409},
        {"POST", "/api/tickets/" + id(s.paidTicket) + "/adjust-tip", {{"newTipCents", 500}}, 409},
        // reversals: previews, exchanges, reopen and the card reversal holds
        {"POST", "/api/tickets/" + id(s.paidTicket) + "/reversal-preview", {{"kind", "refund"}, {"amount", 5}}, 200},
        {"POST", "/api/tickets/" + id(s.paidTicket) + "/exchange-preview",
         {{"returns", {{{"sourceId", s.serviceLine}, {"quantity", 1}}}}, {"adds", {{{"productId", s.shampooId}, {"quantity", 1}}}}},
         409},
        {"POST", "/api/tickets/" + id(s.paidTicket) + "/exchanges",
         {{"returns", {{{"sourceId", s.serviceLine}, {"quantity", 1}}}}, {"adds", {{{"productId", s.shampooId}, {"quantity", 1}}}}},
         409},
        {"PATCH", "/api/tickets/" + id(s.paidTicket) + "/reopen", {{"reason", "wrong tender"}}, 409},
        {"POST", "/api/tickets/" + id(s.paidTicket) + "/card-reversal-hold",
         {{"purpose", "refund"}, {"amount", 5}, {"origMerchantOrderNo", "M-1"}}, 200, {{"X-Card-Reversal-Hold", "hold-1"}}},
        {"DELETE", "/api/tickets/" + id(s.paidTicket) + "/card-reversal-hold", kNoBody, 200,
         {{"X-Card-Reversal-Hold", "hold-1"}}},
        {"POST", "/api/tickets/" + id(s.paidTicket) + "/card-reversal-hold/clear",
         {{"attestation", "terminal_shows_no_reversal"}, {"reason", "terminal restarted"}}, 200},
        // e-gift: a lookup the cloud answers, a create of a lookup the primary does not hold, and the
        // writes of a deduction and a return that do not exist
        {"POST", "/api/egift/lookup", {{"cardNumber", "6000 1000 0000 0100"}}, 200},
        {"POST", "/api/egift/deductions",
         {{"ticketId", s.ticket}, {"lookupId", "gone"}, {"amountCents", 500},
          {"checkout", {{"payments", {{{"method", "egift_card"}, {"amount", 5}}}}}}},
         409},
        {"POST", "/api/egift/deductions/999999/retry", kNoBody, 404},
        {"POST", "/api/egift/deductions/999999/card-started", {{"started", true}}, 404},
        {"POST", "/api/egift/deductions/999999/release", kNoBody, 404},
        {"POST", "/api/egift/returns/999999/resolve-cash", {{"note", "paid at the desk"}}, 404},
        // online deposits: the store has no cloud endpoint
        {"POST", "/api/online-deposits/dep-1/refund", {{"bookingId", "bk-1"}, {"refundCents", 500}}, 409},
        {"POST", "/api/online-deposits/by-booking/bk-1/refund", {{"refundCents", 500}}, 409},
        {"POST", "/api/online-deposits/dep-1/retry-refund", {{"bookingId", "bk-1"}}, 409},
        {"POST", "/api/online-deposits/dep-1/mark-handled", {{"bookingId", "bk-1"}}, 409},
        {"POST", "/api/online-deposits/by-booking/bk-1/resolve", kNoBody, 404},
        {"POST", "/api/online-deposits/ticket-refund/999999/resolve", kNoBody, 404},
        {"POST", "/api/online-deposits/by-booking/bk-1/discard", kNoBody, 404},
        {"POST", "/api/online-deposits/ticket-refund/999999/discard", kNoBody, 404},
        // gift certificates (no certificate has this id)
        {"POST", "/api/vouchers/999999/refund-preview", kNoBody, 404},
        {"POST", "/api/vouchers/999999/refund", {{"reason", "changed mind"}, {"bookOnly", true}}, 404},
        // the card journal's batch close and the unbooked card charges
        {"POST", "/api/card-transactions/close-batch", {{"batchNo", "B1"}, {"terminalIp", "10.0.0.5"}}, 200},
        {"POST", "/api/unbooked-card-charges", {{"items", json::array()}}, 200},
        {"POST", "/api/unbooked-card-charges/999/resolve", {{"action", "resolved"}, {"note", "settled by phone"}}, 404},
        // store gift cards and their promotion rules
        {"PATCH", "/api/gift-cards/999/deactivate", kNoBody, 200},
        {"PATCH", "/api/gift-cards/999/activate", kNoBody, 200},
        {"POST", "/api/gift-cards/999/adjust", {{"amount", 5}, {"reason", "correction"}}, 404},
        {"POST", "/api/gift-cards/999/refund-preview", kNoBody, 404},
        {"POST", "/api/gift-cards/999/refund", {{"reason", "changed mind"}, {"bookOnly", true}}, 404},
        {"POST", "/api/gift-card-promo-rules", {{"name", "Spring"}, {"threshold", 100}, {"bonus", 10}}, 200},
        {"PATCH", "/api/gift-card-promo-rules/999", {{"bonus", 5}}, 404},
        {"DELETE", "/api/gift-card-promo-rules/999", kNoBody, 404},
        // staff sign-in and the clock by PIN
        {"POST", "/api/staff/auth", {{"pin", "0000"}, {"requiredPermission", "accessReports"}}, 401},
        {"POST", "/api/staff/owner-pin-reset", {{"staffId", s.anna}, {"pin", "1357"}, {"token", "cloud-token"}}, 429},
        {"POST", "/api/staff/clock-out", {{"staffId", s.ben}}, 404},
        {"POST", "/api/staff/clock-toggle", {{"pin", "0000"}}, 429}, // the wrong PINs above count
        {"DELETE", "/api/time-off-types/" + id(s.timeOffType), kNoBody, 200},
        {"PATCH", "/api/products/" + id(s.shampooId) + "/activate", kNoBody, 200},
        // administration, the cloud bridges (no cloud configured) and the event intake
        {"POST", "/api/admin/seed-demo", kNoBody, 200},
        {"POST", "/api/store-settings/media?kind=logo", kNoBody, 409},
        {"DELETE", "/api/store-settings/media?kind=logo", kNoBody, 200},
        {"POST", "/api/menu-scan", kNoBody, 409},
        {"POST", "/api/reports/web-launch", {{"reportView", "sales"}, {"locale", "en"}}, 409},
        {"POST", "/api/booking-outbox/pull", kNoBody, 200},
        // the booking request inbox (no request has this id)
        {"POST", "/api/booking-requests/999999/accept", {{"force", false}, {"expectedStart", "2025-03-14T18:00:00.000Z"}},
         404},
        {"POST", "/api/booking-requests/999999/reject", kNoBody, 404},
        // the customer reschedule inbox (nothing waits under this id)
        {"POST", "/api/customer-reschedules/nobody/accept", {{"force", false}}, 409},
        {"POST", "/api/customer-reschedules/nobody/reject", kNoBody, 409},
        {"POST", "/api/obs/events", {{"events", json::array()}}, 200},
        {"POST", "/api/obs/log-upload?commandId=c-1", kNoBody, 404},
        // the LAN pairing routes
        {"POST", "/api/lan/challenge", {{"deviceId", "dev-secondary"}, {"secondaryNonce", "nonce-1"}}, 200},
        {"POST", "/api/lan/auth", {{"deviceId", "dev-secondary"}, {"primaryNonce", "nonce-2"}, {"sig", "c2ln"}}, 401},
        {"POST", "/api/lan/presence", kNoBody, 200},
        // resources and the bookable windows of services
        {"POST", "/api/resources", {{"name", "Chair 2"}, {"type", "chair"}, {"capacity", 2}}, 200},
        {"PUT", "/api/resources/" + id(s.room), {{"name", "Room A"}, {"type", "room"}, {"capacity", 2}, {"isActive", true}},
         200},
        {"PATCH", "/api/resources/reorder", {{{"id", s.room}, {"sortOrder", 2}}}, 200},
        {"PUT", "/api/services/" + id(s.cutId) + "/resources", {{"resourceIds", {s.room}}}, 200},
        {"DELETE", "/api/resources/" + id(s.room), kNoBody, 200},
        {"DELETE", "/api/service-availability/" + id(s.bookableWindow), kNoBody, 200},
        {"POST", "/api/service-availability",
         {{"serviceId", s.cutId}, {"weekday", 1}, {"startMinute", 540}, {"endMinute", 1020}}, 201},
        {"PUT", "/api/service-availability/replace",
         {{"serviceId", s.cutId}, {"rows", {{{"weekday", 2}, {"startMinute", 540}, {"endMinute", 600}}}}}, 200},
        // the waitlist
        {"POST", "/api/waitlist",
         {{"customerId", s.customerId}, {"preferredStaffIds", json::array()}, {"preferredServiceIds", {s.cutId}},
          {"preferredDateStart", "2025-03-14T09:00:00.000"}, {"preferredDateEnd", nullptr}, {"notes", "Mornings"}},
         200},
        {"POST", "/api/waitlist/" + id(s.waitlistEntry) + "/offer", kNoBody, 200},
        {"DELETE", "/api/waitlist/" + id(s.waitlistEntry), kNoBody, 200},
        // package and certificate definitions
        {"POST", "/api/service-packages",
         {{"name", "Ten cuts"}, {"type", "sessions"}, {"price", 300}, {"serviceId", s.cutId}, {"totalSessions", 10},
          {"isActive", true}, {"sortOrder", 1}},
         200},
        {"POST", "/api/service-packages",
         {{"name", "Month"}, {"nameAlt", "Mois"}, {"type", "period"}, {"price", 99}, {"redemptionBase", 20},
          {"validDays", 30}, {"dailyLimit", 1}, {"weeklyLimit", 5}, {"categoryIds", {s.categoryId}},
          {"allowProducts", false}, {"saleCommissionRate", 0.1}, {"saleCommissionType", "percent"},
          {"saleCommissionFlat", nullptr}},
         200},
        {"PUT", "/api/service-packages/" + id(s.packageDefinition),
         {{"name", "Five cuts"}, {"price", 190}, {"serviceId", s.cutId}, {"totalSessions", 5}, {"isCertificate", false}},
         200},
        {"PATCH", "/api/service-packages/" + id(s.packageDefinition) + "/deactivate", kNoBody, 200},
        {"PATCH", "/api/service-packages/" + id(s.packageDefinition) + "/activate", kNoBody, 200},
        // last: a renewal retires the action token the rows above are sent with
        {"POST", "/api/staff/session/renew", kNoBody, 200},
    };
}

// ---- the bad forms --------------------------------------------------------------------------

// A member's bad value: JSON text put in its place as it stands (numbers past a double and nesting
// past any stack cannot be built as a value).
struct BadValue {
    const char* name;
    std::string text;
    bool unreadable = false; // no JSON a route may read: always refused
};

std::string deeplyNested(std::size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

const std::vector<BadValue>& badValues() {
    static const std::vector<BadValue> all = {
        {"null", "null"},
        {"true", "true"},
        {"text", "\"12\""},
        {"empty text", "\"\""},
        {"100 KB text", "\"" + std::string(100 * 1024, 'x') + "\""},
        {"fraction", "3.7"},
        {"zero", "0"},
        {"negative", "-1"},
        {"1e300", "1e300"},
        {"2^63", "9223372036854775808"},
        {"-2^63-1", "-9223372036854775809"},
        {"1e400", "1e400", true},
        {"empty list", "[]"},
        {"list of null", "[null]"},
        {"empty object", "{}"},
        {"65 deep", deeplyNested(65), true},
    };
    return all;
}

// Whole bodies that are no body of the route.
const std::vector<BadValue>& badBodies() {
    static const std::vector<BadValue> all = {
        {"empty", ""},
        {"not JSON", "{\"a\":"},
        {"null", "null"},
        {"number", "7"},
        {"1e400", "1e400"},
        {"100000 deep", deeplyNested(100000)},
        {"100000 deep objects", [] {
             std::string text;
             for (int i = 0; i < 100000; ++i)
                 text += "{\"a\":";
             return text + "1" + std::string(100000, '}');
         }()},
    };
    return all;
}

const std::string kMarker = "\x01" "bad\x01";

// The sample with the value at `pointer` replaced by the text, or removed when the text is empty.
std::string mutated(const json& sample, const json::json_pointer& pointer, const std::optional<std::string>& text) {
    json copy = sample;
    if (!text) {
        copy[pointer.parent_pointer()].erase(copy[pointer.parent_pointer()].is_object()
                                                 ? copy[pointer.parent_pointer()].find(pointer.back())
                                                 : copy[pointer.parent_pointer()].begin() +
                                                       std::stol(pointer.back()));
        return copy.dump();
    }
    copy[pointer] = kMarker;
    std::string out = copy.dump();
    const std::string quoted = json(kMarker).dump();
    out.replace(out.find(quoted), quoted.size(), *text);
    return out;
}

// Every member and element below the top, depth first.
void memberPointers(const json& value, const json::json_pointer& at, std::vector<json::json_pointer>& out) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            out.push_back(at / it.key());
            memberPointers(it.value(), at / it.key(), out);
        }
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            out.push_back(at / i);
            memberPointers(value[i], at / i, out);
        }
    }
}

// Every row of every table, as text: two equal fingerprints mean nothing was written.
std::string storeFingerprint(db::AppDatabase& db) {
    std::string out;
    for (const auto& table : db.select("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        const std::string name = std::get<std::string>(table[0]);
        out += "#" + name + "\n";
        for (const auto& row : db.select("SELECT * FROM \"" + name + "\"")) {
            for (const auto& v : row)
                std::visit(
                    [&](const auto& x) {
                        using T = std::decay_t<decltype(x)>;
                        if constexpr (std::is_same_v<T, std::string>)
                            out += x;
                        else if constexpr (std::is_arithmetic_v<T>)
                            out += std::to_string(x);
                        out += '|';
                    },
                    v);
            out += '\n';
        }
    }
    return out;
}

struct RolledBack {};

struct Outcome {
    int status = 0;
    std::string body;
    bool wrote = false;
};

// Sends the request inside a transaction that is rolled back afterwards, so that every request of a
// route starts from the same rows.
Outcome sendAndRollBack(MalformedStore& s, const WriteRoute& route, const std::string& body,
                        const std::string& before) {
    Outcome out;
    try {
        s.db->transaction([&] {
            const Reply r = s.call(route.method, route.path, body, s.allToken, route.headers);
            out.status = r.status;
            out.body = r.raw.substr(0, 200);
            out.wrote = storeFingerprint(*s.db) != before;
            throw RolledBack{};
        });
    } catch (const RolledBack&) {
    }
    return out;
}

} // namespace malformed_bodies

using namespace malformed_bodies;

namespace {

std::vector<std::string> pathSegments(const std::string& target) {
    const std::string path = target.substr(0, target.find('?'));
    std::vector<std::string> out;
    std::size_t start = 1;
    while (true) {
        const auto slash = path.find('/', start);
        out.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            return out;
        start = slash + 1;
    }
}

bool isCapture(const std::string& segment) {
    return segment.size() >= 2 && segment.front() == '<' && segment.back() == '>';
}

// The route a row's request reaches: of the listed patterns of its method that match its path, the one
// with the most fixed segments ("/api/staff/clock-in" before "/api/staff/<id>"); -1 for none.
int routeOfRow(const std::vector<network::RouteEntry>& routes, const WriteRoute& row) {
    const auto parts = pathSegments(row.path);
    int best = -1, bestFixed = -1;
    for (std::size_t i = 0; i < routes.size(); ++i) {
        if (routes[i].method != row.method)
            continue;
        const auto pattern = pathSegments(routes[i].pattern);
        if (pattern.size() != parts.size())
            continue;
        int fixed = 0;
        bool matches = true;
        for (std::size_t k = 0; k < parts.size() && matches; ++k) {
            if (isCapture(pattern[k]))
                matches = !parts[k].empty();
            else if (pattern[k] == parts[k])
                ++fixed;
            else
                matches = false;
        }
        if (matches && fixed > bestFixed) {
            best = static_cast<int>(i);
            bestFixed = fixed;
        }
    }
    return best;
}

} // namespace

TEST(MalformedBodies, EveryWriteRouteOfTheRegistryHasARowAndTheAppointmentDispatcherOneForEachKind) {
    MalformedStore s;
    // A (method, pattern) that several classes mount (the appointment dispatcher's, one per class of
    // change) counts once.
    std::vector<network::RouteEntry> routes;
    for (const network::RouteEntry& route : network::buildRouter(s.deps())->routes())
        if (std::find(routes.begin(), routes.end(), route) == routes.end())
            routes.push_back(route);
    const std::vector<WriteRoute> rows = malformedBodyRoutes(s);
    std::vector<int> rowsOfRoute(routes.size(), 0);
    std::set<std::string> kinds;
    for (const WriteRoute& row : rows) {
        const int route = routeOfRow(routes, row);
        EXPECT_GE(route, 0) << "the row " << row.method << " " << row.path << " reaches no route of the registry";
        if (route < 0)
            continue;
        ++rowsOfRoute[route];
        if (routes[route].method == "PATCH" && routes[route].pattern == "/api/appointments/<id>" &&
            row.sample.is_object())
            kinds.insert(std::string(appointmentPatchKindName(appointmentPatchKindOf(network::JsonBody(json(row.sample))))));
    }
    std::size_t writeRoutes = 0;
    for (std::size_t i = 0; i < routes.size(); ++i) {
        if (routes[i].method == "GET")
            continue;
        ++writeRoutes;
        EXPECT_GT(rowsOfRoute[i], 0) << "the write route " << routes[i].method << " " << routes[i].pattern
                                     << " has no row in malformedBodyRoutes";
    }
    EXPECT_GT(writeRoutes, 100u) << "the registry's list holds the write routes";
    for (const network::AppointmentPatchKind kind : network::appointmentPatchKinds())
        EXPECT_TRUE(kinds.count(std::string(appointmentPatchKindName(kind))))
            << "PATCH /api/appointments/<id> has no row for a body of the kind " << appointmentPatchKindName(kind);
}

TEST(MalformedBodies, EveryWriteRouteRefusesABadBodyWithoutAServerFailureAndWritesNothing) {
    MalformedStore s;
    const std::string before = storeFingerprint(*s.db);
    std::size_t sent = 0;
    for (const WriteRoute& route : malformedBodyRoutes(s)) {
        SCOPED_TRACE(route.method + " " + route.path);
        const std::string sampleText = route.sample.is_discarded() ? std::string() : route.sample.dump();
        const Outcome sample = sendAndRollBack(s, route, sampleText, before);
        EXPECT_EQ(sample.status, route.sampleStatus) << "the sample: " << sample.body;

        const auto check = [&](const std::string& what, const std::string& body, bool mustRefuse) {
            const Outcome o = sendAndRollBack(s, route, body, before);
            ++sent;
            EXPECT_LT(o.status, 500) << what << ": " << o.body;
            if (o.status >= 400) {
                EXPECT_FALSE(o.wrote) << what << " was refused " << o.status << " after writing";
            }
            if (mustRefuse) {
                EXPECT_TRUE(o.status >= 400 && o.status < 500) << what << ": " << o.status << " " << o.body;
            }
        };
        const bool readsBody = !route.sample.is_discarded();
        for (const BadValue& bad : badBodies())
            check(std::string("body ") + bad.name, bad.text, readsBody && !bad.text.empty());
        if (!readsBody)
            continue;
        check("a list for an object and the reverse", route.sample.is_object() ? "[]" : "{}", true);
        if (route.sample.is_object()) {
            json extra = route.sample;
            extra["unexpectedMember"] = "x";
            check("an extra member", extra.dump(), false);
            check("an extra member nested too deep",
                  mutated(extra, json::json_pointer("/unexpectedMember"), deeplyNested(1000)), true);
        }
        std::vector<json::json_pointer> pointers;
        memberPointers(route.sample, json::json_pointer(), pointers);
        for (const auto& pointer : pointers) {
            check(pointer.to_string() + " missing", mutated(route.sample, pointer, std::nullopt), false);
            for (const BadValue& bad : badValues())
                check(pointer.to_string() + " " + bad.name, mutated(route.sample, pointer, bad.text), bad.unreadable);
        }
    }
    EXPECT_GT(sent, 1000u);
    EXPECT_EQ(storeFingerprint(*s.db), before);
}

namespace {

// Each table's rows, for telling which tables a request changed (SQLite's own tables left out).
std::map<std::string, std::string> tableFingerprints(db::AppDatabase& db) {
    std::map<std::string, std::string> out;
    for (const auto& table : db.select("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                                       "ESCAPE '\\' ORDER BY name")) {
        const std::string name = std::get<std::string>(table[0]);
        std::string& text = out[name];
        for (const auto& row : db.select("SELECT * FROM \"" + name + "\"")) {
            for (const auto& v : row)
                std::visit(
                    [&](const auto& x) {
                        using T = std::decay_t<decltype(x)>;
                        if constexpr (std::is_same_v<T, std::string>)
                            text += x;
                        else if constexpr (std::is_arithmetic_v<T>)
                            text += std::to_string(x);
                        text += '|';
                    },
                    v);
            text += '\n';
        }
    }
    return out;
}

std::string namesOf(const data::DataDomainSet& domains) { return data::changedDomainsText(domains); }

} // namespace

// Every write route's sample, sent for real one after another (so later ones meet what earlier ones
// left): the reply names every domain whose rows the request changed, never "*" (nothing here runs
// beside another request or replays a receipt), and a reply that changed no row names nothing. The
// booking outbox pull is the one route whose work runs beside its request: it always names "*".
TEST(MalformedBodies, EveryWriteRouteNamesTheDomainsOfTheRowsItChanged) {
    MalformedStore s;
    std::size_t named = 0;
    for (const WriteRoute& route : malformedBodyRoutes(s)) {
        SCOPED_TRACE(route.method + " " + route.path);
        const auto before = tableFingerprints(*s.db);
        const std::string body = route.sample.is_discarded() ? std::string() : route.sample.dump();
        const Reply r = s.call(route.method, route.path, body, s.allToken, route.headers);
        const auto after = tableFingerprints(*s.db);
        std::set<std::string, std::less<>> changed;
        for (const auto& [table, rows] : after)
            if (before.count(table) == 0 || before.at(table) != rows)
                changed.insert(table);
        const std::optional<std::string> header = r.headers.get(data::kChangedDomainsHeader);
        if (route.path == "/api/booking-outbox/pull") {
            EXPECT_EQ(header, std::optional<std::string>(data::kEveryDomain));
            continue;
        }
        EXPECT_NE(header, std::optional<std::string>(data::kEveryDomain)) << r.status;
        const data::DataDomainSet told = data::parseChangedDomains(header.value_or(std::string()));
        const data::DataDomainSet expected = data::domainsOfTables(changed);
        for (const data::DataDomain d : expected) {
            EXPECT_TRUE(told.contains(d)) << "changed " << namesOf(expected) << " but named " << header.value_or("nothing")
                                          << " (" << r.status << ")";
        }
        if (changed.empty()) {
            EXPECT_FALSE(header.has_value()) << "changed no row but named " << header.value_or("") << " (" << r.status << ")";
        }
        if (expected.size() > 0)
            ++named;
    }
    EXPECT_GT(named, 50u) << "the samples change rows of many domains";
}
