/*
 * Answers the routes on packages that customers own and defines the JSON, audit and refusal
 * helpers the package routes share. A request enters through a wrapper made in mount(): reads go
 * straight to their method inside packageGuarded(), while writes pass through money(), which runs
 * them as idempotent commands under one permission. The reads start from package or ledger rows
 * and add what those rows don't hold: sale tax from ticket lines, period counts for limited
 * packages, refund legs from the sale ticket's payments. Refusals are thrown as exceptions, so the
 * helpers that make them belong inside the guard.
 */
#include "core/packages/service_package_handler.h"

#include "core/database/app_database.h"
#include "core/database/tables/audit_log_table.h"
#include "core/database/tables/customer_package_transactions_table.h"
#include "core/database/tables/customer_packages_table.h"
#include "core/database/tables/payments_table.h"
#include "core/database/tables/ticket_packages_table.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/local_time_text.h"
#include "core/network/server/request_values.h"
#include "core/network/server/route_deps.h"
#include "core/packages/package_routes_support.h"
#include "core/reversals/card_reversal_holds.h"
#include "core/reversals/refund_conflict.h"
#include "core/sales/idempotent_command.h"
#include "core/sales/package_rules.h"

#include <QString>

#include <map>
#include <set>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {

ordered_json timeOrNull(const std::optional<db::DateTime>& v) {
    // Both branches are wrapped because a time text and nullptr share no type the conditional
    // operator could settle on.
    return v ? ordered_json(isoLocalText(*v)) : ordered_json(nullptr);
}

// The stored list of category ids; null when none is stored or the text is no list.
ordered_json categoryIdsJson(const std::optional<std::string>& stored) {
    if (!stored)
        return nullptr;
    // Only an array passes, and its elements go out unchecked: a stored [3,7] is answered as
    // [3,7], while an object or a single number becomes null.
    const auto parsed = parseOrderedBodyJson(*stored);
    return parsed && parsed->is_array() ? *parsed : ordered_json(nullptr);
}

// A database NULL and a value of another type both come out empty, so callers can't tell them
// apart, and a real number is not converted.
std::optional<std::int64_t> intOf(const db::SqlValue& v) {
    return std::holds_alternative<std::int64_t>(v) ? std::optional(std::get<std::int64_t>(v)) : std::nullopt;
}
std::optional<std::string> textOf(const db::SqlValue& v) {
    return std::holds_alternative<std::string>(v) ? std::optional(std::get<std::string>(v)) : std::nullopt;
}

} // namespace

// The sale tax is not read from the package, so the caller has to look it up; customerPackages()
// takes it from the ticket lines. Optional fields that are empty keep their key with null, which
// gives each package the same shape.
ordered_json customerPackageJson(const db::CustomerPackage& p, Money saleTax) {
    // An ordered object keeps its keys in the order they are assigned, so moving a line below
    // changes the order in the reply.
    ordered_json j = ordered_json::object();
    j["id"] = p.id;
    j["packageId"] = p.packageId;
    j["name"] = p.name;
    j["type"] = p.type;
    j["serviceId"] = packageJsonOf(p.serviceId);
    j["categoryIds"] = categoryIdsJson(p.categoryIds);
    j["totalSessions"] = packageJsonOf(p.totalSessions);
    j["faceValue"] = packageJsonOf(p.faceValue);
    j["remainingValue"] = packageJsonOf(p.remainingValue);
    j["allowProducts"] = p.allowProducts;
    j["dailyLimit"] = packageJsonOf(p.dailyLimit);
    j["weeklyLimit"] = packageJsonOf(p.weeklyLimit);
    j["redemptionBase"] = packageJsonOf(p.redemptionBase);
    j["paidAmount"] = p.paidAmount.dollars();
    j["saleTax"] = saleTax.dollars();
    j["remainingSessions"] = packageJsonOf(p.remainingSessions);
    j["expiresAt"] = timeOrNull(p.expiresAt);
    j["status"] = p.status;
    j["purchasedAt"] = isoLocalText(p.purchasedAt);
    j["sellerStaffId"] = packageJsonOf(p.sellerStaffId);
    j["ticketId"] = packageJsonOf(p.ticketId);
    return j;
}

// The refund legs are no part of this shape; transactions() adds them afterwards to the rows that
// have them.
ordered_json packageLedgerJson(const db::CustomerPackageTransaction& t) {
    ordered_json j = ordered_json::object();
    j["id"] = t.id;
    j["customerPackageId"] = t.customerPackageId;
    j["type"] = t.type;
    j["sessionsDelta"] = packageJsonOf(t.sessionsDelta);
    j["valueDelta"] = packageJsonOf(t.valueDelta);
    j["sessionsAfter"] = packageJsonOf(t.sessionsAfter);
    j["valueAfter"] = packageJsonOf(t.valueAfter);
    j["refundAmount"] = packageJsonOf(t.refundAmount);
    j["clawbackAmount"] = packageJsonOf(t.clawbackAmount);
    j["ticketId"] = packageJsonOf(t.ticketId);
    j["ticketServiceId"] = packageJsonOf(t.ticketServiceId);
    j["staffId"] = packageJsonOf(t.staffId);
    j["sessionId"] = packageJsonOf(t.sessionId);
    j["note"] = packageJsonOf(t.note);
    j["createdAt"] = isoLocalText(t.createdAt);
    return j;
}

void writePackageAudit(db::AppDatabase& db, const PackageAudit& a) {
    // Both states are stored as JSON text. One the caller left unset is a JSON null and goes in as
    // the text "null".
    auto row = db::AuditLogCompanion::insert("servicePackage", a.packageId, a.action, a.before.dump(), a.after.dump(), a.at);
    row.actorStaffId = a.actor;
    row.reason = a.reason;
    row.deviceId = a.deviceId;
    db.auditLog().insert(row);
}

std::optional<std::string> trimmedReason(const JsonBody& body) {
    const auto reason = body.optionalText("reason");
    if (!reason)
        return std::nullopt;
    // QString trims Unicode spaces at both ends and keeps those inside, so "  wrong card " becomes
    // "wrong card".
    const QString trimmed = QString::fromStdString(*reason).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed.toStdString();
}

HttpResponse packageRefusal(int status, const std::string& code) {
    if (status == 409)
        return refundConflictResponse(code);
    return HttpResponse::error(status, code);
}

// The database and the token service are kept by reference: both must be set in `deps` and outlive
// the handler.
ServicePackageHandler::ServicePackageHandler(const RouteDeps& deps, SessionSource sessions)
    : db_(*deps.database), tokens_(*deps.actionTokens), logger_(deps.obsLogger), sessions_(std::move(sessions)),
      clock_(deps.clock) {
    // Tests the member, since the parameter has already been moved from. An empty source falls
    // back to currentOpenSession.
    if (!sessions_)
        sessions_ = currentOpenSession;
}

// The wrappers capture `this`, so the handler must live as long as the router can call its routes.
void ServicePackageHandler::mount(Router& router) {
    const auto read = [this](Route route) {
        return [this, route](HttpRequest& q) { return packageGuarded(q, [&] { return (this->*route)(q); }); };
    };
    const auto write = [this](Route route) {
        return [this, route](HttpRequest& q) { return packageGuarded(q, [&] { return money(q, route); }); };
    };
    router.get("/api/customers/<id>/packages", read(&ServicePackageHandler::customerPackages));
    router.get("/api/customers/<id>/package-usage", read(&ServicePackageHandler::customerPackageUsage));
    router.get("/api/customer-packages/<id>/transactions", read(&ServicePackageHandler::transactions));
    router.get("/api/customer-packages/<id>/refund-preview", read(&ServicePackageHandler::refundPreview));
    // A POST that is wrapped as a read: it does not run as an idempotent command, unlike the four
    // writes below.
    router.post("/api/customer-packages/<id>/reversal-preview", read(&ServicePackageHandler::reversalPreview));
    router.post("/api/customer-packages/<id>/extend", write(&ServicePackageHandler::extend));
    router.post("/api/customer-packages/<id>/adjust", write(&ServicePackageHandler::adjust));
    router.post("/api/customer-packages/<id>/refund", write(&ServicePackageHandler::refund));
    router.post("/api/customer-packages/<id>/void", write(&ServicePackageHandler::voidCard));
}

HttpResponse ServicePackageHandler::money(HttpRequest& request, Route route) {
    IdempotentCommandOptions options;
    options.permission = Permission::adjustPackage;
    // Ties the command to the package in the path, as in customer_package:12. The raw path text is
    // used, before the route has checked it as an id, and at(0) relies on the route having a path
    // parameter.
    options.targetIds = {"customer_package:" + request.params.at(0)};
    // The route is guarded inside the command as well as in mount(). The inner guard turns a
    // reversal refusal into a response before it reaches the command; the outer one covers what
    // the command itself throws.
    return runIdempotentCommand(
        db_, tokens_, request,
        [&](HttpRequest& r) { return packageGuarded(r, [&] { return (this->*route)(r); }); }, options);
}

db::DateTime ServicePackageHandler::now() const {
    // Goes through whole stored seconds, so that a time taken here has the precision of the times
    // in the database. transactions() pairs refunds with payments by that second.
    return db::DateTime::fromSecsSinceEpoch(instantOf(clock_).storedSeconds());
}

// The checks go from path to row to status, so a 409 is given only for a package that exists.
db::CustomerPackage ServicePackageHandler::activeCard(const HttpRequest& request) {
    const auto id = pathIdIfValid(request);
    if (!id)
        throw HttpError(400, "validation");
    auto card = db_.customerPackages().selectOne(db::Where("id = ?", {*id}));
    if (!card)
        throw HttpError(404, "not_found");
    if (card->status != "active")
        throw HttpError(409, "card_not_active");
    // `card` is an optional, so returning its content without the move would copy the row.
    return std::move(*card);
}

std::int64_t ServicePackageHandler::netRedemptions(std::int64_t customerPackageId) {
    // Three redeem rows and one redeem_reversal give 2. The type filter is what makes ELSE -1
    // right: a type added to it needs its own WHEN. COALESCE turns the NULL that SUM gives over no
    // rows into 0.
    const auto v = db_.selectValue("SELECT COALESCE(SUM(CASE type WHEN 'redeem' THEN 1 ELSE -1 END), 0) FROM "
                                   "customer_package_transactions WHERE customer_package_id = ? AND type IN "
                                   "('redeem', 'redeem_reversal')",
                                   {customerPackageId});
    return v ? intOf(*v).value_or(0) : 0;
}

void ServicePackageHandler::checkHold(const HttpRequest& request, const db::CustomerPackage& card, bool approved,
                                      std::optional<std::int64_t> actor) {
    // A package without a sale ticket has nothing to check. The check is made on the ticket, so
    // packages sold on one ticket share its outcome for the same request.
    if (!card.ticketId)
        return;
    CardReversalHolds::check(db_, approved, cardReversalHoldKeyOf(request), *card.ticketId, actor,
                             holdRequestDeviceId(request), logger_.get());
}

HttpResponse ServicePackageHandler::customerPackages(HttpRequest& request) {
    const std::int64_t customerId = pathId(request);
    // The value must be exactly "true"; anything else, or no value, lists active packages only.
    const bool all = queryValue(request, "includeInactive") == std::optional<std::string>("true");
    // Newest purchase first; the id settles the order of packages purchased at the same time.
    const auto rows = db_.customerPackages().select(
        all ? db::Where("customer_id = ?", {customerId}) : db::Where("customer_id = ? AND status = 'active'", {customerId}),
        "ORDER BY purchased_at DESC, id DESC");
    // Read once, so that all packages are counted against the same day and week even if midnight
    // passes during the loop.
    const db::DateTime at = now();

    // The sale taxes of every package at once: by line, and by (ticket, definition) for a package
    // that names no line (the first line read wins).
    std::set<std::int64_t> tickets;
    // The set keeps a ticket once however many of these packages were sold on it, so it is bound
    // once in the query below.
    for (const auto& p : rows)
        if (p.ticketId)
            tickets.insert(*p.ticketId);
    std::map<std::int64_t, Money> byLine;
    std::map<std::pair<std::int64_t, std::int64_t>, Money> byTicketPackage;
    // Without a ticket the query would be built around an empty IN ().
    if (!tickets.empty()) {
        std::string in;
        std::vector<db::SqlValue> binds;
        // Placeholders and binds grow together: three tickets give "?, ?, ?" and three values.
        for (const std::int64_t t : tickets) {
            in += in.empty() ? "?" : ", ?";
            binds.push_back(t);
        }
        for (const auto& line : db_.ticketPackages().select(db::Where("ticket_id IN (" + in + ")", binds), "ORDER BY id")) {
            const Money tax = line.tax.value_or(Money::zero());
            byLine.emplace(line.id, tax);
            byTicketPackage.emplace(std::make_pair(line.ticketId, line.packageId), tax);
        }
    }
    const auto saleTaxOf = [&](const db::CustomerPackage& p) {
        // A package that names its line is looked up by that line alone. If the line isn't found
        // the tax is zero, with no second try by ticket and definition.
        if (p.ticketPackageId) {
            const auto found = byLine.find(*p.ticketPackageId);
            return found == byLine.end() ? Money::zero() : found->second;
        }
        if (!p.ticketId)
            return Money::zero();
        const auto found = byTicketPackage.find({*p.ticketId, p.packageId});
        return found == byTicketPackage.end() ? Money::zero() : found->second;
    };

    ordered_json out = ordered_json::array();
    for (const auto& p : rows) {
        ordered_json j = customerPackageJson(p, saleTaxOf(p));
        // Packages without a limit get neither key, rather than null, and cost no counting call.
        if (p.dailyLimit || p.weeklyLimit) {
            const auto [today, week] = countPeriodRedemptions(db_, p.id, at);
            j["redeemedToday"] = today;
            j["redeemedThisWeek"] = week;
        }
        out.push_back(std::move(j));
    }
    return HttpResponse::json(200, out);
}

// Keeps a redeem row when the line's give-backs, counted over the whole ledger, are fewer than its
// redemptions up to that row. For redeem, reversal, redeem the first row fails at 1 < 1 and the
// last passes at 1 < 2. Rows without a ticket line can't be paired and are all eligible. The left
// joins keep rows whose ticket, line or staff member is missing, and the list ends after the 200
// newest.
HttpResponse ServicePackageHandler::customerPackageUsage(HttpRequest& request) {
    const std::int64_t customerId = pathId(request);
    // A redemption of a ticket line is live while the line has more redemptions up to and including
    // it than give-backs: of a line redeemed, given back and redeemed again only the last is listed.
    const auto rows = db_.select(
        "SELECT t.id, t.created_at, sp.name, ts.service_name, tk.order_number, t.ticket_id, st.name, "
        "t.ticket_service_id FROM customer_package_transactions t "
        "JOIN customer_packages c ON c.id = t.customer_package_id "
        "JOIN service_packages sp ON sp.id = c.package_id "
        "LEFT JOIN ticket_services ts ON ts.id = t.ticket_service_id "
        "LEFT JOIN tickets tk ON tk.id = t.ticket_id "
        "LEFT JOIN staff st ON st.id = t.staff_id "
        "WHERE c.customer_id = ? AND t.type = 'redeem' AND (t.ticket_service_id IS NULL OR "
        "(SELECT COUNT(*) FROM customer_package_transactions v WHERE v.customer_package_id = t.customer_package_id "
        "AND v.ticket_service_id = t.ticket_service_id AND v.type = 'redeem_reversal') < "
        "(SELECT COUNT(*) FROM customer_package_transactions r WHERE r.customer_package_id = t.customer_package_id "
        "AND r.ticket_service_id = t.ticket_service_id AND r.type = 'redeem' AND (r.created_at < t.created_at OR "
        "(r.created_at = t.created_at AND r.id <= t.id)))) "
        "ORDER BY t.created_at DESC, t.id DESC LIMIT 200",
        {customerId});
    ordered_json out = ordered_json::array();
    // Columns are read by position in the select list, so one added in the middle shifts the
    // indexes below.
    for (const auto& row : rows) {
        std::optional<std::string> staffName = textOf(row[6]);
        // When the ledger row gives no staff name, the staff assigned to its ticket line are named
        // instead, joined by commas in assignment order. This costs one more query for each such
        // row.
        if (!staffName) {
            if (const auto line = intOf(row[7])) {
                std::string names;
                for (const auto& n : db_.select("SELECT s.name FROM staff_assignments a JOIN staff s ON s.id = a.staff_id "
                                                "WHERE a.ticket_service_id = ? ORDER BY a.id",
                                                {*line}))
                    if (const auto name = textOf(n[0]))
                        names += (names.empty() ? "" : ", ") + *name;
                // Keeps an empty text out, so that a line nobody is assigned to is answered with
                // null.
                if (!names.empty())
                    staffName = names;
            }
        }
        ordered_json j = ordered_json::object();
        j["id"] = intOf(row[0]).value_or(0);
        j["redeemedAt"] = isoLocalText(db::DateTime::fromSecsSinceEpoch(intOf(row[1]).value_or(0)));
        j["packageName"] = textOf(row[2]).value_or("");
        j["serviceName"] = packageJsonOf(textOf(row[3]));
        j["orderNumber"] = packageJsonOf(intOf(row[4]));
        j["ticketId"] = packageJsonOf(intOf(row[5]));
        j["staffName"] = packageJsonOf(staffName);
        out.push_back(std::move(j));
    }
    return HttpResponse::json(200, out);
}

// Works in two passes: refund legs are first collected by row id, then the rows are written out in
// ledger order. An id without ledger rows gives an empty list, not a 404.
HttpResponse ServicePackageHandler::transactions(HttpRequest& request) {
    const std::int64_t id = pathId(request);
    const auto rows = db_.customerPackageTransactions().select(db::Where("customer_package_id = ?", {id}),
                                                               "ORDER BY created_at DESC, id DESC");
    // The money legs of each refund: the sale ticket's give-back payments written at its instant,
    // kept only when they add up to the refund recorded.
    std::map<std::int64_t, ordered_json> legsByRow;
    // The package and its ticket's payments are read only when the ledger has a refund.
    bool refunds = false;
    for (const auto& t : rows)
        refunds = refunds || t.type == "refund";
    if (refunds) {
        const auto card = db_.customerPackages().selectOne(db::Where("id = ?", {id}));
        if (card && card->ticketId) {
            const auto payments = db_.payments().select(db::Where("ticket_id = ?", {*card->ticketId}), "ORDER BY id");
            for (const auto& t : rows) {
                if (t.type != "refund" || !t.refundAmount)
                    continue;
                ordered_json legs = ordered_json::array();
                Money sum;
                for (const auto& p : payments) {
                    // A payment counts with its adjustment: -50.00 adjusted by 5.00 is a give-back
                    // of 45.00. A sum of zero or more is no give-back.
                    const Money real = p.amount + p.adjustment;
                    // The shared second is the only tie between a payment and the ledger row, so a
                    // refund has to write both with the same time.
                    if (p.paidAt.storedSeconds() != t.createdAt.storedSeconds() || !real.isNegative())
                        continue;
                    sum += -real;
                    legs.push_back(ordered_json{{"method", p.method}, {"amount", (-real).dollars()}});
                }
                // The second alone could catch another give-back on the same ticket, so the sum
                // decides. Legs of 30.00 and 20.00 are kept for a refund of 50.00 and dropped for
                // one of 30.00.
                if (!legs.empty() && sum == *t.refundAmount)
                    legsByRow[t.id] = std::move(legs);
            }
        }
    }
    ordered_json out = ordered_json::array();
    for (const auto& t : rows) {
        ordered_json j = packageLedgerJson(t);
        // Without accepted legs the key is left out, so a reader must not expect it on each
        // refund.
        if (const auto found = legsByRow.find(t.id); found != legsByRow.end())
            j["refundLegs"] = found->second;
        out.push_back(std::move(j));
    }
    return HttpResponse::json(200, out);
}

} // namespace glimmerpad::network
