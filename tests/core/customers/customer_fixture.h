/*
 * Builds the server that the customer tests talk to and gives them two ways into its store.
 * Requests go through call(), which adds the LAN session and an action token, waits for the
 * pipeline and parses the reply; get() and send() are short forms of it. The row helpers and SQL
 * readers bypass the pipeline and work on the same database, so a test can seed a state and check
 * what a request stored. Default times come from the fixture's clock, so rows and requests share
 * one notion of now.
 */
#pragma once

// A primary on an in-memory store with every route mounted through the one registry, driven as a
// secondary device drives it (LAN session, action token, JSON body), and rows written straight into
// the store for the read side.

#include "core/database/app_database.h"
#include "core/network/server/handler_registry.h"
#include "core/network/server_fixture.h"
#include "core/tickets/ticket_read_fixture.h"
#include "wait.h"

#include <map>
#include <optional>
#include <string>

namespace glimmerpad::test {

using namespace std::chrono_literals;

// Both forms of the body are kept: the parsed one for single members, the raw one for tests that
// pin the exact text.
struct CustomerReply {
    int status = 0;
    nlohmann::ordered_json body; // discarded when the body is not JSON
    std::string raw;
    network::Headers headers;
    // Lists, discarded bodies and objects without an error member all give an empty string, so a
    // test can compare against "" to expect success.
    std::string error() const { return body.is_object() ? body.value("error", std::string()) : std::string(); }
};

// db is declared first because rows binds to it during construction, and because members are
// destroyed in reverse order, which keeps the store alive until its users are gone.
struct CustomerServer {
    std::unique_ptr<db::AppDatabase> db = db::AppDatabase::inMemory(false);
    PrimaryFixture fx;
    std::shared_ptr<network::Pipeline> pipeline;
    TicketRows rows{*db};
    std::string lanToken;
    std::string deskToken;     // a receptionist: no special permission (staff 8)
    std::string managerToken;  // accessSettings and manageGiftCards (staff 7)
    std::int64_t desk = 0;     // the staff rows behind the tokens
    std::int64_t manager = 0;

    CustomerServer() {
        // The fixture is only lent the database; the unique_ptr here keeps ownership. It is set
        // before the pipeline is built from the fixture.
        fx.database = db.get();
        pipeline = fx.pipeline();
        lanToken = fx.sessionFor("dev-secondary").token;
        // Mona is inserted before Dee, and the staff ids noted at the token fields follow from
        // that order.
        manager = rows.staff("Mona");
        desk = rows.staff("Dee");
        managerToken =
            fx.tokens.mint({network::Permission::accessSettings, network::Permission::manageGiftCards}, true, manager, 43200s)
                .token;
        // The staff id given here is the one that notes written with this token record as their
        // author.
        deskToken = fx.tokens.mint({network::Permission::editOrderItems}, true, desk, 43200s).token;
    }

    // `target` may carry a query. No token given: the receptionist's; an empty one: none at all.
    CustomerReply call(const std::string& method, const std::string& target, const std::string& body = {},
                       std::optional<std::string> token = std::nullopt,
                       const std::map<std::string, std::string>& headers = {}) {
        network::HttpRequest req = lanRequest(method, target, body, lanToken, token.value_or(deskToken), headers);
        network::HttpResponse r = test::waitFor(pipeline->handle(req));
        // The last argument turns off parse exceptions, so a body that is not JSON yields a
        // discarded value and the test can still look at the status and raw text.
        return {r.status, nlohmann::ordered_json::parse(r.body, nullptr, false), r.body, r.headers};
    }
    CustomerReply get(const std::string& target) { return call("GET", target); }
    CustomerReply send(const std::string& method, const std::string& target, const nlohmann::ordered_json& body,
                       std::optional<std::string> token = std::nullopt,
                       const std::map<std::string, std::string>& headers = {}) {
        return call(method, target, body.dump(), std::move(token), headers);
    }

    // A missing row, a NULL and a value of another type all give -1, so a query whose proper
    // answer may be -1 cannot use this.
    std::int64_t integer(const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
        const auto v = db->selectValue(sql, binds);
        return v && std::holds_alternative<std::int64_t>(*v) ? std::get<std::int64_t>(*v) : -1;
    }
    // Only a stored floating-point value counts. An integer result gives -1 here, even where the
    // number itself would fit.
    double real(const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
        const auto v = db->selectValue(sql, binds);
        return v && std::holds_alternative<double>(*v) ? std::get<double>(*v) : -1;
    }
    std::optional<std::string> text(const std::string& sql, const std::vector<db::SqlValue>& binds = {}) {
        const auto v = db->selectValue(sql, binds);
        return v && std::holds_alternative<std::string>(*v) ? std::optional(std::get<std::string>(*v)) : std::nullopt;
    }
    // The default condition is true for every row. Both arguments are pasted into the SQL text, so
    // they must be valid SQL as they stand.
    std::int64_t count(const std::string& table, const std::string& where = "1") {
        return integer("SELECT COUNT(*) FROM " + table + " WHERE " + where);
    }

    // Customers date from one day (86400 seconds) ago unless extra sets the columns itself.
    std::int64_t customer(const std::string& name, TicketRows::Cols extra = {}) {
        TicketRows::withDefault(extra, "created_at", nowSecs() - 86400);
        TicketRows::withDefault(extra, "updated_at", nowSecs() - 86400);
        return rows.customer(name, std::move(extra));
    }
    // A time of 0 means one hour ago, so a note at epoch second 0 cannot be requested. No author
    // is written; a test that needs one has to set created_by_staff_id itself.
    std::int64_t note(std::int64_t customerId, const std::string& content, const std::string& type,
                      bool pinned = false, std::int64_t at = 0) {
        const std::int64_t when = at ? at : nowSecs() - 3600;
        return rows.insert("customer_notes", {{"customer_id", customerId},
                                              {"content", content},
                                              {"note_type", type},
                                              {"is_pinned", std::int64_t{pinned ? 1 : 0}},
                                              {"created_at", when},
                                              {"updated_at", when}});
    }
    std::int64_t appointment(std::int64_t customerId, std::int64_t at, const std::string& status = "scheduled",
                             TicketRows::Cols extra = {}) {
        extra.insert(extra.begin(), {{"customer_id", customerId}, {"scheduled_at", at}, {"status", status}});
        return rows.insert("appointments", extra);
    }
    std::int64_t guest(std::int64_t appointmentId, std::int64_t index, std::int64_t customerId,
                       std::optional<std::int64_t> removedAt = std::nullopt) {
        // removed_at is left out of the insert unless a time is given, so by default the guest
        // still belongs to the party.
        TicketRows::Cols cols{{"appointment_id", appointmentId}, {"guest_index", index}, {"customer_id", customerId}};
        if (removedAt)
            cols.push_back({"removed_at", *removedAt});
        return rows.insert("appointment_guests", cols);
    }

    // Reads the fixture's clock and not the system's, so advancing that clock also moves the
    // default times of rows added afterwards.
    std::int64_t nowSecs() const {
        return std::chrono::duration_cast<std::chrono::seconds>(fx.clock.now->time_since_epoch()).count();
    }
};

// The member names of a JSON object, in order.
inline std::vector<std::string> memberNames(const nlohmann::ordered_json& object) {
    // ordered_json keeps members in the order they were parsed, so this is the order in the
    // reply's text. A plain nlohmann::json would sort them by name.
    std::vector<std::string> out;
    for (auto it = object.begin(); it != object.end(); ++it)
        out.push_back(it.key());
    return out;
}

} // namespace glimmerpad::test
