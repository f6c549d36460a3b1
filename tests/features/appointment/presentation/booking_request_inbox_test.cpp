// The booking request inbox, its decisions and the request detail over the in-process primary's
// own routes and store: the requests and the customer reschedules are rows of the store, and only the
// refusals a test needs in a chosen order (and shapes a store would not send) are answered in front
// of it. The screens staff see run on the demonstration store, a reject going on to the in-process
// stand-in cloud.

#include "core/admin/demo_sales.h"
#include "core/cloud/cloud_sync_config.h"
#include "core/data/changed_domains_interceptor.h"
#include "core/data/domain_bus.h"
#include "core/database/demo/demo_data.h"
#include "core/database/demo/demo_random.h"
#include "core/network/store_fixture.h"
#include "core/online_booking/booking_outbox_client.h"
#include "core/online_booking/booking_reject_queue.h"
#include "core/online_booking/customer_reschedule_inbox.h"
#include "fakes/standin_cloud.h"
#include "standin_cloud/standin_test_support.h"
#include "temp_dir.h"
#include "features/appointment/data/appointment_client_rig.h"
#include "features/appointment/data/appointment_queries.h"
#include "features/appointment/data/booking_request_queries.h"
#include "features/appointment/data/booking_request_repository.h"
#include "features/appointment/presentation/booking_request_detail_view_model.h"
#include "features/appointment/presentation/booking_request_dialogs.h"
#include "features/appointment/presentation/booking_request_texts.h"
#include "features/appointment/presentation/booking_requests_view_model.h"
#include "features/appointment/presentation/confirmed_booking_view_model.h"
#include "core/utils/english_date_format.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "shared/boot/shell_navigation.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"
#include "json_view_of.h"

#include <QFile>
#include <QQuickItem>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <array>
#include <deque>

using namespace glimmerpad;
using namespace glimmerpad::appointment;
using nlohmann::ordered_json;

namespace {

// An instant as the primary's replies and the device's bodies write it.
std::string inboxUtc(std::int64_t secs) {
    // UTC gives the trailing Z and the format writes the milliseconds, so 0 becomes
    // 1970-01-01T00:00:00.000Z. The accept cases compare whole bodies as text, so both details
    // count.
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(Qt::ISODateWithMs).toStdString();
}

// Builds the text of an error body and parses it. `extra` is spliced in before the closing brace,
// so it has to begin with a comma: "resource_conflict" with `,"resourceIds":[3]` gives
// {"error":"resource_conflict","resourceIds":[3]}. Nothing is escaped, and text that is not JSON
// makes the parse throw.
ordered_json refusal(const std::string& code, const char* extra = "") {
    return ordered_json::parse(R"({"error":")" + code + "\"" + extra + "}");
}

// A booking request as the intake stores it; the defaults are a pending half-hour cut with Anna.
struct SeededRequest {
    // An empty optional is stored as NULL, which the inbox shows as "Online Guest".
    std::optional<std::string> name = std::string("Mia");
    // The same slot as `test::apptAt(14, 11)`, so a test that books Anna there makes a default
    // request conflict.
    std::int64_t start = test::apptSecs(14, 11);
    std::int64_t minutes = 30;
    // The lines as {service, staff, guest index}; empty: a cut with Anna.
    std::vector<std::array<std::int64_t, 3>> lines;
    std::string status = "pending";
    // Raw text for the `guests_json` column, stored as given, so a test can leave out guests or
    // give a name of spaces.
    std::optional<std::string> guests;
    std::optional<std::string> phone;
    std::optional<std::int64_t> depositCents;
    std::optional<std::string> depositStatus;
    std::optional<std::int64_t> rescheduleOf;
    // The stored flag. A pending request is shown with the conflict worked out live instead, so
    // this one matters for requests already closed.
    bool hasConflict = false;
    // Has no column of its own: `InboxRig::request` writes it as an audit log row next to the
    // request. It is meant to go with the status "rejected", which it does not set.
    bool autoDeclined = false;
};

// Records each `go` with its location and value, in order, so a test can check both where the
// calendar route went and the day it was given.
struct RecordingNavigation : boot::ShellNavigation {
    std::vector<std::pair<QString, QVariant>> went;
    void go(const QString& location, const QVariant& value) override { went.emplace_back(location, value); }
    void push(const QString&, const QVariant&) override {}
    void back() override {}
    QStringList stackLocations() const override { return {}; }
};

struct InboxRig;
// Declared ahead of the rig because `ports()` calls it, and defined after the rig because it needs
// the rig's fields.
QCoro::Task<bool> rigPrivilege(InboxRig* rig, std::function<QCoro::Task<>()> action);

// The primary in process with the inbox's reads over its routes, a toast, and the questions and the
// PIN step answered by the test.
struct InboxRig {
    // Members are destroyed in reverse order, so the queries go before the repositories, the
    // client, the bus they point to and, last, the store. A new member that refers to another
    // belongs below it.
    test::ApptStore store;
    std::shared_ptr<test::ApptScriptedFront> front;
    std::shared_ptr<network::ApiClient> client;
    data::DomainBus bus;
    AppToast toast{nullptr};
    // What the screens reported, oldest first. Tests read the last draft's context for the reason
    // and the booking id.
    std::vector<obs::ObsEventDraft> filed;
    std::shared_ptr<ScreenServices> services = std::make_shared<ScreenServices>();
    std::shared_ptr<BookingRequestRepository> requests;
    std::shared_ptr<CustomerRescheduleRepository> reschedules;
    std::unique_ptr<BookingRequestQueries> queries;
    std::unique_ptr<AppointmentQueries> appointments;
    AppointmentFocusNotifier focus;
    RecordingNavigation navigation;

    // The signed-in member lacks the permission: each press asks for a PIN, which grants it.
    bool elevated = false;
    // Counts the simulated PIN steps, one for each press that asks for the privilege while
    // `elevated` is set.
    int grants = 0;
    bool grantOpen = false;
    // One entry for each POST sent, true when it went out while a grant was open. A retry sent
    // after the grant had closed would show up here as false.
    std::vector<bool> decisionsInsideGrant;
    // Answers are taken from the front. A queued `nullopt` and an empty queue mean the same: the
    // question was dismissed.
    std::deque<std::optional<SamePhoneChoice>> customerAnswers;
    std::vector<std::vector<SamePhoneCustomer>> customerQuestions;
    // Taken from the front like the customer answers; with none left the question is answered no.
    std::deque<bool> overrideAnswers;
    std::vector<QString> overrideTitles;
    int rereads = 0;
    // The next reads of the primary's reschedule list that fail with 500 before one is answered.
    int failReschedules = 0;
    // What the primary's reschedule decisions answer instead, first first, before they reach it.
    std::deque<std::pair<int, ordered_json>> rescheduleRefusals;
    // The same for the booking request decisions.
    std::deque<std::pair<int, ordered_json>> bookingRefusals;
    // Raised before it is used, so the first request of a rig is "bk_1". The accept cases rely on
    // that name.
    int cloudIds = 0;

    InboxRig() {
        toast.attachHost();
        // The pipeline is built before the transport below is given it.
        store.pipeline = network::buildPipeline(store.fx.deps(), store.fx.routes());
        store.db->execute("INSERT INTO app_settings (key, value) VALUES ('merchant_request_store_id', 'demo-store')");
        // Everyone works 09:00 to 18:00 every day.
        for (const std::int64_t staff : {store.anna, store.ben, store.cara})
            for (int day = 1; day <= 7; ++day)
                store.db->execute("INSERT INTO staff_schedules (staff_id, weekday, start_minute, end_minute, created_at) "
                                  "VALUES (?, ?, 540, 1080, 0)",
                                  {staff, std::int64_t(day)});
        front = std::make_shared<test::ApptScriptedFront>(
            std::make_shared<network::InProcessTransport>(store.pipeline, store.fx.cert.fingerprint));
        // Runs for each request before the primary sees it. A returned reply answers the request
        // at the front, and `nullopt` lets it go on to the primary's routes.
        front->script = [this](const network::ApiRequest& r) -> std::optional<network::ApiReply> {
            // Noted before a refusal is chosen, so a refused decision counts as well: a refused
            // accept and its forced retry under one PIN leave {true, true}.
            if (r.method == "POST")
                decisionsInsideGrant.push_back(grantOpen);
            // `rfind` with position 0 can match at the start alone, which makes this a test for
            // the prefix.
            const bool reschedules = r.path.rfind("/api/customer-reschedules", 0) == 0;
            if (reschedules && r.method == "GET" && failReschedules > 0) {
                --failReschedules;
                return test::apptReply(500, R"({"error":"internal"})");
            }
            // Each kind of decision has its own queue, so a refusal meant for a booking request is
            // not used up by a reschedule. The path is checked again below because any other
            // address also lands on `bookingRefusals` here.
            auto& refusals = reschedules ? rescheduleRefusals : bookingRefusals;
            if (r.method == "POST" && (reschedules || r.path.rfind("/api/booking-requests/", 0) == 0) && !refusals.empty()) {
                // Taken by value, because `pop_front` destroys the element a reference would point
                // to.
                auto [status, body] = refusals.front();
                refusals.pop_front();
                return test::apptReply(status, body.dump());
            }
            return std::nullopt;
        };
        // The token carries the permission whether or not `elevated` is set. That flag changes
        // what `rigPrivilege` records and not what the primary allows. 43200 seconds is twelve
        // hours, far longer than a test.
        const std::string token =
            store.fx.tokens.mint({network::Permission::manageBookingRequests, network::Permission::editOrderItems}, true, 8,
                                 std::chrono::seconds(43200))
                .token;
        network::Headers headers;
        headers.set("Authorization", "Bearer " + store.lanToken);
        headers.set("X-Action-Token", token);
        client = std::make_shared<network::ApiClient>(front, headers);
        // Passes the domains a reply names on to the bus that the queries were built with. This is
        // how a decided request leaves the list without the test reloading anything.
        client->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&bus));
        services->client = [c = client] { return c; };
        services->bus = &bus;
        services->report = [this](obs::ObsEventDraft d) { filed.push_back(std::move(d)); };
        services->toast = &toast;
        requests = std::make_shared<BookingRequestRepository>([c = client] { return c; });
        reschedules = std::make_shared<CustomerRescheduleRepository>([c = client] { return c; });
        queries = std::make_unique<BookingRequestQueries>(requests, reschedules, &bus);
        auto repository = std::make_shared<AppointmentRepository>([c = client] { return c; });
        appointments = std::make_unique<AppointmentQueries>(repository, &bus);
    }

    // The ports capture `this` and answer from the rig's queues, so the rig has to outlive each
    // view model built on them.
    BookingDecisionPorts ports() {
        BookingDecisionPorts p;
        p.requests = requests;
        p.reschedules = reschedules;
        p.withPrivilege = [this](std::function<QCoro::Task<>()> action) { return rigPrivilege(this, std::move(action)); };
        p.chooseCustomer = [this](std::vector<SamePhoneCustomer> candidates) {
            // The candidates are kept before an answer is looked for, so a dismissed question is
            // recorded too. An empty `customerQuestions` proves that nobody was asked.
            customerQuestions.push_back(candidates);
            std::optional<SamePhoneChoice> answer;
            if (!customerAnswers.empty()) {
                answer = customerAnswers.front();
                customerAnswers.pop_front();
            }
            return test::ready(answer);
        };
        p.confirmOverride = [this](std::function<RequestQuestionTexts()> words) {
            // The words come as a function, called once here for the title. The title is recorded
            // whatever the answer, so `overrideTitles` lists the questions put and not the ones
            // agreed to.
            overrideTitles.push_back(words().title);
            bool yes = false;
            if (!overrideAnswers.empty()) {
                yes = overrideAnswers.front();
                overrideAnswers.pop_front();
            }
            return test::ready(yes);
        };
        // Counted apart from the reloads the bus causes, so a test can tell that the decision code
        // itself asked for the lists again.
        p.reread = [this] {
            ++rereads;
            queries->lists().reloadLive();
            queries->reschedules().reloadLive();
        };
        return p;
    }

    // Hands out raw pointers into the rig for the queries, the focus and the navigation; the
    // repositories and services are shared.
    BookingInboxDeps inboxDeps() {
        BookingInboxDeps d;
        d.services = services;
        d.queries = queries.get();
        d.focus = &focus;
        d.navigation = &navigation;
        d.ports = ports();
        return d;
    }

    // The booking request decisions sent, as "<id>/<accept|reject> <body>".
    std::vector<std::string> bookingDecisions() const {
        // Reads the front's log, which holds refused decisions as well as those that reached the
        // primary, in the order sent. A decision without a body keeps the space after its name, as
        // in "6/reject ".
        std::vector<std::string> out;
        const std::string prefix = "/api/booking-requests/";
        for (const auto& r : front->sent)
            if (r.method == "POST" && r.path.rfind(prefix, 0) == 0)
                out.push_back(r.path.substr(prefix.size()) + " " + (r.body ? r.body->dump() : std::string()));
        return out;
    }
    // The bodies of the accepts sent.
    std::vector<std::string> bodies() const {
        std::vector<std::string> out;
        // Rejects are left out by the search for "/accept ", which is 8 characters long, hence the
        // 8 that is skipped. "5/accept {"force":false}" becomes {"force":false}.
        for (const std::string& d : bookingDecisions())
            if (const auto at = d.find("/accept "); at != std::string::npos)
                out.push_back(d.substr(at + 8));
        return out;
    }

    // A booking request written as the intake writes it; its id.
    std::int64_t request(const SeededRequest& r) {
        ordered_json lines = ordered_json::array();
        // With no lines given, one line is made for the store's cut with Anna and guest index 0.
        // Each line's place in the vector becomes its `sortOrder`.
        const auto wanted = r.lines.empty() ? std::vector<std::array<std::int64_t, 3>>{{store.cut, store.anna, 0}} : r.lines;
        for (std::size_t i = 0; i < wanted.size(); ++i)
            lines.push_back({{"serviceId", wanted[i][0]},
                             {"staffId", wanted[i][1]},
                             {"sortOrder", static_cast<std::int64_t>(i)},
                             {"guestIndex", wanted[i][2]}});
        // An empty optional has to reach the database as NULL and not as empty text or 0, since a
        // missing name, deposit or appointment is a case of its own.
        const auto text = [](const std::optional<std::string>& v) { return v ? db::SqlValue(*v) : db::SqlValue(nullptr); };
        const auto integer = [](const std::optional<std::int64_t>& v) { return v ? db::SqlValue(*v) : db::SqlValue(nullptr); };
        // The end is worked out from the length: 30 minutes add 30 * 60 = 1800 seconds to the
        // start. The values follow the order of the columns named in the statement, so a new
        // column needs its value at the same place.
        const std::int64_t id = store.insert(
            "INSERT INTO booking_requests (cloud_booking_id, requested_start, requested_end, services_json, guests_json, "
            "customer_name, customer_phone, status, has_conflict, created_at, reschedule_of_appointment_id, "
            "deposit_amount_cents, deposit_status) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {"bk_" + std::to_string(++cloudIds), r.start, r.start + r.minutes * 60, lines.dump(), text(r.guests), text(r.name),
             text(r.phone), r.status, std::int64_t(r.hasConflict ? 1 : 0), test::apptSecs(12, 7), integer(r.rescheduleOf),
             integer(r.depositCents), text(r.depositStatus)});
        // The row needs the id just returned by the insert. With it the closed request reads
        // "Declined automatically", and without it "Declined".
        if (r.autoDeclined)
            store.db->execute("INSERT INTO audit_log (entity_type, entity_id, action, before_json, after_json, created_at) "
                              "VALUES ('bookingRequest', ?, 'booking_auto_declined', '{}', '{}', 0)",
                              {id});
        return id;
    }
    // Everything but the name is the default, so requests made this way all ask for Anna at the
    // same time.
    std::int64_t request(const std::string& name) {
        SeededRequest r;
        r.name = name;
        return request(r);
    }

    // Built afresh on each call over the rig's own database and clock, and holds no state a test
    // would have to keep.
    online_booking::CustomerRescheduleInbox inbox() { return {*store.db, store.fx.clock.clock()}; }
    // The customer's wish, waiting in the primary's inbox, to move a cut of Chloe's with `staff` from
    // `start` (local wall-clock text) to `requested` (local seconds); the visit's id.
    std::int64_t reschedule(const std::string& requestId, const std::string& start, std::int64_t requested,
                            std::int64_t staff) {
        // The visit is booked first because the request names it by id. Its start is then read
        // back from the store: `book` takes wall-clock text, while the queue wants the instant,
        // and reading it back keeps the two from differing.
        const std::int64_t visit = store.book(store.chloe, start, store.line(store.cut, staff));
        online_booking::MerchantRequest r;
        r.requestId = requestId;
        r.kind = "reschedule";
        r.appointmentId = visit;
        // The 20th lies after the times the tests ask for, which fall on the 14th.
        r.expiresAt = QDateTime::fromSecsSinceEpoch(test::apptSecs(20, 9), Qt::UTC);
        inbox().queue(r, store.chloe,
                      db::DateTime::fromSecsSinceEpoch(store.integer("SELECT scheduled_at FROM appointments WHERE id = ?", {visit})),
                      db::DateTime::fromSecsSinceEpoch(requested));
        return visit;
    }
    // The answer the primary recorded for the cloud: "outcome/code", or "none".
    std::string answered(const std::string& requestId) {
        // An answer without a code shows as a dash, so a plain success reads "applied/-" and a
        // refusal "rejected/declined_by_store". "none" means no row was logged, which is how a
        // test sees that the primary has not answered the customer.
        return store.text("SELECT outcome || '/' || COALESCE(code, '-') FROM merchant_request_log WHERE request_id = ?",
                          {requestId})
            .value_or("none");
    }
    // The bodies of the reschedule decisions sent, as "<path tail> <body>".
    std::vector<std::string> rescheduleDecisions() const {
        // Works like `bookingDecisions` on the other route, giving for example "r1/accept
        // {"force":true}". The request id here is the cloud's text and not a row number.
        std::vector<std::string> out;
        for (const auto& r : front->sent)
            if (r.method == "POST" && r.path.rfind("/api/customer-reschedules/", 0) == 0)
                out.push_back(r.path.substr(std::string("/api/customer-reschedules/").size()) + " " +
                              (r.body ? r.body->dump() : std::string()));
        return out;
    }
};

// The demonstration store's primary in process, the inbox reading its own booking request and
// customer reschedule routes as the desk does, and the reject queue that takes the desk's refusals
// to an in-process stand-in cloud the store is linked to.
struct DemoInboxRig {
    test::TempDir dir;
    test::StoreFixture primary;
    test::StandinCloud cloud;
    // Initialised from `cloud`, so it has to stay declared after it. It carries the store id and
    // the token that the constructor writes into the settings.
    test::StandinCloud::Store link = cloud.createStore();
    std::unique_ptr<online_booking::BookingRejectQueue> rejects;
    std::shared_ptr<network::ApiClient> client;
    data::DomainBus bus;
    std::shared_ptr<ScreenServices> services = std::make_shared<ScreenServices>();
    std::shared_ptr<BookingRequestRepository> requests;
    std::shared_ptr<CustomerRescheduleRepository> reschedules;
    std::unique_ptr<BookingRequestQueries> queries;
    AppointmentFocusNotifier focus;
    RecordingNavigation navigation;

    DemoInboxRig() {
        {
            // The inner block closes the file when `config` goes out of scope. That flushes the
            // text to disk before the seeding below is given the same path.
            QFile config(dir.file(QStringLiteral("first_run.json")));
            EXPECT_TRUE(config.open(QIODevice::WriteOnly));
            config.write(R"({"defaultStaffPins": ["2468", "1357", "8642", "9753", "3141", "2718"]})");
        }
        // A fixed seed gives the same random choices on each run, and the tests name particular
        // seeded bookings and customers.
        db::DemoRandom random(7);
        db::seedAllDemoData(*primary.db, true,
                            db::DemoSeedInputs{QDateTime::currentDateTime().addSecs(-1), &random,
                                               dir.file(QStringLiteral("first_run.json")), network::seedDemoSalesIfMissing});
        // Links the store to the in-process cloud, before `CloudSyncConfig` is built over the same
        // database. An existing row for one of these keys is replaced.
        for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
                 {"cloud_sync_endpoint", cloud.url()}, {"store_id", link.storeId}, {"cloud_sync_token", link.deviceToken}})
            primary.db->execute("INSERT OR REPLACE INTO app_settings (key, value) VALUES (?, ?)", {key, value});
        online_booking::BookingRejectQueueInputs in;
        in.database = primary.db.get();
        in.config = std::make_shared<network::CloudSyncConfig>(*primary.db, "");
        in.client = std::make_shared<online_booking::BookingOutboxClient>();
        // Nothing drains the queue by itself in this rig. A test calls `drainAfterPull` when it
        // wants the rejects sent.
        rejects = std::make_unique<online_booking::BookingRejectQueue>(std::move(in));

        network::Headers headers;
        headers.set("Authorization", "Bearer " + primary.lanToken);
        headers.set("X-Action-Token", primary.fx.tokens
                                          .mint({network::Permission::manageBookingRequests, network::Permission::editOrderItems},
                                                true, 7, std::chrono::seconds(43200))
                                          .token);
        client = std::make_shared<network::ApiClient>(
            std::make_shared<network::InProcessTransport>(primary.pipeline, primary.fx.cert.fingerprint), headers);
        client->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&bus));
        services->client = [c = client] { return c; };
        services->bus = &bus;
        requests = std::make_shared<BookingRequestRepository>([c = client] { return c; });
        reschedules = std::make_shared<CustomerRescheduleRepository>([c = client] { return c; });
        queries = std::make_unique<BookingRequestQueries>(requests, reschedules, &bus);
    }

    // The result is dereferenced without a check, so the cloud id has to be one the demonstration
    // store holds.
    std::int64_t requestId(const std::string& cloudId) {
        return std::get<std::int64_t>(
            *primary.db->selectValue("SELECT id FROM booking_requests WHERE cloud_booking_id = ?", {cloudId}));
    }
    // For a query that yields one text value. No row, a NULL or a number does not fit, so a status
    // is a good use and a count is not.
    std::string text(const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
        return std::get<std::string>(*primary.db->selectValue(sql, binds));
    }

    BookingInboxDeps inboxDeps() {
        BookingInboxDeps d;
        d.services = services;
        d.queries = queries.get();
        d.focus = &focus;
        d.navigation = &navigation;
        d.ports.requests = requests;
        d.ports.reschedules = reschedules;
        // No PIN step here: the action runs at once and the press counts as allowed.
        d.ports.withPrivilege = [](std::function<QCoro::Task<>()> action) -> QCoro::Task<bool> {
            co_await action();
            co_return true;
        };
        // Unlike `InboxRig`, which answers from queues, this rig opens the real dialogs.
        // `services->dialogs` therefore has to be set before a question is asked, which the screen
        // fixture does in `SetUp`.
        d.ports.chooseCustomer = [s = services](std::vector<SamePhoneCustomer> candidates) {
            return askWhoIsBooking(s, std::move(candidates));
        };
        d.ports.confirmOverride = [s = services](std::function<RequestQuestionTexts()> words) {
            return askRequestOverride(s, std::move(words));
        };
        // Reloads the single requests as well as the lists, so an open detail is refreshed along
        // with the sheet.
        d.ports.reread = [this] {
            queries->lists().reloadLive();
            queries->byId().reloadLive();
            queries->reschedules().reloadLive();
        };
        return d;
    }
};

// A free coroutine keeps its parameters in its own frame, so `action` lives until the awaited work
// is done. The action holds the whole press, with its question and its retry, and so one press
// opens one grant however many requests it sends.
QCoro::Task<bool> rigPrivilege(InboxRig* rig, std::function<QCoro::Task<>()> action) {
    if (!rig->elevated) {
        co_await action();
        co_return true;
    }
    ++rig->grants;
    rig->grantOpen = true;
    co_await action();
    rig->grantOpen = false;
    co_return true;
}

// Gives the keys in the order shown, such as "reschedule:r1" or "request:5", so one comparison
// checks which rows are there and how they are sorted.
QStringList rowKeys(const RequestRowsModel& rows) {
    QStringList keys;
    for (const auto& r : rows.rows())
        keys << r.value("key").toString();
    return keys;
}

class BookingRequestInbox : public ::testing::Test {
protected:
    // The active language is global and other tests change it, so each test sets it before it
    // compares words.
    void SetUp() override { setActiveLanguage(AppLanguage::English); }
    InboxRig rig;
};

TEST_F(BookingRequestInbox, ListsReschedulesAboveRequestsAndTheClosedOnes) {
    auto& st = rig.store;
    // Chloe's wish to move asks for the 14th at 11, as the unnamed request does. Her row is
    // expected first because reschedules stand above requests.
    rig.reschedule("r1", test::apptAt(13, 10), test::apptSecs(14, 11), st.anna);
    st.book(st.dan, test::apptAt(14, 11), st.line(st.cut, st.anna)); // Anna is taken when the first request asks
    SeededRequest unnamed;
    unnamed.name.reset();
    unnamed.depositCents = 2000;
    unnamed.depositStatus = "held";
    const std::int64_t first = rig.request(unnamed);
    SeededRequest group;
    group.name = "Mia Chen";
    group.start = test::apptSecs(14, 13);
    // The third guest's line names a technician and a service the store no longer knows.
    group.lines = {{st.cut, st.anna, 0}, {st.colour, st.ben, 1}, {97, 99, 2}};
    // Guest details exist for index 2 alone, and that name is two spaces. Guest 1 then has no
    // entry and guest 2 an unusable name, and both should fall back to a number.
    group.guests = R"([{"guestIndex":2,"name":"  "}])";
    const std::int64_t second = rig.request(group);
    SeededRequest declined;
    declined.name = "Ada";
    declined.start = test::apptSecs(15, 11);
    declined.status = "rejected";
    declined.autoDeclined = true;
    rig.request(declined);
    SeededRequest superseded;
    superseded.name = "Bo";
    superseded.status = "superseded";
    superseded.rescheduleOf = st.book(st.dan, test::apptAt(13, 14), st.line(st.cut, st.ben));
    rig.request(superseded);
    BookingRequestsViewModel vm(rig.services, *rig.queries, rig.ports());
    // Five entries were stored, and the rejected and superseded ones are closed, which leaves
    // three waiting.
    ASSERT_TRUE(test::waitUntil([&] { return vm.pendingRows()->count() == 3; }));
    EXPECT_EQ(vm.countText(), "3 pending");
    EXPECT_EQ(rowKeys(*vm.pendingRows()), (QStringList{"reschedule:r1", QString("request:%1").arg(first),
                                                       QString("request:%1").arg(second)}));
    const QVariantMap reschedule = vm.pendingRows()->rows()[0];
    EXPECT_EQ(reschedule["name"], "Chloe");
    EXPECT_EQ(reschedule["servicesLine"], "Anna · Cut");
    EXPECT_TRUE(reschedule["timeLine"].toString().startsWith("Original: "));
    const QVariantMap guest = vm.pendingRows()->rows()[1];
    EXPECT_EQ(guest["name"], "Online Guest") << "a request without a name";
    EXPECT_TRUE(guest["conflict"].toBool());
    // Deposits are stored in cents: 2000 is shown as $20.00.
    EXPECT_EQ(guest["deposit"], "Deposit held $20.00");
    EXPECT_EQ(guest["servicesLine"], "Anna · Cut");
    const QVariantMap party = vm.pendingRows()->rows()[2];
    EXPECT_EQ(party["party"], "3 guests");
    const QVariantList groups = party["groups"].toList();
    ASSERT_EQ(groups.size(), 3);
    // Index 0 is the person who booked, so the first group carries the customer's name. The others
    // are numbered from the index plus one, index 1 giving "Guest 2".
    EXPECT_EQ(groups[0].toMap()["heading"], "Mia Chen");
    EXPECT_EQ(groups[1].toMap()["heading"], "Guest 2") << "a guest without details";
    EXPECT_EQ(groups[1].toMap()["line"], "Ben · Colour");
    EXPECT_EQ(groups[2].toMap()["heading"], "Guest 3") << "a name of spaces";
    EXPECT_EQ(groups[2].toMap()["line"], "#99 · #97") << "no names: the staff and service ids";

    // The closed list is waited for after the tab is chosen. Returning to the pending tab must
    // still give the count of three.
    vm.selectClosed();
    ASSERT_TRUE(test::waitUntil([&] { return vm.closedRows()->count() == 2; }));
    EXPECT_EQ(vm.closedRows()->rows()[0]["statusLabel"], "Declined automatically");
    EXPECT_EQ(vm.closedRows()->rows()[1]["statusLabel"], "Closed (appointment changed)");
    EXPECT_EQ(vm.closedRows()->rows()[1]["diff"], "") << "a closed reschedule shows no times to compare";
    vm.selectPending();
    EXPECT_EQ(vm.countText(), "3 pending") << "the count stays across the toggle";
}

TEST_F(BookingRequestInbox, AFailedListStandsInItsPlace) {
    // A number far above the reads expected here, so the list stays failed while the requests next
    // to it load.
    rig.failReschedules = 1000;
    const std::int64_t id = rig.request("Mia");
    BookingRequestsViewModel vm(rig.services, *rig.queries, rig.ports());
    ASSERT_TRUE(test::waitUntil([&] { return vm.pendingRows()->count() == 2; }));
    EXPECT_EQ(rowKeys(*vm.pendingRows()), (QStringList{"error:reschedules", QString("request:%1").arg(id)}));
    EXPECT_EQ(vm.pendingRows()->rows()[0]["text"], "Couldn't load booking requests");
    // Two rows are shown but one is counted: the error row takes the place of a list and is not a
    // pending request.
    EXPECT_EQ(vm.pendingCount(), 1);

    // A second rig with nothing stored and nothing failing, to tell an empty inbox from a failed
    // one.
    InboxRig empty;
    BookingRequestsViewModel none(empty.services, *empty.queries, empty.ports());
    ASSERT_TRUE(test::waitUntil([&] { return none.pendingEmpty(); }));
    EXPECT_EQ(none.pendingCount(), 0);
}

// Each case: the refusals the primary answers first, the answers to the questions, and what the
// user then sees and the primary was sent.
struct AcceptCase {
    const char* name;
    // Used up in order by the accepts. Once they run out, the next accept reaches the primary's
    // real route, which decides the request.
    std::vector<std::pair<int, ordered_json>> refusals;
    std::vector<std::optional<SamePhoneChoice>> customers;
    std::vector<bool> overrides;
    std::vector<std::string> bodies;
    // The titles of the override questions alone; being asked who is booking is not listed here.
    std::vector<QString> questions;
    QString toast;
    // Whether the primary accepted the request in the end, which sets both the row count and the
    // stored status that are expected.
    bool decided;
};

TEST_F(BookingRequestInbox, AcceptTurnsRefusalsIntoQuestionsAndRetries) {
    // Every rig's store is the same: its customers have the same ids.
    const std::string chloe = std::to_string(rig.store.chloe);
    const std::string dan = std::to_string(rig.store.dan);
    // Part of a body, without braces, that each accept in the table carries. It names the start
    // the request had when it was shown, and a retry sends the same one.
    const std::string start = R"("expectedStart":")" + inboxUtc(test::apptSecs(14, 11)) + "\"";
    // The joined text is a temporary that lives until the call returns, by which time `refusal`
    // has parsed it. One candidate has a phone and no email and the other the reverse, so both
    // null forms are read.
    const auto ambiguous = refusal("customer_ambiguous", (R"(,"candidates":[{"id":)" + dan + R"(,"name":"Mia A","phone":"5551234567","email":null},{"id":)" + chloe + R"(,"name":"Mia B","phone":null,"email":"b@x.com"}])").c_str());
    // The fourth case, traced: the first accept has force false and meets no_staff; the yes sends
    // force true, which meets customer_ambiguous; the choice of Dan sends force true again with
    // his id, and the primary accepts that. Were the force lost on the last step, the third body
    // would differ.
    const AcceptCase cases[] = {
        {"the chosen customer, the same force", {{409, ambiguous}}, {SamePhoneChoice{UseExistingCustomer{rig.store.chloe}}}, {},
         {"{\"force\":false," + start + "}", "{\"force\":false," + start + ",\"customerId\":" + chloe + "}"}, {}, "", true},
        {"a new customer", {{409, ambiguous}}, {SamePhoneChoice{KeepAsDifferentCustomer{}}}, {},
         {"{\"force\":false," + start + "}", "{\"force\":false," + start + ",\"createNewCustomer\":true}"}, {}, "", true},
        {"the choice dismissed", {{409, ambiguous}}, {std::nullopt}, {}, {"{\"force\":false," + start + "}"}, {}, "", false},
        {"assign anyway, then who is booking keeps the force",
         {{409, refusal("no_staff")}, {409, ambiguous}}, {SamePhoneChoice{UseExistingCustomer{rig.store.dan}}}, {true},
         {"{\"force\":false," + start + "}", "{\"force\":true," + start + "}", "{\"force\":true," + start + ",\"customerId\":" + dan + "}"},
         {"No technician available"}, "", true},
        {"a second no_staff is a failure", {{409, refusal("no_staff")}, {409, refusal("no_staff")}}, {}, {true},
         {"{\"force\":false," + start + "}", "{\"force\":true," + start + "}"}, {"No technician available"}, "Action failed", false},
        {"a resource taken, not overridden", {{409, refusal("resource_conflict", R"(,"resourceIds":[3])")}}, {}, {false},
         {"{\"force\":false," + start + "}"}, {"Resource already booked"}, "", false},
        {"handled elsewhere", {{409, refusal("not_pending")}}, {}, {}, {"{\"force\":false," + start + "}"}, {},
         "This booking request has already been handled", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a store of its own, as an accepted request or a leftover refusal would
        // change the next case.
        InboxRig r;
        const std::int64_t id = r.request("Mia");
        for (const auto& refused : c.refusals)
            r.bookingRefusals.push_back(refused);
        r.customerAnswers.assign(c.customers.begin(), c.customers.end());
        r.overrideAnswers.assign(c.overrides.begin(), c.overrides.end());
        BookingRequestsViewModel vm(r.services, *r.queries, r.ports());
        ASSERT_TRUE(test::waitUntil([&] { return vm.pendingRows()->count() == 1; }));
        // Taken before the press, so a higher number afterwards means the lists were read because
        // of it.
        const int pendingReads = r.queries->lists().reads();
        vm.accept(id);
        // First the expected number of accepts has to go out, then the press has to end and the
        // list to stop loading. Checking right after the last send could look at the rows before
        // its reply was handled.
        ASSERT_TRUE(test::waitUntil([&] { return r.bodies().size() == c.bodies.size(); }));
        ASSERT_TRUE(test::settle([&] { return !vm.decisions().acceptBusy(id) && !r.queries->lists().loading("pending"); }));
        EXPECT_EQ(r.bodies(), c.bodies);
        EXPECT_EQ(r.overrideTitles, c.questions);
        EXPECT_EQ(r.toast.message(), c.toast);
        EXPECT_EQ(vm.pendingRows()->count(), c.decided ? 0 : 1) << "a decided request leaves the list";
        // The store is asked as well as the list, so a row that merely disappears from the screen
        // is not taken for a decision. In the refused cases the front answered, and the store
        // still says "pending".
        EXPECT_EQ(r.store.text("SELECT status FROM booking_requests WHERE id = ?", {id}), c.decided ? "accepted" : "pending");
        // The one refusal here that means the shown lists are out of date, and so the one that has
        // to trigger a reread.
        if (c.toast == "This booking request has already been handled") {
            EXPECT_EQ(r.rereads, 1);
            EXPECT_GT(r.queries->lists().reads(), pendingReads) << "the lists read again";
        }
        // In these cases a failure message and a filed report go together, while a question
        // answered or dismissed leaves neither.
        if (!c.toast.isEmpty()) {
            ASSERT_FALSE(r.filed.empty());
            EXPECT_EQ(r.filed.back().context["reason"], "booking_request_accept");
            EXPECT_EQ(r.filed.back().context["bookingId"], "bk_1");
        } else {
            EXPECT_TRUE(r.filed.empty()) << "questions are not errors";
        }
    }
}

TEST_F(BookingRequestInbox, APinElevatedMemberCompletesAssignAnywayInsideOneGrant) {
    rig.elevated = true;
    const std::int64_t id = rig.request("Mia");
    // The first accept is refused at the front, the queued yes agrees to assign anyway, and the
    // forced retry reaches the primary. Both have to go out before `rigPrivilege` closes the
    // grant.
    rig.bookingRefusals.push_back({409, refusal("no_staff")});
    rig.overrideAnswers = {true};
    BookingRequestsViewModel vm(rig.services, *rig.queries, rig.ports());
    ASSERT_TRUE(test::waitUntil([&] { return vm.pendingRows()->count() == 1; }));
    vm.accept(id);
    ASSERT_TRUE(test::waitUntil([&] { return vm.pendingRows()->count() == 0; }));
    EXPECT_EQ(rig.grants, 1) << "one PIN for the press and its retry";
    EXPECT_EQ(rig.decisionsInsideGrant, (std::vector<bool>{true, true}));
    EXPECT_TRUE(rig.toast.message().isEmpty());
}

TEST_F(BookingRequestInbox, RejectSendsAtOnceAndACandidateListOfTheWrongShapeEndsFiled) {
    const std::int64_t mia = rig.request("Mia");
    const std::int64_t bo = rig.request("Bo");
    // The candidates are an object where a list is expected. No question can be built from it, so
    // the accept has to end with a report and with its busy mark cleared.
    rig.bookingRefusals.push_back({409, refusal("customer_ambiguous", R"(,"candidates":{"id":1})")});
    BookingRequestsViewModel vm(rig.services, *rig.queries, rig.ports());
    ASSERT_TRUE(test::waitUntil([&] { return vm.pendingRows()->count() == 2; }));
    vm.accept(mia);
    ASSERT_TRUE(test::waitUntil([&] { return !rig.filed.empty(); }));
    EXPECT_EQ(rig.filed.back().context["reason"], "booking_request_accept");
    EXPECT_FALSE(vm.decisions().acceptBusy(mia)) << "busy is cleared";
    EXPECT_TRUE(rig.customerQuestions.empty());
    EXPECT_TRUE(rig.toast.message().isEmpty());

    // The single refusal was used up by the accept, so the reject goes through to the primary.
    // Mia's request is still pending and is the one row left.
    vm.reject(bo);
    ASSERT_TRUE(test::waitUntil([&] { return vm.pendingRows()->count() == 1; }));
    EXPECT_EQ(rig.bookingDecisions().back(), std::to_string(bo) + "/reject ") << "a reject has no body";
    EXPECT_EQ(rig.store.text("SELECT status FROM booking_requests WHERE id = ?", {bo}), "rejected");
    EXPECT_TRUE(rig.overrideTitles.empty() && rig.customerQuestions.empty()) << "no question before a reject";
}

TEST_F(BookingRequestInbox, RescheduleRowSendsOneRequestPerDoubleTapAndAsksOnAConflict) {
    auto& s = rig.store;
    // Keeps the visit's id, to check later that this very appointment has moved.
    const std::int64_t first = rig.reschedule("r1", test::apptAt(13, 10), test::apptSecs(14, 11), s.anna);
    rig.reschedule("r2", test::apptAt(13, 12), test::apptSecs(14, 14), s.ben);
    s.book(s.dan, test::apptAt(14, 11), s.line(s.cut, s.anna)); // Anna is busy when the first one asks to come
    rig.overrideAnswers = {true};
    BookingRequestsViewModel vm(rig.services, *rig.queries, rig.ports());
    ASSERT_TRUE(test::waitUntil([&] { return vm.pendingRows()->count() == 2; }));
    vm.acceptNewTime("r1");
    // The second tap comes while the first accept is still under way and must send nothing.
    vm.acceptNewTime("r1");
    ASSERT_TRUE(test::waitUntil([&] { return vm.pendingRows()->count() == 1; }));
    // No refusal was scripted for these two. The primary itself turned the first down because
    // Dan's booking holds Anna at 11, the queued yes was given, and the same route took the forced
    // one.
    EXPECT_EQ(rig.rescheduleDecisions(), (std::vector<std::string>{R"(r1/accept {"force":false})", R"(r1/accept {"force":true})"}))
        << "the tap and the forced retry, not the second tap";
    EXPECT_EQ(rig.overrideTitles, (std::vector<QString>{"New time has a conflict"}));
    EXPECT_EQ(s.integer("SELECT scheduled_at FROM appointments WHERE id = ?", {first}), test::apptSecs(14, 11));
    EXPECT_EQ(rig.answered("r1"), "applied/-");

    // Queued after the accept has finished, so it meets the next decision, the one that keeps the
    // original time.
    rig.rescheduleRefusals.push_back({409, refusal("no_staff")});
    vm.keepOriginal("r2");
    ASSERT_TRUE(test::waitUntil([&] { return !rig.toast.message().isEmpty(); }));
    EXPECT_EQ(rig.toast.message(), "The technician is no longer active. Reassign the appointment or keep the original time.");
    EXPECT_EQ(rig.overrideTitles.size(), 1u) << "keeping the original never asks";
    EXPECT_EQ(rig.filed.back().context["reason"], "customer_reschedule_reject");
    // The refusal came from the front, so the primary logged no answer and the row stays. That is
    // why the second press below can still succeed.
    EXPECT_EQ(rig.answered("r2"), "none");

    vm.keepOriginal("r2");
    ASSERT_TRUE(test::waitUntil([&] { return vm.pendingRows()->count() == 0; }));
    // With the refusal gone the primary records the store's answer for the customer, and the last
    // row leaves the list.
    EXPECT_EQ(rig.answered("r2"), "rejected/declined_by_store");
}

TEST_F(BookingRequestInbox, AnAcceptFromTheDetailOpensTheAppointmentsDay) {
    auto& st = rig.store;
    SeededRequest move;
    move.rescheduleOf = st.book(st.chloe, test::apptAt(13, 10), st.line(st.cut, st.anna));
    const std::int64_t id = rig.request(move);
    // The callback needs the detail before it exists, so it is given a slot that is filled once
    // the detail is made. The slot is a `QPointer`, which turns null if the detail is deleted, and
    // the callback checks for that.
    auto* vmSlot = new QPointer<BookingRequestDetailViewModel>();
    std::unique_ptr<QPointer<BookingRequestDetailViewModel>> self(vmSlot);
    const BookingInboxDeps deps = rig.inboxDeps();
    // The detail is closed first and the calendar opened after it. Both happen inside the accept,
    // so the callback must not delete the detail it was called from.
    BookingRequestDecisions::ToCalendar toCalendar = [&](std::optional<std::int64_t> id, QDateTime start, QString cloud) {
        if (*self)
            (*self)->close();
        openCalendarAt(deps, id, start, cloud);
    };
    auto* vm = new BookingRequestDetailViewModel(rig.services, *rig.queries, rig.ports(), toCalendar, id);
    *self = vm;
    bool closed = false;
    QObject::connect(vm, &BookingRequestDetailViewModel::closeRequested, [&] { closed = true; });
    // The labels are read from the loaded body. A request that moves an appointment offers "Accept
    // new time" and "Keep original".
    ASSERT_TRUE(test::waitUntil([&] { return !vm->body().isEmpty(); }));
    EXPECT_EQ(vm->body()["acceptLabel"], "Accept new time");
    EXPECT_EQ(vm->body()["rejectLabel"], "Keep original");
    EXPECT_EQ(vm->body()["diff"].toString().left(10), "Original: ");
    vm->accept();
    // Closing is the first thing the callback does and the calendar opens in the same call, so the
    // focus and the route can be checked as soon as this is seen.
    ASSERT_TRUE(test::waitUntil([&] { return closed; }));
    ASSERT_TRUE(rig.focus.current());
    EXPECT_EQ(rig.focus.current()->appointmentId, *move.rescheduleOf) << "the appointment the accept moved";
    // The focus carries the requested start, the 14th at 11, and not the 13th at 10 where the
    // visit stood before.
    EXPECT_EQ(rig.focus.current()->start, QDateTime::fromSecsSinceEpoch(test::apptSecs(14, 11)));
    EXPECT_EQ(st.integer("SELECT scheduled_at FROM appointments WHERE id = ?", {*move.rescheduleOf}), test::apptSecs(14, 11));
    ASSERT_EQ(rig.navigation.went.size(), 1u);
    EXPECT_EQ(rig.navigation.went[0].first, "/appointments");
    // The test made the detail with `new` and closing it only asks to be closed, so it is deleted
    // here.
    delete vm;
}

TEST(BookingRequestDetailTexts, StatusesConflictsAndReschedules) {
    setActiveLanguage(AppLanguage::English);
    // What is stored, then what is shown. "sideways" is a status the screen does not know: it
    // reads "Pending" but offers no buttons, so an unknown state cannot be decided from here.
    struct Case {
        const char* status;
        bool storedConflict;
        bool autoDeclined;
        const char* label;
        const char* tone;
        const char* conflict;
        bool controls;
    };
    // A pending request's conflict is the live one; a closed request keeps the one it was decided with.
    const Case cases[] = {
        {"superseded", false, false, "Closed (appointment changed)", "closed", "", false},
        {"rejected", false, true, "Declined automatically", "declined", "", false},
        {"rejected", false, false, "Declined", "declined", "", false},
        {"sideways", false, false, "Pending", "pending", "", false},
        {"pending", false, false, "Pending", "pending", "Conflict", true},
        {"accepted", true, false, "Accepted", "accepted", "Conflict at the time", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.status) + (c.autoDeclined ? " automatically" : ""));
        InboxRig rig;
        auto& st = rig.store;
        // Makes the live conflict true in each case, yet just the pending request shows it. The
        // accepted one shows its stored flag in other words, and the rejected ones show nothing.
        st.book(st.dan, test::apptAt(14, 11), st.line(st.cut, st.anna)); // Anna is taken at the requested time
        SeededRequest r;
        r.status = c.status;
        r.hasConflict = c.storedConflict;
        r.autoDeclined = c.autoDeclined;
        const std::int64_t id = rig.request(r);
        // The empty callback is enough, as no case presses accept.
        BookingRequestDetailViewModel vm(rig.services, *rig.queries, rig.ports(), {}, id);
        ASSERT_TRUE(test::waitUntil([&] { return !vm.body().isEmpty(); }));
        EXPECT_EQ(vm.body()["statusLabel"], c.label);
        EXPECT_EQ(vm.body()["statusTone"], c.tone);
        EXPECT_EQ(vm.body()["conflictText"], c.conflict);
        EXPECT_EQ(vm.body()["controls"], c.controls);
    }
    InboxRig rig;
    // A fresh store has no request 99, which gives the message for a request deleted in the
    // meantime.
    BookingRequestDetailViewModel gone(rig.services, *rig.queries, rig.ports(), {}, 99);
    ASSERT_TRUE(test::waitUntil([&] { return !gone.loading(); }));
    EXPECT_EQ(gone.message(), "This request no longer exists");

    // Has an original start but no original end, so the text cannot show a range for the old time.
    BookingRequestDto reschedule = BookingRequestDto::fromJson(glimmerpad::test::jsonView(
        models::Json::parse(R"({"id":6,"cloudBookingId":"bk_6","customerName":"Mia","status":"pending",)"
                            R"("requestedStart":"2025-03-14T18:00:00.000Z","requestedEnd":"2025-03-14T19:00:00.000Z",)"
                            R"("services":[{"serviceId":1,"staffId":2,"sortOrder":0,"guestIndex":0}],)"
                            R"("isReschedule":true,"originalStart":"2025-03-13T18:00:00.000Z"})")));
    // Turned into local time in the same way as the shown text, so the comparison holds in
    // whatever time zone the test runs.
    const QDateTime original = QDateTime::fromString("2025-03-13T18:00:00.000Z", Qt::ISODateWithMs).toLocalTime();
    EXPECT_TRUE(rescheduleDiffText(reschedule, AppLanguage::English)
                    .startsWith("Original: " + utils::formatEnglishDateTime(original) + " → New: "))
        << "the original start alone, date and time";
}

// The inbox, the detail and the accept questions as staff see them, on a window's overlay, over the
// demonstration store's primary.
class BookingRequestScreens : public ::testing::Test {
protected:
    // The order counts: the blank page gives the view its root item and engine, the dialogs are
    // built on those, and the services then point to the dialogs and the toast.
    void SetUp() override {
        setActiveLanguage(AppLanguage::English);
        ASSERT_TRUE(harness.loadBlank());
        dialogs.emplace([this] { return harness.view().contentItem(); }, harness.view().engine());
        rig.services->dialogs = &*dialogs;
        rig.services->toast = &harness.toast();
        rig.services->localizations = AppLocalizations::of(*harness.view().engine());
    }
    QQuickItem* find(const QString& name) {
        QQuickItem* item = nullptr;
        // The result of the wait is dropped because `item` holds the answer: the item once it is
        // visible, or null when the wait runs out. Callers assert on it or pass it on to a click.
        test::waitUntil([&] { return (item = test::findVisibleItem(harness.view().contentItem(), name)) != nullptr; });
        return item;
    }
    QString shown() { return test::visibleText(harness.view().contentItem()); }
    // The pending list scrolled, as staff would, until the named item lies wholly inside it.
    QQuickItem* scrolledTo(const QString& name) {
        QQuickItem* list = find("bookingRequestsPendingList");
        if (!list)
            return nullptr;
        // Starting from the top makes the result independent of where an earlier search left the
        // list.
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        const auto inside = [&](QQuickItem* item) {
            // Both rectangles are mapped to the scene before they are compared, since the item and
            // the list each measure from their own corner. An item half cut off does not count, as
            // a click on its middle could miss.
            const QRectF area = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
            return area.contains(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())));
        };
        // Each step scrolls a quarter of the list's height, so 40 steps cover about ten heights.
        // The frame is waited for first, because rows that scroll into view have to be laid out
        // before they can be found.
        for (int step = 0; step < 40; ++step) {
            if (!harness.waitForFrame())
                return nullptr;
            QQuickItem* item = test::findVisibleItem(list, name);
            if (item && inside(item))
                return item;
            // Checked after the search, so rows on the last screenful are still looked at before
            // giving up.
            if (list->property("atYEnd").toBool())
                return nullptr;
            list->setProperty("contentY", list->property("contentY").toDouble() + list->height() / 4);
        }
        return nullptr;
    }

    // Declared first and so destroyed last: the dialogs, and the services inside the rig, point
    // into its view.
    test::QmlHarness harness;
    std::optional<KitDialogs> dialogs;
    DemoInboxRig rig;
};

TEST_F(BookingRequestScreens, TheSheetShowsTheStoresRequestsAndItsButtonsDecideThem) {
    const std::int64_t moving = rig.requestId("demo-online-1002");
    const std::int64_t olivia = rig.requestId("demo-online-1003");
    const std::int64_t pair = rig.requestId("demo-online-1004");
    const std::int64_t clash = rig.requestId("demo-online-1005");
    auto sheet = showBookingRequestsSheet(rig.inboxDeps());
    ASSERT_TRUE(find("bookingRequestRow_" + QString::number(clash)));
    // Four online bookings and a customer's wish to move a visit.
    ASSERT_TRUE(test::waitUntil([&] { return shown().contains("5 pending"); })) << shown().toStdString();
    EXPECT_TRUE(shown().contains("Customer reschedule"));
    EXPECT_TRUE(shown().contains("Marcus Reed"));
    EXPECT_TRUE(shown().contains("Conflict")) << "1005's stylist is booked then";
    harness.shotEveryScript("booking_inbox_pending");
    // The list may be taller than the sheet, so each row is scrolled to and not just looked for in
    // the visible text.
    for (const std::int64_t id : {moving, clash})
        EXPECT_TRUE(scrolledTo("bookingRequestRow_" + QString::number(id))) << id;
    EXPECT_TRUE(scrolledTo("bookingRequestRow_" + QString::number(olivia)));
    EXPECT_TRUE(shown().contains("Olivia Park"));
    EXPECT_TRUE(scrolledTo("bookingRequestRow_" + QString::number(pair)));
    EXPECT_TRUE(shown().contains("2 guests"));
    EXPECT_TRUE(shown().contains("Grace Lee"));
    harness.shotEveryScript("booking_inbox_pending_party");

    harness.click(find("bookingRequestsClosedTab"));
    ASSERT_TRUE(test::waitUntil([&] { return shown().contains("Jordan Blake"); }));
    EXPECT_TRUE(shown().contains("Declined"));
    EXPECT_TRUE(shown().contains("Accepted")) << "demo-online-1001";
    harness.shotEveryScript("booking_inbox_closed");
    // Back to the pending tab, whose rows hold the accept and reject buttons pressed next.
    harness.click(find("bookingRequestsPendingTab"));

    // Accepting Olivia's books her on the calendar.
    harness.click(scrolledTo("bookingRequestAccept_" + QString::number(olivia)));
    ASSERT_TRUE(test::waitUntil([&] { return shown().contains("4 pending"); })) << shown().toStdString();
    EXPECT_EQ(rig.text("SELECT status FROM booking_requests WHERE id = ?", {olivia}), "accepted");
    // The new appointment is looked up by the cloud booking id and then read through the primary's
    // own route, so the check covers what a calendar would receive and not just a row in a table.
    const auto booked = nlohmann::json::parse(
        test::waitFor(rig.client->get("/api/appointments/" +
                                      std::to_string(std::get<std::int64_t>(*rig.primary.db->selectValue(
                                          "SELECT id FROM appointments WHERE cloud_booking_id = 'demo-online-1003'")))))
            .body);
    EXPECT_EQ(booked.value("status", std::string()), "scheduled");
    EXPECT_EQ(booked.value("cloudBookingId", std::string()), "demo-online-1003");

    // Rejecting the party's reaches the cloud with the queue's next drain.
    harness.click(scrolledTo("bookingRequestReject_" + QString::number(pair)));
    ASSERT_TRUE(test::waitUntil([&] { return shown().contains("3 pending"); })) << shown().toStdString();
    EXPECT_EQ(rig.text("SELECT status FROM booking_requests WHERE id = ?", {pair}), "rejected");
    // The reject has changed the local row already, but the cloud hears of it in the drain, which
    // reports one sent. The long limit of 60000 milliseconds is for that call to the cloud's
    // address.
    EXPECT_EQ(test::waitFor(rig.rejects->drainAfterPull(), 60000), 1);
    // Asks the cloud what it received, so the check does not rest on the queue's own count.
    const auto listed = nlohmann::json::parse(
        test::cloudCall("GET", rig.cloud.url() + "/standin/online-booking/" + rig.link.storeId).body);
    ASSERT_EQ(listed["rejects"].size(), 1u) << listed.dump();
    EXPECT_EQ(listed["rejects"][0]["cloudBookingId"], "demo-online-1004");

    // The rest decided at another desk: nothing waits.
    rig.primary.db->execute("UPDATE booking_requests SET status = 'rejected' WHERE status = 'pending'");
    rig.primary.db->execute("DELETE FROM customer_reschedule_requests");
    rig.queries->lists().reloadLive();
    rig.queries->reschedules().reloadLive();
    ASSERT_TRUE(find("bookingRequestsEmpty"));
    EXPECT_TRUE(shown().contains("No pending requests"));
    harness.shotEveryScript("booking_inbox_empty");
}

TEST_F(BookingRequestScreens, TheDetailAndTheAcceptQuestionsAsStaffSeeThem) {
    // The task ends when the detail is closed. The test keeps it and waits on it after the click,
    // so the check that the button is gone runs after the closing.
    auto detail = showBookingRequestDetail(rig.inboxDeps(), rig.requestId("demo-online-1004"));
    ASSERT_TRUE(find("bookingRequestDetailAccept"));
    ASSERT_TRUE(test::waitUntil([&] { return shown().contains("Hannah Lee"); })) << shown().toStdString();
    EXPECT_TRUE(shown().contains("(415) 555-0178"));
    EXPECT_TRUE(shown().contains("Grace Lee"));
    harness.shotEveryScript("booking_request_detail");
    harness.click(find("bookingRequestDetailClose"));
    test::waitFor(std::move(detail), 5000);
    EXPECT_FALSE(test::findVisibleItem(harness.view().contentItem(), "bookingRequestDetailAccept"));

    // The questions an accept may ask, answered as staff would.
    std::vector<SamePhoneCustomer> two = {{11, "Hannah Lee", QString("4155550178"), std::nullopt},
                                          {12, "Hannah Leigh", QString("4155550178"), QString("hl@example.com")}};
    auto who = askWhoIsBooking(rig.services, two);
    ASSERT_TRUE(find("same-phone-customer-12"));
    EXPECT_TRUE(shown().contains("Hannah Leigh"));
    EXPECT_TRUE(shown().contains("Who is booking?"));
    harness.shotEveryScript("booking_request_who_is_booking");
    harness.click(find("same-phone-customer-12"));
    const auto choice = test::waitFor(std::move(who), 5000);
    ASSERT_TRUE(choice);
    ASSERT_TRUE(std::holds_alternative<UseExistingCustomer>(*choice));
    EXPECT_EQ(std::get<UseExistingCustomer>(*choice).customerId, 12);

    // The words are passed as a function and not as finished text, so an open question can ask for
    // them again when the language changes.
    auto assign = askRequestOverride(rig.services, [] { return requestOverrideTexts("no_staff"); });
    ASSERT_TRUE(find("requestOverrideConfirm"));
    harness.shotEveryScript("booking_request_assign_anyway");
    harness.click(find("requestOverrideConfirm"));
    EXPECT_TRUE(test::waitFor(std::move(assign), 5000));
}

// The questions of an accept read wholly in the staff's Chinese: no English word but the customers' own.
TEST_F(BookingRequestScreens, TheAcceptQuestionsReadInChinese) {
    struct Case {
        AppLanguage language;
        // The first text in each list is the title. It is waited for, and the others are checked
        // once it has changed.
        QStringList who;
        QStringList assign;
    };
    const Case cases[] = {
        {AppLanguage::TraditionalChinese,
         {"這是誰預約的？", "有多位客戶使用這支電話，請選擇是哪一位預約的。", "都不是，建立新客戶", "取消"},
         {"當日無可用技師", "仍要指派", "取消"}},
        {AppLanguage::SimplifiedChinese,
         {"这是谁预约的？", "有多位客户使用这支电话，请选择是哪一位预约的。", "都不是，创建新客户", "取消"},
         {"当日无可用技师", "仍要指派", "取消"}},
    };
    // The names are in Chinese and there is no email, so a Latin letter on the screen can only
    // come from a text left untranslated.
    const std::vector<SamePhoneCustomer> two = {{11, "陳美玲", QString("4155550178"), std::nullopt},
                                                {12, "陳美琳", QString("4155550178"), std::nullopt}};
    // Latin letters left once the phone's digits and punctuation are set aside.
    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.language));
        // Opened in English, the question follows the language chosen while it is shown.
        setActiveLanguage(AppLanguage::English);
        auto who = askWhoIsBooking(rig.services, two);
        ASSERT_TRUE(find("same-phone-customer-12"));
        // Confirms the English title before the switch, so the Chinese one seen afterwards shows
        // that the open question changed and was not simply opened that way.
        ASSERT_TRUE(shown().contains("Who is booking?"));
        setActiveLanguage(c.language);
        EXPECT_TRUE(test::waitUntil([&] { return shown().contains(c.who[0]); })) << shown().toStdString();
        for (const QString& text : c.who)
            EXPECT_TRUE(shown().contains(text)) << text.toStdString() << "\n" << shown().toStdString();
        EXPECT_FALSE(shown().contains(latin)) << shown().toStdString();
        harness.click(find("samePhoneCancel"));
        // Cancelling yields an empty choice, the same as a dismissed question.
        EXPECT_FALSE(test::waitFor(std::move(who), 5000));

        setActiveLanguage(AppLanguage::English);
        auto assign = askRequestOverride(rig.services, [] { return requestOverrideTexts("no_staff"); });
        ASSERT_TRUE(find("requestOverrideConfirm"));
        ASSERT_TRUE(shown().contains("No technician available"));
        setActiveLanguage(c.language);
        EXPECT_TRUE(test::waitUntil([&] { return shown().contains(c.assign[0]); })) << shown().toStdString();
        for (const QString& text : c.assign)
            EXPECT_TRUE(shown().contains(text)) << text.toStdString() << "\n" << shown().toStdString();
        EXPECT_FALSE(shown().contains(latin)) << shown().toStdString();
        harness.click(find("requestOverrideConfirm"));
        EXPECT_TRUE(test::waitFor(std::move(assign), 5000));
    }
    // Puts the global language back for tests that do not set it.
    setActiveLanguage(AppLanguage::English);
}

TEST(ConfirmedBookingDialog, ShowsTheAppointmentAsItIsAndOpensItsDay) {
    setActiveLanguage(AppLanguage::English);
    // Given in local time, so the expected texts hold in each time zone.
    const QDateTime start(QDate(2025, 3, 14), QTime(14, 0), Qt::LocalTime);
    // The end is 90 minutes after the start, but the service lasts 45. The expected range thus
    // tells which was used: 3:30 PM comes from the end, and 2:45 PM from the duration when there
    // is no end.
    const auto appointment = [&](const char* status, bool withEnd) {
        AppointmentDto a;
        a.id = 41;
        a.customerName = "Mia Chen";
        a.status = status;
        a.scheduledAt = start;
        if (withEnd)
            a.endAt = start.addSecs(90 * 60);
        ApptServiceDto line;
        line.serviceName = "Cut";
        line.staffName = "Anna";
        line.durationMin = 45;
        a.services = {line};
        a.guests.resize(3);
        a.notes = QString("   ");
        return a;
    };
    struct Case {
        const char* name;
        const char* status;
        bool withEnd;
        // Empty for an ordinary confirmation. When set, it picks the words before the time, and
        // the status is shown even for an appointment that is still scheduled.
        std::optional<QString> bellType;
        std::optional<QString> title;
        QString shownTitle;
        bool statusChip;
        QString followUp;
    };
    const Case cases[] = {
        {"confirmed, still scheduled", "scheduled", true, std::nullopt, std::nullopt, "Confirmed Booking", false, ""},
        {"confirmed, checked in", "checked_in", true, std::nullopt, std::nullopt, "Confirmed Booking", true, ""},
        {"restore failed", "scheduled", true, QString("booking_restore_failed"), QString("Couldn't restore"),
         "Couldn't restore", true, "Original time: Mar 14, 2025 2:00 PM – 3:30 PM"},
        {"no end: its duration", "scheduled", false, QString("booking_reschedule_expired_after_accept"), QString("Kept"),
         "Kept", true, "Accepted new time: Mar 14, 2025 2:00 PM – 2:45 PM"},
        {"declined without a last request", "scheduled", true, QString("booking_reschedule_declined"), QString("Declined"),
         "Declined", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AppointmentDto a = appointment(c.status, c.withEnd);
        std::vector<std::optional<AppointmentDto>> opened;
        auto services = std::make_shared<ScreenServices>();
        // The loader ignores the id and returns the prepared appointment at once, so no store or
        // client is needed. The second callback records what the dialog hands over when it opens
        // the calendar.
        ConfirmedBookingViewModel vm(
            services, [a](std::int64_t) { return test::ready(std::optional<AppointmentDto>(a)); },
            [&](const std::optional<AppointmentDto>& shown) { opened.push_back(shown); }, 41, c.bellType, c.title);
        ASSERT_TRUE(test::waitUntil([&] { return !vm.loading(); }));
        EXPECT_EQ(vm.title(), c.shownTitle);
        EXPECT_EQ(vm.body()["showStatus"].toBool(), c.statusChip);
        EXPECT_EQ(vm.body()["followUpTime"].toString(), c.followUp);
        // The booker is not among the guests, so 3 guests make a party of 4.
        EXPECT_EQ(vm.body()["partySize"].toInt(), 4) << "three guests and the booker";
        EXPECT_EQ(vm.body()["notes"].toString(), "") << "notes of spaces are not shown";
        EXPECT_EQ(vm.body()["start"].toString(), "Fri, Mar 14 · 2:00 PM");
        vm.openInAppointments();
        ASSERT_EQ(opened.size(), 1u);
        ASSERT_TRUE(opened[0]);
        EXPECT_EQ(opened[0]->id, 41);
    }
    auto services = std::make_shared<ScreenServices>();
    std::vector<std::optional<AppointmentDto>> opened;
    // The loader finds nothing. The button still calls back, with an empty appointment, so the
    // calendar can open even though there is nothing to light.
    ConfirmedBookingViewModel gone(
        services, [](std::int64_t) { return test::ready(std::optional<AppointmentDto>()); },
        [&](const std::optional<AppointmentDto>& shown) { opened.push_back(shown); }, 9, std::nullopt, std::nullopt);
    ASSERT_TRUE(test::waitUntil([&] { return !gone.loading(); }));
    EXPECT_EQ(gone.message(), "This appointment no longer exists");
    gone.openInAppointments();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_FALSE(opened[0]) << "the calendar opens without focus";
}

TEST_F(BookingRequestInbox, OpeningTheCalendarSetsTheFocusOnlyWithAnAppointment) {
    const BookingInboxDeps deps = rig.inboxDeps();
    const QDateTime start = QDateTime::fromString("2025-03-14T18:00:00.000Z", Qt::ISODateWithMs);
    // Without an id there is nothing to focus on, but the route is opened all the same, which the
    // count of two below confirms.
    openCalendarAt(deps, std::nullopt, start, std::nullopt);
    EXPECT_FALSE(rig.focus.current()) << "a new booking without an id";
    openCalendarAt(deps, 41, start, QString("bk_1"));
    ASSERT_TRUE(rig.focus.current());
    // Matched by the appointment id alone, with no cloud id given.
    EXPECT_TRUE(rig.focus.current()->matches(41, std::nullopt));
    ASSERT_EQ(rig.navigation.went.size(), 2u);
    EXPECT_EQ(rig.navigation.went[1].second.toDateTime(), start);
}

} // namespace
