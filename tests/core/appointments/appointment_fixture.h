/*
 * Gives appointment tests a ready store and short ways to act on it from two directions. Requests
 * made with get, post, patch and book all end in call(), which adds the tokens, waits for the
 * answer and returns status, parsed body, raw text and headers. The SQL helpers go straight to the
 * same database, to prepare rows no route is asked for or to check what a request left behind. The
 * ids filled in by the constructor are the common vocabulary of both sides, and apptAt and
 * apptSecs give the same local moments as text and as epoch seconds.
 */
#pragma once

// A primary on an in-memory store for the appointment routes, its clock fixed on a Wednesday morning:
// three staff members, services with and without extra time, two customers, a room (capacity 1) and
// a pair of chairs (capacity 2), and the action tokens of a receptionist (no permissions of note) and
// a manager (voidTicket). Requests go through the whole pipeline and the one handler registry; a test
// that fills `services` gets a handler built with those fakes instead.

#include "core/appointments/appointment_routes.h"
#include "core/catalogue/catalog_fixture.h"
#include "core/database/app_database.h"
#include "core/network/server/handler_registry.h"
#include "core/network/server/route_deps.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace glimmerpad::test {

using namespace std::chrono_literals;

// The morning the store's clock shows: Wednesday 12 March 2025, 08:00 local time.
inline const QDateTime kApptNow(QDate(2025, 3, 12), QTime(8, 0), Qt::LocalTime);

// Local wall-clock text of a day of that week (12 is the Wednesday).
inline std::string apptAt(int day, int hour, int minute = 0, int month = 3, int year = 2025) {
    // apptAt(13, 10) gives "2025-03-13T10:00:00.000". The text carries no zone or offset, so tests
    // can compare it directly with the times in a reply.
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime)
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
        .toStdString();
}

// The same local moment as apptAt, in whole seconds since the epoch, for values written to or
// compared with integer time columns.
inline std::int64_t apptSecs(int day, int hour, int minute = 0, int month = 3, int year = 2025) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::LocalTime).toSecsSinceEpoch();
}

// Owns everything one test needs. The database is declared first and so destroyed last, after the
// pipeline and router that work on it; keep it ahead of them when adding members.
struct ApptStore {
    std::unique_ptr<db::AppDatabase> db = db::AppDatabase::inMemory(false);
    PrimaryFixture fx;
    std::shared_ptr<network::Pipeline> pipeline;
    std::string lanToken;
    std::string deskToken;    // a receptionist
    std::string managerToken; // holds voidTicket
    // Fill this and set useServices before the first request that should use the fakes: the router
    // is built from it once, on that request, and reused for later ones.
    network::AppointmentServices services;
    bool useServices = false;
    std::shared_ptr<network::Router> servicesRouter;

    std::int64_t anna = 0, ben = 0, cara = 0;
    std::int64_t categoryId = 0;
    std::int64_t cut = 0;    // 30 minutes, $40
    std::int64_t colour = 0; // 60 minutes, $80
    std::int64_t perm = 0;   // 30 minutes then 15 minutes of processing, $55
    std::int64_t styling = 0; // open-priced, 45 minutes
    std::int64_t chloe = 0, dan = 0;
    std::int64_t room = 0, chairs = 0;

    ApptStore() {
        *fx.clock.now = std::chrono::system_clock::time_point(std::chrono::milliseconds(kApptNow.toMSecsSinceEpoch()));
        fx.database = db.get();
        pipeline = network::buildPipeline(fx.deps(), fx.routes());
        lanToken = fx.sessionFor("dev-secondary").token;
        // Both action tokens last 43200 seconds, which is twelve hours.
        deskToken = fx.tokens.mint({network::Permission::editOrderItems}, true, 8, 43200s).token;
        managerToken = fx.tokens.mint({network::Permission::voidTicket, network::Permission::editOrderItems}, true, 9, 43200s)
                           .token;
        anna = insert("INSERT INTO staff (name, pin, display_order) VALUES ('Anna', 'p1', 1)");
        ben = insert("INSERT INTO staff (name, pin, display_order) VALUES ('Ben', 'p2', 2)");
        cara = insert("INSERT INTO staff (name, pin, display_order) VALUES ('Cara', 'p3', 3)");
        // Has to come before the services, because service() puts categoryId into each row it
        // inserts.
        categoryId = insert("INSERT INTO categories (name, type) VALUES ('Hair', 'service')");
        cut = service("Cut", 40, 30);
        colour = service("Colour", 80, 60);
        // The extra time makes the perm 45 minutes long in all, 30 of work and 15 of processing,
        // which the occupancy tests depend on.
        perm = service("Perm", 55, 30, R"([{"kind":"processing","durationMinutes":15}])");
        styling = service("Styling", 0, 45, std::nullopt, "open");
        chloe = insert("INSERT INTO customers (name, phone) VALUES ('Chloe', '5550100')");
        dan = insert("INSERT INTO customers (name) VALUES ('Dan')");
        room = insert("INSERT INTO resources (name, type, capacity, created_at) VALUES ('Room', 'room', 1, 0)");
        chairs = insert("INSERT INTO resources (name, type, capacity, created_at) VALUES ('Chairs', 'chair', 2, 0)");
    }

    // Runs the insert and returns the new row's id. last_insert_rowid() reports the latest insert
    // on the connection, so nothing may be inserted between the two statements.
    std::int64_t insert(const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
        db->execute(sql, binds);
        return integer("SELECT last_insert_rowid()");
    }
    // Binds the minutes to both duration columns so that they agree, and stores NULL when there
    // are no extra times.
    std::int64_t service(const std::string& name, double price, std::int64_t minutes,
                         std::optional<std::string> extraTimes = std::nullopt, const std::string& priceType = "fixed") {
        return insert("INSERT INTO services (name, price, category_id, estimated_minutes, duration_minutes, "
                      "extra_times_json, price_type) VALUES (?, ?, ?, ?, ?, ?, ?)",
                      {name, price, categoryId, minutes, minutes,
                       extraTimes ? db::SqlValue(*extraTimes) : db::SqlValue(nullptr), priceType});
    }
    // Adds a customer flagged is_guest, the kind of row that stands in for an unnamed party member
    // and that a booking may not name as a guest's customer.
    std::int64_t placeholder(const std::string& name) {
        return insert("INSERT INTO customers (name, is_guest) VALUES (?, 1)", {name});
    }
    // Ties a resource to a service, so that booking the service asks for it unless the request
    // sends its own resourceIds.
    void needs(std::int64_t serviceId, std::int64_t resourceId) {
        db->execute("INSERT INTO service_resources (service_id, resource_id) VALUES (?, ?)", {serviceId, resourceId});
    }

    // Gives -1 when there is no value, a NULL or a value that is not an integer, so a wrong query
    // fails the comparison instead of throwing. Use isNull to test for NULL itself.
    std::int64_t integer(const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
        const auto v = db->selectValue(sql, binds);
        return v && std::holds_alternative<std::int64_t>(*v) ? std::get<std::int64_t>(*v) : -1;
    }
    std::optional<std::string> text(const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
        const auto v = db->selectValue(sql, binds);
        return v && std::holds_alternative<std::string>(*v) ? std::optional(std::get<std::string>(*v)) : std::nullopt;
    }
    // True only for a value that is present and NULL; an empty result from selectValue gives
    // false.
    bool isNull(const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
        const auto v = db->selectValue(sql, binds);
        return v && std::holds_alternative<std::nullptr_t>(*v);
    }
    // The table name is joined into the SQL because SQLite cannot bind identifiers as parameters.
    std::int64_t count(const std::string& table) { return integer("SELECT COUNT(*) FROM " + table); }

    // Every row count of the appointment tables and what hangs off them: a refused request changes none.
    std::vector<std::int64_t> footprint() {
        std::vector<std::int64_t> out;
        for (const char* table : {"appointments", "appointment_services", "appointment_guests", "appointment_resources",
                                  "customers", "tickets", "ticket_services", "recurring_appointment_series", "audit_log"})
            out.push_back(count(table));
        // Row counts miss an update in place, so the sum of versions is added to catch an
        // appointment whose version moved. SUM over an empty table is NULL, and COALESCE makes
        // that 0.
        out.push_back(integer("SELECT COALESCE(SUM(version), 0) FROM appointments"));
        return out;
    }

    // An empty token sends no action token.
    Reply call(const std::string& method, const std::string& target, const std::string& body = {},
               std::optional<std::string> token = std::nullopt, const std::map<std::string, std::string>& headers = {}) {
        // Leaving the token out means the receptionist's; a given token, even an empty one,
        // replaces it.
        network::HttpRequest req = lanRequest(method, target, body, lanToken, token.value_or(deskToken), headers);
        network::HttpResponse r;
        // With useServices on, the request goes straight to a router that holds only the
        // appointment routes and does not pass through the pipeline.
        if (useServices) {
            if (!servicesRouter) {
                servicesRouter = std::make_shared<network::Router>();
                const network::ServerDeps deps = fx.deps();
                network::mountAppointmentRoutes(*servicesRouter, deps.routes(), services);
            }
            r = test::waitFor(servicesRouter->handle(req));
        } else {
            r = test::waitFor(pipeline->handle(req));
        }
        // A body that is not JSON becomes a discarded value, not an exception, which is why the
        // helpers below check is_object() first. The ordered type keeps keys as they were sent, so
        // tests can check their order.
        return {r.status, nlohmann::ordered_json::parse(r.body, nullptr, false), r.body, r.headers};
    }
    Reply get(const std::string& target) { return call("GET", target); }
    Reply post(const std::string& target, const nlohmann::json& body, const std::map<std::string, std::string>& headers = {}) {
        return call("POST", target, body.dump(), std::nullopt, headers);
    }
    // The token comes before the headers here, so a test can act as the manager by passing
    // managerToken.
    Reply patch(std::int64_t id, const nlohmann::json& body, std::optional<std::string> token = std::nullopt,
                const std::map<std::string, std::string>& headers = {}) {
        return call("PATCH", "/api/appointments/" + std::to_string(id), body.dump(), token, headers);
    }

    // A booked appointment's id; the line entries are {"serviceId", "staffId", ...}.
    std::int64_t book(std::int64_t customerId, const std::string& start, const nlohmann::json& lines,
                      nlohmann::json extra = nlohmann::json::object()) {
        // These three keys are written over whatever extra holds, so extra is only for other
        // members such as guests.
        extra["customerId"] = customerId;
        extra["scheduledAt"] = start;
        // `{line(...)}` of one line copies that line (a braced single element is the element itself).
        extra["services"] = lines.is_object() ? nlohmann::json::array({lines}) : lines;
        const Reply r = post("/api/appointments", extra);
        // EXPECT is used because gtest's ASSERT macros cannot be used in a function that returns a
        // value. After a failure the caller still gets a result, -1 when the reply has no id.
        EXPECT_EQ(r.status, 201) << r.raw;
        return r.body.is_object() ? r.body.value("id", std::int64_t{-1}) : -1;
    }
    nlohmann::json line(std::int64_t serviceId, std::int64_t staffId) {
        return {{"serviceId", serviceId}, {"staffId", staffId}};
    }
    std::vector<std::int64_t> lineIds(std::int64_t appointmentId) {
        std::vector<std::int64_t> out;
        // Sorted by sort_order with the id as tie-break, so the ids come back in a stable order
        // and can be addressed by position.
        for (const auto& row : db->select("SELECT id FROM appointment_services WHERE appointment_id = ? ORDER BY sort_order, id",
                                          {appointmentId}))
            out.push_back(std::get<std::int64_t>(row[0]));
        return out;
    }
    // Gives an empty string when the reply is not an object or has no error, so it can be compared
    // without checking first.
    std::string errorOf(const Reply& r) const {
        return r.body.is_object() ? r.body.value("error", std::string()) : std::string();
    }
    nlohmann::ordered_json appointment(std::int64_t id) { return get("/api/appointments/" + std::to_string(id)).body; }
    // Opens the Wednesday's business session at 07:00, an hour before the store's clock. The
    // constructor does not call it, so a test that needs an open session does so itself.
    std::int64_t openSession() {
        return insert("INSERT INTO business_sessions (status, business_date, opened_at, open_trigger) VALUES ('open', "
                      "'2025-03-12', ?, 'manual')",
                      {apptSecs(12, 7)});
    }
};

} // namespace glimmerpad::test
