/*
 * Serves the routes that take, drop, clear and list the hold a ticket can have as one row of
 * app_settings. The writing routes check the request first, then read and change the row inside
 * one database transaction. Taking a hold inserts without overwriting and reads the row back to
 * learn whose hold stands. Clearing also needs a permission, an attestation and a stale hold, and
 * it leaves an audit row and a logged event. The replies of the writing routes pass through a
 * wrapper that marks the tickets as changed where a hold may have changed.
 */
#include "core/reversals/card_reversal_hold_routes.h"

#include "core/data/changed_domains.h"
#include "core/database/app_database.h"
#include "core/database/tables/audit_log_table.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/request_values.h"
#include "core/network/server/route_deps.h"
#include "core/observability/obs_logger.h"
#include "core/reversals/card_reversal_holds.h"
#include "core/reversals/reversal_plan.h"
#include "core/sales/catalog_line_lookup.h"
#include "core/sales/package_sale_void.h"
#include "core/sales/ticket_vouchers.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

namespace glimmerpad::network {

namespace {

using ojson = nlohmann::ordered_json;

// Cuts the clock to whole milliseconds in UTC, the form in which acquiredAt is stored and
// compared.
QDateTime holdRouteNow(const Clock& clock) {
    using namespace std::chrono;
    return QDateTime::fromMSecsSinceEpoch(duration_cast<milliseconds>(clock().time_since_epoch()).count(), Qt::UTC);
}

// Relies on the route pattern having the id as its first parameter, which the list route does not
// have.
std::optional<std::int64_t> holdRouteTicketId(const HttpRequest& request) {
    // The device reads this code for any id that is no whole number.
    return parseDecimal(request.params.at(0));
}

// An empty body counts as {}; anything but an object is refused "invalid_body".
JsonBody holdRouteBody(const std::string& text) {
    // Blanks and line ends alone count as empty too, so such a request goes on to the error for
    // the missing member, such as "purpose_required", and not to "invalid_body".
    if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        return JsonBody(nlohmann::json::object());
    return JsonBody::parseObject(text, kInvalidBody, kInvalidBody);
}

// A text member trimmed; none when absent, null or blank. Another type is refused with its path.
std::optional<std::string> holdRouteTrimmedText(const JsonBody& body, const char* name) {
    const auto text = body.optionalText(name);
    if (!text)
        return std::nullopt;
    // For "  void " the first kept position is 2 and the last is 5, so four characters are taken
    // from position 2.
    const auto first = text->find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return std::nullopt;
    const auto last = text->find_last_not_of(" \t\r\n");
    return text->substr(first, last - first + 1);
}

// Gives 0 when the query yields no row or no integer, which a caller testing for more than 0 reads
// as "none found".
std::int64_t holdRouteCount(db::AppDatabase& db, const std::string& sql, std::int64_t ticketId) {
    const auto v = db.selectValue(sql, {ticketId});
    return v && std::holds_alternative<std::int64_t>(*v) ? std::get<std::int64_t>(*v) : 0;
}

// A purpose listed here is judged by the void rules of ticketReversalRefusal, and one that is not
// listed by its rule on redeemed certificates.
bool isVoidPurpose(const std::string& purpose) {
    return purpose == "void" || purpose == "ticket_void" || purpose == "card_tx_void";
}

// Why the ticket's card money may not go back for this purpose; none when it may.
std::optional<HttpResponse> ticketReversalRefusal(db::AppDatabase& db, const std::string& purpose,
                                                  const db::Ticket& ticket) {
    if (isVoidPurpose(purpose)) {
        // The certificate's refusal comes before the package's, so it is the one answered when
        // both apply.
        if (const auto code = certificateSaleVoidRefusal(db, ticket))
            return HttpResponse::error(409, *code);
        const PackageSaleVoid packages = assessPackageSaleVoid(db, ticket);
        if (packages.error) {
            ojson body{{"error", *packages.error}};
            // The refund path below answers the same code without a cause; the extra member tells
            // the device that a package is the reason.
            if (*packages.error == "package_used")
                body["cause"] = "package";
            return HttpResponse::json(409, body);
        }
        return std::nullopt;
    }
    const bool redeemedCertificateSold =
        holdRouteCount(db, "SELECT COUNT(*) FROM vouchers WHERE ticket_id = ? AND status = 'redeemed'", ticket.id) > 0;
    if (!redeemedCertificateSold)
        return std::nullopt;
    const CertificateTicketShape shape = certificateTicketShape(db, ticket.id);
    // A redeemed certificate blocks the refund unless the ticket also sold something else.
    // Certificates together with a service pass here, while certificates alone go on to the 409.
    if (shape.hasCertificates && (shape.hasServices || shape.hasProducts || shape.hasGiftCards || shape.hasPackages))
        return std::nullopt;
    return HttpResponse::error(409, "package_used");
}

// A certificate refund's hold names a certificate sold on this ticket, whose refund the certificate
// rules allow with this card part.
std::optional<HttpResponse> certificateRefundRefusal(db::AppDatabase& db, const JsonBody& body, std::int64_t ticketId,
                                                     const CertificateRefundHoldCheck& check) {
    const auto id = body.optionalInt("voucherId", "voucher_id_required");
    // An absent id, one below 1 and a certificate of another ticket all get the same answer. The
    // range test comes before the query, and the query ties the certificate to this ticket.
    if (!id || *id < 1 || !db.selectValue("SELECT 1 FROM vouchers WHERE id = ? AND ticket_id = ?", {*id, ticketId}))
        return HttpResponse::error(400, "voucher_id_required");
    // The amount may be absent; it is handed on as an optional and the injected check decides what
    // that means.
    return check(db, *id, body.optionalMoney("amount"));
}

// A hold is kept among the store's settings, which name no domain: a reply that may have taken,
// given up or cleared one names the tickets, whose panels show the hold.
HttpResponse namingHeldTickets(HttpResponse reply) {
    if (reply.status < 200 || reply.status >= 300)
        return reply;
    // A release or a clear that found no hold changed nothing.
    const ojson answered = ojson::parse(reply.body, nullptr, false);
    // The default of true covers the answer of acquire, which has neither member and so counts as
    // a change. The object test must come first, because value() throws on anything else,
    // including the discarded result of a body that did not parse.
    if (answered.is_object() && (answered.value("released", true) == false || answered.value("cleared", true) == false))
        return reply;
    reply.headers.set(data::kChangedDomainsHeader,
                      data::changedDomainsText(data::DataDomainSet{models::DataDomain::tickets}));
    return reply;
}

// Without a logger the event is dropped silently. The type is "error" whatever the severity, so
// the severity alone tells a warning from a failure.
void holdRouteEvent(obs::ObsLogger* logger, obs::ObsSeverity severity, std::string message, ojson context) {
    if (!logger)
        return;
    obs::ObsEventDraft event;
    event.type = "error";
    event.severity = severity;
    event.message = std::move(message);
    event.context = std::move(context);
    logger->reportError(std::move(event));
}

} // namespace

// The database and the token service are kept as references, so both must be set in deps and
// outlive this handler; the logger may be null. A missing certificate check is refused here, at
// construction, rather than when the first certificate refund calls an empty function.
CardReversalHoldHandler::CardReversalHoldHandler(const RouteDeps& deps, CertificateRefundHoldCheck certificateRefunds)
    : db_(*deps.database), tokens_(*deps.actionTokens), logger_(deps.obsLogger), clock_(deps.clock),
      certificateRefunds_(std::move(certificateRefunds)) {
    if (!certificateRefunds_)
        throw std::logic_error("the card reversal holds need the certificate refund check");
}

// The routes capture this handler by pointer, so it must live as long as the router can call them.
// The list only reads and therefore goes without the wrapper that names the tickets.
void CardReversalHoldHandler::mount(Router& router) {
    router.post("/api/tickets/<id>/card-reversal-hold",
                [this](HttpRequest& q) { return guarded(q, [&] { return namingHeldTickets(acquire(q)); }); });
    router.del("/api/tickets/<id>/card-reversal-hold",
               [this](HttpRequest& q) { return guarded(q, [&] { return namingHeldTickets(release(q)); }); });
    router.post("/api/tickets/<id>/card-reversal-hold/clear",
                [this](HttpRequest& q) { return guarded(q, [&] { return namingHeldTickets(clear(q)); }); });
    router.get("/api/card-reversal-holds", [this](HttpRequest& q) { return guarded(q, [&] { return list(q); }); });
}

// Checks the id, the hold key, the purpose and the ticket's existence in that order, and leaves
// the rules on the ticket's state to the transaction. A device that repeats the call with the same
// key gets the hold it already has, with its first time and amount, provided those rules still
// allow it.
HttpResponse CardReversalHoldHandler::acquire(HttpRequest& request) {
    const auto ticketId = holdRouteTicketId(request);
    if (!ticketId)
        return HttpResponse::error(400, "invalid_ticket_id");
    const auto holdKey = cardReversalHoldKeyOf(request);
    if (!holdKey)
        return HttpResponse::error(400, "card_reversal_hold_key_required");
    const JsonBody body = holdRouteBody(request.body);
    const auto purpose = holdRouteTrimmedText(body, "purpose");
    if (!purpose)
        return HttpResponse::error(400, "purpose_required");
    const auto origMerchantOrderNo = body.optionalText("origMerchantOrderNo");
    const auto amount = body.optionalMoney("amount");
    const auto ticket = db_.tickets().selectOne(db::Where("id = ?", {*ticketId}));
    if (!ticket)
        return HttpResponse::error(404, "ticket_not_found");

    // A token that is unknown or has run out refuses nothing: the hold is then taken without an
    // approval a retried commit could reuse.
    std::optional<ActionTokenRecord> token;
    if (const std::string t = request.header("X-Action-Token"); !t.empty())
        token = tokens_.lookup(t);
    const QDateTime now = holdRouteNow(clock_);

    return db_.transaction([&]() -> HttpResponse {
        // Applies to every purpose, certificate refunds included, and so stands before the rules
        // that depend on the purpose.
        if (openEgiftDeduction(db_, *ticketId))
            return HttpResponse::json(409, ojson{{"error", "egift_lock"}, {"ticketId", *ticketId}});
        const auto refusal = *purpose == "certificate_refund"
                                 ? certificateRefundRefusal(db_, body, *ticketId, certificateRefunds_)
                                 : ticketReversalRefusal(db_, *purpose, *ticket);
        if (refusal)
            return *refusal;

        // The member names and types must match what decodeHold reads: if holdKey or acquiredAt is
        // no text, the row comes back as a corrupt hold that its own device cannot release.
        ojson stored = ojson::object();
        stored["v"] = 1;
        stored["holdKey"] = *holdKey;
        stored["ticketId"] = *ticketId;
        stored["origMerchantOrderNo"] = origMerchantOrderNo ? ojson(*origMerchantOrderNo) : ojson();
        stored["purpose"] = *purpose;
        stored["amount"] = amount ? ojson(amount->dollars()) : ojson();
        stored["staffId"] = token ? ojson(token->staffId) : ojson();
        // Without a token the member is left out, which decodeHold reads as no recorded
        // permissions.
        if (token)
            stored["approvedPermissions"] = ReplayApprovals::permissionsToStored(token->permissions);
        const std::string device = holdRequestDeviceId(request);
        stored["deviceId"] = device.empty() ? ojson() : ojson(device);
        stored["acquiredAt"] = now.toString(Qt::ISODateWithMs).toStdString();
        // The key is unique to the ticket, so when two devices ask, only the first insert lands
        // and the second leaves that row untouched. An update on conflict would hand the hold to
        // the later device.
        db_.execute("INSERT INTO app_settings (key, value) VALUES (?, ?) ON CONFLICT(key) DO NOTHING",
                    {CardReversalHolds::keyOf(*ticketId), stored.dump()});

        // The insert does not say whether it wrote anything, so the row is read back. It is this
        // request's own hold if the keys match, and otherwise the hold that was there before,
        // which the 409 describes.
        const auto hold = CardReversalHolds::read(db_, *ticketId);
        if (hold && hold->isHeldBy(holdKey))
            return HttpResponse::json(200, ojson{{"hold", hold->toPublicJson(now)}});
        // The exception is built only for its reply and not thrown, so the transaction ends by a
        // normal return. The empty HoldInfo stands in when the row has no readable text value.
        return CardReversalInProgressException(hold.value_or(HoldInfo{}), now).toResponse();
    });
}

// A missing key is no error by itself: without a hold the answer is released false, and with one
// the key comparison fails and gives the 409. A repeated release therefore still gets a 200. Age
// plays no part, so a device can drop its own stale hold.
HttpResponse CardReversalHoldHandler::release(HttpRequest& request) {
    const auto ticketId = holdRouteTicketId(request);
    if (!ticketId)
        return HttpResponse::error(400, "invalid_ticket_id");
    const auto holdKey = cardReversalHoldKeyOf(request);
    const QDateTime now = holdRouteNow(clock_);
    return db_.transaction([&]() -> HttpResponse {
        const auto hold = CardReversalHolds::read(db_, *ticketId);
        if (!hold)
            return HttpResponse::json(200, ojson{{"released", false}});
        // A corrupt hold matches no key and stays in place here; it has no time, counts as stale
        // and can go through clear.
        if (!hold->isHeldBy(holdKey))
            return HttpResponse::json(409,
                                      ojson{{"error", "card_reversal_hold_not_yours"}, {"hold", hold->toPublicJson(now)}});
        db_.execute("DELETE FROM app_settings WHERE key = ?", {CardReversalHolds::keyOf(*ticketId)});
        return HttpResponse::json(200, ojson{{"released", true}});
    });
}

// The permission is asked for before the path or the body is looked at, and the staff id it yields
// becomes the actor of the audit row.
HttpResponse CardReversalHoldHandler::clear(HttpRequest& request) {
    const std::int64_t actor = requirePermission(request, Permission::settleCardBatch, tokens_);
    const auto ticketId = holdRouteTicketId(request);
    if (!ticketId)
        return HttpResponse::error(400, "invalid_ticket_id");
    const JsonBody body = holdRouteBody(request.body);
    // The text must match exactly and is not trimmed. An absent attestation fails the same
    // comparison, because an empty optional never equals a filled one.
    if (body.optionalText("attestation", "attestation_required") != std::optional<std::string>("terminal_shows_no_reversal"))
        return HttpResponse::error(400, "attestation_required");
    const auto reason = holdRouteTrimmedText(body, "reason");
    const QDateTime now = holdRouteNow(clock_);

    // Filled only when a row was really deleted; it carries the hold out of the transaction for
    // the event below.
    std::optional<HoldInfo> cleared;
    HttpResponse reply = db_.transaction([&]() -> HttpResponse {
        const auto hold = CardReversalHolds::read(db_, *ticketId);
        if (!hold)
            return HttpResponse::json(200, ojson{{"cleared", false}});
        if (!hold->isStale(now))
            return HttpResponse::json(409, ojson{{"error", "card_reversal_hold_active"}, {"hold", hold->toPublicJson(now)}});
        db_.execute("DELETE FROM app_settings WHERE key = ?", {CardReversalHolds::keyOf(*ticketId)});
        // Written in the same transaction as the delete, so neither is kept without the other. The
        // hold was read before the delete, so its details are still at hand for the audit.
        auto audit = db::AuditLogCompanion::insert("ticket", *ticketId, "card_reversal_hold_cleared",
                                                   hold->auditJson().dump(),
                                                   ojson{{"attestation", "terminal_shows_no_reversal"}}.dump(),
                                                   db::DateTime::fromMsSinceEpoch(now.toMSecsSinceEpoch()));
        audit.actorStaffId = actor;
        audit.reason = reason ? db::Value<std::string>(*reason) : db::Value<std::string>::null();
        audit.deviceId = holdRequestDeviceId(request);
        db_.auditLog().insert(audit);
        cleared = hold;
        return HttpResponse::json(200, ojson{{"cleared", true}});
    });
    // Reported after the transaction has returned, so a refused clear, or one that threw, raises
    // no event.
    if (cleared)
        holdRouteEvent(logger_.get(), obs::ObsSeverity::warning, "stale card reversal hold cleared by a manager",
                       ojson{{"reason", "card_reversal_hold_cleared"},
                             {"ticketId", *ticketId},
                             {"merchantOrderNo", cleared->origMerchantOrderNo ? ojson(*cleared->origMerchantOrderNo) : ojson()}});
    return reply;
}

// One moment serves the whole list, so all stale flags are judged alike. Corrupt holds are listed
// too, with null members and stale set, and without holds the answer is an empty array.
HttpResponse CardReversalHoldHandler::list(HttpRequest&) {
    const QDateTime now = holdRouteNow(clock_);
    ojson out = ojson::array();
    for (const HoldInfo& hold : CardReversalHolds::all(db_))
        out.push_back(hold.toPublicJson(now));
    return HttpResponse::json(200, out);
}

} // namespace glimmerpad::network
