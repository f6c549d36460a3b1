#pragma once

// The business sessions under /api/sessions: the open session, the history, opening, the starting
// float, closing, the cash movements, and a session's summary, Z report, ticket check and receipt.

#include "core/network/http/clock.h"
#include "core/network/http/router.h"
#include "core/reports/outside_figures.h"
#include "core/till/session_service.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>

namespace glimmerpad::db {
class AppDatabase;
struct BusinessSession;
}

namespace glimmerpad::network {

class ActionTokenService;
struct RouteDeps;

// The open session of a money write at a moment, as the ticket, checkout and reversal routes take
// it: a session rule's refusal becomes HttpError 409 with its code ("no_open_session").
std::function<std::int64_t(db::AppDatabase&, const QDateTime&)> sessionSourceOf(till::SessionService& sessions);

class SessionHandler {
public:
    SessionHandler(const RouteDeps& deps, till::SessionService& sessions, reports::OutsideFigures outside = {});
    void mount(Router& router);

private:
    HttpResponse current(HttpRequest& request);
    HttpResponse previousFloat(HttpRequest& request);
    HttpResponse list(HttpRequest& request);
    HttpResponse summary(HttpRequest& request);
    HttpResponse zReport(HttpRequest& request);
    HttpResponse reconcile(HttpRequest& request);
    HttpResponse receipt(HttpRequest& request);
    HttpResponse listMovements(HttpRequest& request);
    HttpResponse addMovement(HttpRequest& request);
    HttpResponse addMovementCommand(HttpRequest& request);
    HttpResponse deleteMovement(HttpRequest& request);
    HttpResponse startingFloat(HttpRequest& request);
    HttpResponse open(HttpRequest& request);
    HttpResponse close(HttpRequest& request);
    HttpResponse closeCommand(HttpRequest& request);

    // The session JSON of each row, with the names of their opening and closing staff.
    nlohmann::ordered_json sessionsJson(const std::vector<db::BusinessSession>& rows);
    nlohmann::ordered_json sessionJson(const db::BusinessSession& row);
    QDateTime nowLocal() const;

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    Clock clock_;
    std::function<void()> syncNow_;
    till::SessionService& sessions_;
    reports::OutsideFigures outside_;
};

} // namespace glimmerpad::network
