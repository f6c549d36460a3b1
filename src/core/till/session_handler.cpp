/*
 * Answers the till's HTTP requests about business sessions: opening and closing them, their
 * starting float and cash movements, and their summary, Z report and printed receipt. mount binds
 * each path to a handler wrapped in tillGuarded, which turns session refusals into 409 answers.
 * Handlers read ids and body, then mostly do their reads and writes in one database transaction,
 * so checks and changes see the same state. Adding a movement and closing a session pass first
 * through runIdempotentCommand, which calls the matching ...Command method for the real work.
 * Replies that show a session share one JSON shape, built by sessionsJson.
 */
#include "core/till/session_handler.h"

#include "core/database/app_database.h"
#include "core/database/ops/app_settings_store.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/business_sessions_table.h"
#include "core/settings/store_logo_copy.h"
#include "core/database/tables/cash_movements_table.h"
#include "core/database/tables/egift_returns_table.h"
#include "core/database/tables/staff_table.h"
#include "core/database/tables/store_settings_table.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/command_identity.h"
#include "core/network/server/idempotency_guard.h"
#include "core/network/server/request_values.h"
#include "core/network/server/route_deps.h"
#include "core/network/server/route_support.h"
#include "core/receipt/receipt_encoder.h"
#include "core/receipt/receipt_method_labels.h"
#include "core/receipt/session_receipt_builder.h"
#include "core/reports/figures_out_of_range.h"
#include "core/reports/receipt_mapping.h"
#include "core/models/report_json.h"
#include "core/reports/ticket_total_mismatch_json.h"
#include "core/reports/report_reads.h"
#include "core/reports/session_report_service.h"
#include "core/sales/idempotent_command.h"

#include <QLocale>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {

// A session rule's refusal answers 409 with its code, and so does a session's report whose figures
// are out of range (figures_out_of_range): that report is refused, nothing else.
template <class F> HttpResponse tillGuarded(HttpRequest& q, F&& body) {
    // The translation sits inside the callback given to guarded, so guarded meets an HttpError
    // instead of the domain exception. Exceptions of other types pass through these catches
    // unchanged.
    return guarded(q, [&] {
        try {
            return body();
        } catch (const till::SessionException& e) {
            throw HttpError(409, e.code());
        } catch (const reports::FiguresOutOfRange&) {
            throw HttpError(409, "figures_out_of_range");
        }
    });
}

// The signed-in staff member the request acts for: its pre-authorised actor, else the holder of
// its live action token.
std::int64_t tillSignedInStaff(const HttpRequest& q, ActionTokenService& tokens) {
    // A pre-authorised actor wins outright: the token header is not even read then.
    if (const auto* actor = q.contextValue<PreAuthorizedActor>("preAuthorizedActor"))
        return actor->staffId;
    const std::string token = q.header("X-Action-Token");
    // Both failures answer 401 but keep separate codes: an empty header value is
    // missing_action_token, a value that lookup does not find is invalid_action_token.
    if (token.empty())
        throw PermissionDeniedException(401, "missing_action_token", std::nullopt);
    const auto record = tokens.lookup(token);
    if (!record)
        throw PermissionDeniedException(401, "invalid_action_token", std::nullopt);
    return record->staffId;
}

// An amount that was never recorded stays JSON null, so a client can tell it from a recorded zero.
ordered_json tillDollars(const std::optional<Money>& stored) {
    return stored ? ordered_json(stored->dollars()) : ordered_json(nullptr);
}

// The audit picture of a cash movement, used as the new state when one is added and as the old
// state when one is deleted. The row id is left out because writeAuditLog receives it as its own
// argument.
ordered_json tillMovementSnapshot(const db::CashMovement& m) {
    return ordered_json{{"sessionId", m.sessionId},
                        {"type", m.type},
                        {"amount", m.amount.dollars()},
                        {"reason", nullable(m.reason)}};
}

// An unknown id gives an empty optional; each caller decides whether that means 404 or 409.
std::optional<db::BusinessSession> tillSession(db::AppDatabase& db, std::int64_t id) {
    return db.businessSessions().selectOne(db::Where("id = ?", {id}));
}

// A session that must exist (404) and be open (409).
db::BusinessSession tillOpenSession(db::AppDatabase& db, std::int64_t id) {
    const auto session = tillSession(db, id);
    if (!session)
        throw HttpError(404, "not_found");
    // Any status other than exactly "open" is refused, and the unknown id has already left with
    // 404 above, so the returned row is known to be open.
    if (session->status != "open")
        throw HttpError(409, "session_not_open");
    return *session;
}

// Formats in local time with the C locale, so the AM/PM text and digits do not follow the
// machine's language. An instant at 15:05 on 7 March 2024 prints as 03/07/2024 03:05 PM.
QString tillReceiptTime(reports::InstantMs at) {
    return QLocale::c().toString(QDateTime::fromMSecsSinceEpoch(at, Qt::LocalTime),
                                 QStringLiteral("MM/dd/yyyy hh:mm AP"));
}

} // namespace

// Wraps the session service as a plain function that yields the id of the open session for a given
// moment. The service is captured by reference and must outlive the returned function; the
// database argument is ignored.
std::function<std::int64_t(db::AppDatabase&, const QDateTime&)> sessionSourceOf(till::SessionService& sessions) {
    return [&sessions](db::AppDatabase&, const QDateTime& at) {
        try {
            return sessions.ensureOpenSession(at.toLocalTime());
        } catch (const till::SessionException& e) {
            // Converted here because the returned function may be called outside tillGuarded,
            // where a SessionException would not be mapped to 409.
            throw HttpError(409, e.code());
        }
    };
}

// Precondition: deps.database and deps.actionTokens must be set, since both are dereferenced here.
// The clock may be left empty, and the system clock then takes its place.
SessionHandler::SessionHandler(const RouteDeps& deps, till::SessionService& sessions, reports::OutsideFigures outside)
    : db_(*deps.database), tokens_(*deps.actionTokens), clock_(deps.clock ? deps.clock : systemClock()),
      syncNow_(deps.syncNow), sessions_(sessions), outside_(outside) {}

void SessionHandler::mount(Router& r) {
    // Turns a member function pointer into a router handler. The handler captures this, so the
    // SessionHandler must live as long as the router can call it.
    auto route = [this](HttpResponse (SessionHandler::*fn)(HttpRequest&)) {
        return Handler([this, fn](HttpRequest& q) { return tillGuarded(q, [&] { return (this->*fn)(q); }); });
    };
    // Same wrapping as route, plus synced with the syncNow_ callback; the routes that change
    // sessions or movements use it. The receipt route is a POST but changes neither, so it is
    // mounted with plain route.
    auto write = [this, route](HttpResponse (SessionHandler::*fn)(HttpRequest&)) { return synced(route(fn), syncNow_); };
    r.get("/api/sessions/current", route(&SessionHandler::current));
    r.get("/api/sessions/previous-float", route(&SessionHandler::previousFloat));
    r.get("/api/sessions", route(&SessionHandler::list));
    r.get("/api/sessions/<id>/summary", route(&SessionHandler::summary));
    r.get("/api/sessions/<id>/z-report", route(&SessionHandler::zReport));
    r.get("/api/sessions/<id>/reconcile", route(&SessionHandler::reconcile));
    r.post("/api/sessions/<id>/receipt", route(&SessionHandler::receipt));
    r.get("/api/sessions/<id>/cash-movements", route(&SessionHandler::listMovements));
    r.post("/api/sessions/<id>/cash-movements", write(&SessionHandler::addMovement));
    r.del("/api/sessions/<id>/cash-movements/<mid>", write(&SessionHandler::deleteMovement));
    r.patch("/api/sessions/<id>/starting-float", write(&SessionHandler::startingFloat));
    r.post("/api/sessions/open", write(&SessionHandler::open));
    r.post("/api/sessions/<id>/close", write(&SessionHandler::close));
}

// Takes the instant from clock_ rather than from Qt, so session times and audit times follow the
// same clock; only the zone is set to local here.
QDateTime SessionHandler::nowLocal() const {
    return QDateTime::fromMSecsSinceEpoch(instantOf(clock_).msSinceEpoch(), Qt::LocalTime);
}

// Works in two passes: first it gathers the staff ids of every row, so that names are fetched with
// one call for the whole list, then it builds the objects in the order of the input rows.
// ordered_json keeps insertion order, so the order of the assignments below is the field order in
// the reply.
ordered_json SessionHandler::sessionsJson(const std::vector<db::BusinessSession>& rows) {
    // Empty ids are skipped but duplicates are kept: two sessions both opened and closed by staff
    // member 7 give 7 four times.
    std::vector<std::int64_t> staffIds;
    for (const auto& s : rows)
        for (const auto& id : {s.openedByStaffId, s.closedByStaffId})
            if (id)
                staffIds.push_back(*id);
    const auto names = reports::staffNamesOf(db_, staffIds);
    auto nameOf = [&](const std::optional<std::int64_t>& id) -> ordered_json {
        if (!id)
            return nullptr;
        const auto it = names.find(*id);
        // An id with no name found gives a null name, while the id itself still appears in
        // openedByStaffId or closedByStaffId.
        return it == names.end() ? ordered_json(nullptr) : ordered_json(it->second);
    };
    ordered_json out = ordered_json::array();
    for (const auto& s : rows) {
        ordered_json o = ordered_json::object();
        o["id"] = s.id;
        o["status"] = s.status;
        o["businessDate"] = s.businessDate;
        o["openedAt"] = reports::isoLocalText(s.openedAt.msSinceEpoch());
        o["closedAt"] = s.closedAt ? ordered_json(reports::isoLocalText(s.closedAt->msSinceEpoch())) : nullptr;
        o["openedByStaffId"] = nullable(s.openedByStaffId);
        o["closedByStaffId"] = nullable(s.closedByStaffId);
        o["openTrigger"] = s.openTrigger;
        o["closeTrigger"] = nullable(s.closeTrigger);
        o["startingFloat"] = tillDollars(s.startingFloat);
        o["expectedCash"] = tillDollars(s.expectedCash);
        o["countedCash"] = tillDollars(s.countedCash);
        o["cashVariance"] = tillDollars(s.cashVariance);
        o["ticketCount"] = nullable(s.ticketCount);
        o["grossSales"] = tillDollars(s.grossSales);
        o["netSales"] = tillDollars(s.netSales);
        o["notes"] = nullable(s.notes);
        o["openedByName"] = nameOf(s.openedByStaffId);
        o["closedByName"] = nameOf(s.closedByStaffId);
        out.push_back(std::move(o));
    }
    return out;
}

// Goes through the list version so that single and list replies cannot drift apart. One row in
// gives one element out, so front() has an element, and it is copied before the temporary array
// ends.
ordered_json SessionHandler::sessionJson(const db::BusinessSession& row) {
    return sessionsJson({row}).front();
}

HttpResponse SessionHandler::current(HttpRequest&) {
    const auto open = sessions_.currentOpenSession();
    // Having no open session is a normal state, answered with 200 and a null body rather than 404.
    return HttpResponse::json(200, open ? sessionJson(*open) : ordered_json(nullptr));
}

HttpResponse SessionHandler::previousFloat(HttpRequest& q) {
    requirePermission(q, Permission::viewCloseoutReport, tokens_);
    // The session closed last supplies the value; the higher id decides when two share the same
    // closed_at.
    const auto last = db_.businessSessions().selectOne(db::Where("status = ?", {std::string("closed")}),
                                                       "ORDER BY closed_at DESC, id DESC LIMIT 1");
    // countedCash is null in two cases: no session has been closed yet, or the last one was closed
    // without a count.
    return HttpResponse::json(200, ordered_json{{"countedCash", last ? tillDollars(last->countedCash) : nullptr}});
}

HttpResponse SessionHandler::list(HttpRequest& q) {
    requirePermission(q, Permission::viewCloseoutReport, tokens_);
    // Without a limit in the query the newest 60 sessions are returned.
    const std::int64_t limit = queryInt(q, "limit").value_or(60);
    const auto rows = db_.businessSessions().selectAll("ORDER BY opened_at DESC, id DESC LIMIT " + std::to_string(limit));
    return HttpResponse::json(200, sessionsJson(rows));
}

HttpResponse SessionHandler::summary(HttpRequest& q) {
    requirePermission(q, Permission::viewCloseoutReport, tokens_);
    const std::int64_t id = pathId(q);
    // The existence check and the computation share a transaction, so the figures belong to the
    // session that was just found.
    return db_.transaction([&] {
        if (!tillSession(db_, id))
            throw HttpError(404, "not_found");
        const auto s = reports::SessionReportService(db_, outside_).computeSummary(id);
        return HttpResponse::json(200, ordered_json{{"ticketCount", s.ticketCount}, {"netRevenue", s.netRevenue.dollars()}});
    });
}

HttpResponse SessionHandler::zReport(HttpRequest& q) {
    requirePermission(q, Permission::viewCloseoutReport, tokens_);
    const std::int64_t id = pathId(q);
    return db_.transaction([&] {
        const auto session = tillSession(db_, id);
        if (!session)
            throw HttpError(404, "not_found");
        // Both conditions are needed: a closed session with no stored report falls through and is
        // computed like an open one.
        if (session->status == "closed" && session->zReportJson) {
            // The report as frozen at close, byte for byte.
            HttpResponse stored;
            // The response is put together by hand because the stored text is already JSON;
            // parsing and writing it again could change its bytes.
            stored.headers.set("Content-Type", "application/json");
            stored.body = *session->zReportJson;
            return stored;
        }
        return HttpResponse::json(200, reports::toJson(reports::SessionReportService(db_, outside_).compute(id)));
    });
}

namespace {

// The close-out screen reads a path id that is no id as an unknown session.
std::int64_t tillSessionIdOrNotFound(const HttpRequest& q) {
    const auto id = pathIdIfValid(q);
    if (!id)
        throw HttpError(404, "not_found");
    return *id;
}

} // namespace

HttpResponse SessionHandler::reconcile(HttpRequest& q) {
    requirePermission(q, Permission::viewCloseoutReport, tokens_);
    const std::int64_t id = tillSessionIdOrNotFound(q);
    return db_.transaction([&] {
        // The comparison is run afresh by the report service even for a closed session; the frozen
        // Z report is not consulted here.
        const auto mismatches = reports::SessionReportService(db_, outside_).reconcileTicketTotals(id);
        return HttpResponse::json(200, ordered_json{{"mismatches", reports::toJsonArray(mismatches)}});
    });
}

// Builds the printable form of the session's Z report and returns the encoded bytes to the caller.
// The report is chosen by the same rule as in zReport, stored text for a closed session and a
// fresh computation otherwise, so paper and screen agree.
HttpResponse SessionHandler::receipt(HttpRequest& q) {
    requirePermission(q, Permission::viewCloseoutReport, tokens_);
    const std::int64_t id = tillSessionIdOrNotFound(q);
    // Only the exact text "true" asks for the full receipt; "1", "TRUE" or no parameter at all
    // gives false.
    const bool full = queryValue(q, "full") == std::optional<std::string>("true");
    return db_.transaction([&] {
        const auto session = tillSession(db_, id);
        if (!session)
            throw HttpError(404, "not_found");
        reports::SessionZReport report;
        if (session->status == "closed" && session->zReportJson) {
            try {
                report = reports::readSessionZReport(models::JsonDocument(*session->zReportJson).root());
            } catch (const std::exception&) {
                // There is no fallback to compute: a fresh computation might print figures other
                // than those frozen at close. A runtime_error is not one of the types tillGuarded
                // maps to 409, so this does not look like a session refusal.
                throw std::runtime_error("the stored Z report of the session does not read");
            }
        } else {
            report = reports::SessionReportService(db_, outside_).compute(id);
        }
        const auto logo = db::AppSettingsStore(db_).get(db::TextSetting{"store_logo_path"});
        const db::StoreSetting settings = db::readStoreSettings(db_);
        // The language is settled once and then used for both the fixed strings and the payment
        // labels, so one receipt does not mix languages.
        const receipt::ReceiptLanguage language = receipt::receiptLanguageFrom(QString::fromStdString(settings.receiptLanguage));
        // Times come from the report, not from the session row, so a reprint shows what was
        // frozen. A session still open has no closing time and passes nullopt.
        const receipt::ReceiptOps ops = receipt::SessionReceiptBuilder::build(
            reports::toReceipt(report),
            receipt::ZReportReceiptStrings::forLanguage(receipt::receiptLanguageName(language)),
            tillReceiptTime(report.openedAt),
            report.closedAt ? std::optional<QString>(tillReceiptTime(*report.closedAt)) : std::nullopt, full,
            receiptLogoPath(db_, logo),
            QString::fromStdString(settings.storeName), QString::fromStdString(settings.storeAddress),
            QString::fromStdString(settings.storePhone),
            [language](const QString& method) { return receipt::receiptPaymentLabel(method, language); });
        const QByteArray bytes = receipt::ReceiptEncoder::encode(ops);
        HttpResponse out;
        out.headers.set("Content-Type", "application/octet-stream");
        // The length is given explicitly because printer data may contain zero bytes, at which a
        // plain C string assignment would stop.
        out.body.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        return out;
    });
}

HttpResponse SessionHandler::listMovements(HttpRequest& q) {
    requirePermission(q, Permission::viewCloseoutReport, tokens_);
    const std::int64_t id = pathId(q);
    // Starting from an empty array makes a session without movements answer [] instead of null.
    ordered_json out = ordered_json::array();
    for (const auto& m : db_.cashMovements().select(db::Where("session_id = ?", {id}), "ORDER BY created_at, id"))
        out.push_back(ordered_json{{"id", m.id},
                                   {"type", m.type},
                                   {"amount", m.amount.dollars()},
                                   {"reason", nullable(m.reason)},
                                   {"createdAt", reports::isoLocalText(m.createdAt.msSinceEpoch())}});
    return HttpResponse::json(200, out);
}

// Only sets up the idempotent run; addMovementCommand does the work. The command gets a
// tillGuarded of its own, inside the route's, so a session refusal is already translated when it
// reaches runIdempotentCommand.
HttpResponse SessionHandler::addMovement(HttpRequest& q) {
    IdempotentCommandOptions options;
    options.permission = Permission::manageCashMovement;
    // The target is built from the path text as it came, so session 12 becomes
    // business_session:12.
    options.targetIds = {"business_session:" + q.params.at(0)};
    return runIdempotentCommand(
        db_, tokens_, q, [this](HttpRequest& command) { return tillGuarded(command, [&] { return addMovementCommand(command); }); },
        options);
}

HttpResponse SessionHandler::addMovementCommand(HttpRequest& q) {
    const std::int64_t actor = requirePermission(q, Permission::manageCashMovement, tokens_);
    const std::int64_t sessionId = pathId(q);
    // An early refusal, before the body is parsed; the returned row is not used. The status is
    // tested again inside the transaction, because the session could be closed between the two.
    tillOpenSession(db_, sessionId);
    const JsonBody body = JsonBody::parseObject(q.body);
    const std::optional<std::string> type = body.optionalText("type");
    // Comparing optionals lets one test cover both cases: an absent type equals neither value and
    // is refused like an unknown one.
    if (type != std::optional<std::string>("pay_in") && type != std::optional<std::string>("pay_out"))
        throw HttpError(409, "invalid_type");
    const std::optional<Money> amount = body.optionalMoney("amount");
    // The amount must be above zero because the type carries the direction: taking out 20 dollars
    // is pay_out with 20, not with -20.
    if (!amount || !amount->isPositive())
        throw HttpError(409, "invalid_amount");
    const std::optional<std::string> reason = body.optionalText("reason");
    // Read once so that the movement and its audit row carry the same instant.
    const db::DateTime at = instantOf(clock_);
    return db_.transaction([&] {
        const auto session = tillSession(db_, sessionId);
        // This check is the binding one. Unlike tillOpenSession, it answers 409 for a session that
        // has vanished as well.
        if (!session || session->status != "open")
            throw till::SessionException("session_not_open");
        auto row = db::CashMovementsCompanion::insert(sessionId, *type, *amount, at);
        row.reason = reason;
        row.staffId = actor;
        const std::int64_t id = db_.cashMovements().insert(row);
        // Read back so the audit entry shows the row as stored. The row was inserted in this same
        // transaction, so the optional can be dereferenced.
        const db::CashMovement stored = *db_.cashMovements().selectOne(db::Where("id = ?", {id}));
        // The new state comes first and the old state second; an added movement has no old state,
        // hence the empty object. Writing it inside the transaction ties the audit row to the
        // insert.
        writeAuditLog(db_, *type == "pay_in" ? "cash_in" : "cash_out", actor, tillMovementSnapshot(stored),
                      ordered_json::object(), id, "cash", at.msSinceEpoch());
        return HttpResponse::json(201, ordered_json{{"id", id}});
    });
}

HttpResponse SessionHandler::deleteMovement(HttpRequest& q) {
    const std::int64_t actor = requirePermission(q, Permission::manageCashMovement, tokens_);
    // Index 0 is the session and index 1 the movement, in the order of the placeholders in the
    // mounted path.
    const std::int64_t sessionId = pathId(q, 0);
    const std::int64_t movementId = pathId(q, 1);
    tillOpenSession(db_, sessionId);
    return db_.transaction([&] {
        const auto session = tillSession(db_, sessionId);
        if (!session || session->status != "open")
            throw till::SessionException("session_not_open");
        // Read before the delete, since the audit entry below needs the old contents. A missing
        // row is not refused here; the delete count settles that.
        const auto movement = db_.cashMovements().selectOne(db::Where("id = ?", {movementId}));
        // A movement that an e-gift return points to as its resolution must stay, or that return
        // would refer to a row that no longer exists. This test runs before the not-found one, so
        // such a movement gets 409 even under the wrong session.
        if (db_.egiftReturns().countWhere(db::Where("resolved_cash_movement_id = ?", {movementId})) > 0)
            throw till::SessionException("egift_cash_movement");
        // The session is part of the condition, so a movement can only be deleted through its own
        // session: movement 5 of session 2, requested under session 3, deletes 0 rows and answers
        // 404.
        const int deleted =
            db_.cashMovements().deleteWhere(db::Where("id = ? AND session_id = ?", {movementId, sessionId}));
        if (deleted == 0)
            throw HttpError(404, "not_found");
        if (movement)
            writeAuditLog(db_, "cash_movement_deleted", actor, ordered_json::object(), tillMovementSnapshot(*movement),
                          movementId, "cash", instantOf(clock_).msSinceEpoch());
        return okReply();
    });
}

HttpResponse SessionHandler::startingFloat(HttpRequest& q) {
    requirePermission(q, Permission::manageCashMovement, tokens_);
    const std::int64_t id = pathId(q);
    return db_.transaction([&] {
        tillOpenSession(db_, id);
        const JsonBody body = JsonBody::parseObject(q.body);
        const std::optional<Money> amount = body.optionalMoney("startingFloat");
        // Zero is a valid float here, but the amount must be present, whereas open accepts a
        // request without one.
        if (!amount || amount->isNegative())
            throw HttpError(409, "invalid_amount");
        db::BusinessSessionsCompanion change;
        change.startingFloat = *amount;
        // The sync flag is cleared together with the change, so the row is not left marked as
        // synced while holding a new float.
        change.syncedToCloud = false;
        change.updatedAt = instantOf(clock_);
        db_.businessSessions().update(change, db::Where("id = ?", {id}));
        // Reads the row again so that the reply shows the stored state after the update.
        return HttpResponse::json(200, sessionJson(*tillSession(db_, id)));
    });
}

HttpResponse SessionHandler::open(HttpRequest& q) {
    // The opener is whoever signed in to act, never a member of the body.
    const std::int64_t staffId = tillSignedInStaff(q, tokens_);
    const JsonBody body = JsonBody::parseObject(q.body);
    const std::optional<Money> startingFloat = body.optionalMoney("startingFloat");
    // An absent float passes on as empty and zero is accepted; only a negative amount is refused.
    if (startingFloat && startingFloat->isNegative())
        throw HttpError(409, "invalid_amount");
    // The opening is left entirely to the session service, with no transaction started here; a
    // SessionException from it becomes 409 in tillGuarded.
    const std::int64_t id = sessions_.openSessionAtomic(nowLocal(), staffId, startingFloat);
    return HttpResponse::json(201, sessionJson(*tillSession(db_, id)));
}

// A close whose answer was lost is sent again under its key: the stored reply answers it, and the
// session closes once.
HttpResponse SessionHandler::close(HttpRequest& q) {
    IdempotentCommandOptions options;
    // The same permission is required again in closeCommand, which also obtains from that check
    // the staff id recorded as the closer.
    options.permission = Permission::closeSession;
    options.targetIds = {"business_session:" + q.params.at(0)};
    return runIdempotentCommand(
        db_, tokens_, q, [this](HttpRequest& command) { return tillGuarded(command, [&] { return closeCommand(command); }); },
        options);
}

HttpResponse SessionHandler::closeCommand(HttpRequest& q) {
    const std::int64_t actor = requirePermission(q, Permission::closeSession, tokens_);
    const std::int64_t id = pathId(q);
    const JsonBody body = JsonBody::parseObject(q.body);
    const std::optional<Money> counted = body.optionalMoney("countedCash");
    const std::optional<std::string> notes = body.optionalText("notes");
    // Taken once, so the closing time and the audit time are the same instant.
    const QDateTime now = nowLocal();
    // The close, its frozen report and its audit row stand or fall together.
    return db_.transaction([&] {
        // Must run before closeSession, as it captures the old state for the audit. It also
        // refuses a session that is already closed, so a second close under another key gets 409.
        const ordered_json before = sessionJson(tillOpenSession(db_, id));
        // A missing count or note is passed on as empty rather than refused, so a session can be
        // closed without counting the cash.
        sessions_.closeSession(id, now, "manual", counted, notes, actor);
        // Fetched again because the row read before the close does not carry the closing values;
        // this one snapshot serves both the audit entry and the reply.
        const ordered_json after = sessionJson(*tillSession(db_, id));
        writeAuditLog(db_, "session_closed", actor, after, before, id, "session", now.toMSecsSinceEpoch());
        return HttpResponse::json(200, after);
    });
}

} // namespace glimmerpad::network
