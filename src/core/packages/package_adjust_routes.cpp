// The corrections of a package that move no money: its balance by hand within what was sold, and a
// new expiry date. Each writes a ledger row and an audit row in one transaction.

#include "core/database/app_database.h"
#include "core/models/json_read.h"
#include "core/network/http/json_body.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/local_time_text.h"
#include "core/network/server/request_values.h"
#include "core/packages/package_routes_support.h"
#include "core/packages/service_package_handler.h"

#include <cmath>

namespace glimmerpad::network {

using nlohmann::ordered_json;

namespace {

// The sessions to add: a number, its fraction dropped toward zero.
std::optional<std::int64_t> sessionsDeltaOf(const JsonBody& body) {
    const auto number = body.optionalNumber("sessionsDelta");
    if (!number)
        return std::nullopt;
    // The bound comes before the cast because converting a double that int64 can't hold is
    // undefined. Exactly 1e9 or -1e9 still passes.
    if (std::fabs(*number) > 1e9)
        body.refuse("sessionsDelta");
    // 2.9 adds 2 and -2.9 takes away 2.
    return static_cast<std::int64_t>(std::trunc(*number));
}

// A zoned text names its instant in UTC, with "Z"; a plain one is local time.
std::string expiryText(const QDateTime& at) {
    // A date given without a designator is written back as it was given, in local time.
    if (at.timeSpec() != Qt::UTC)
        return isoLocalText(at);
    // The format prints no zone, so the "Z" is appended by hand; 10:00 UTC on 1 March 2030 gives
    // 2030-03-01T10:00:00.000Z.
    return at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString() + "Z";
}

// The audit row of a correction, and the reply.
HttpResponse finishPackageCorrection(db::AppDatabase& db, const PackageAudit& audit) {
    // Both callers reach this inside their transaction, after the card and ledger writes, so the
    // audit row is committed together with the change it describes.
    writePackageAudit(db, audit);
    return HttpResponse::json(200, ordered_json{{"ok", true}});
}

} // namespace

// Checks the request before opening the transaction, then reads the card, tests the new balance
// and writes it inside. Refusals come before the first insert, so a refused correction leaves no
// ledger or audit row.
HttpResponse ServicePackageHandler::adjust(HttpRequest& request) {
    const std::int64_t actor = requirePermission(request, Permission::adjustPackage, tokens_);
    const auto id = pathIdIfValid(request);
    if (!id)
        return HttpResponse::error(400, "validation");
    const JsonBody body = JsonBody::parseObject(request.body);
    // A reason is mandatory here; it becomes both the note of the ledger row and the reason of the
    // audit row.
    const auto reason = trimmedReason(body);
    if (!reason)
        return HttpResponse::error(400, "reason_required");
    const auto sessionsDelta = sessionsDeltaOf(body);
    const auto valueDelta = body.optionalMoney("valueDelta");
    // Read once, so that the card, its ledger row and its audit row carry the same time.
    const db::DateTime at = now();
    const std::string device = requestDevice(request, "primary");

    return db_.transaction([&]() -> HttpResponse {
        const auto card = db_.customerPackages().selectOne(db::Where("id = ?", {*id}));
        if (!card)
            return HttpResponse::error(404, "not_found");
        // A depleted card is accepted because a positive correction can make it usable again; any
        // other status but active is refused.
        if (card->status != "active" && card->status != "depleted")
            return packageRefusal(409, "card_not_active");
        // Exactly one delta must be sent, and it must fit the card's type. A sessions card sent
        // both deltas, or only valueDelta, ends in "validation". A delta of zero counts as sent,
        // since presence is tested and not the amount.
        const bool sessions = card->type == "sessions" && sessionsDelta && !valueDelta;
        const bool value = card->type == "value" && valueDelta && !sessionsDelta;
        if (!sessions && !value)
            return HttpResponse::error(400, "validation");

        std::optional<std::int64_t> newSessions;
        std::optional<Money> newValue;
        bool empty = false;
        if (sessions) {
            // A null balance counts as 0. With 8 sessions left of 10 sold, +2 gives 10 and passes,
            // +3 gives 11 and is refused; -8 gives 0 and passes, -9 gives -1 and is refused.
            newSessions = card->remainingSessions.value_or(0) + *sessionsDelta;
            if (*newSessions < 0)
                return HttpResponse::error(400, "negative_balance");
            // The ceiling applies only when the card records how many sessions were sold; without
            // that number there is no upper limit here.
            if (card->totalSessions && *card->totalSessions < *newSessions)
                return HttpResponse::error(400, "adjust_exceeds_original");
            empty = *newSessions <= 0;
        } else {
            // The same steps in money: a balance equal to the face value is allowed, one above it
            // is not, and a card without a face value has no ceiling.
            newValue = card->remainingValue.value_or(Money::zero()) + *valueDelta;
            if (newValue->isNegative())
                return HttpResponse::error(400, "negative_balance");
            if (card->faceValue && *newValue > *card->faceValue)
                return HttpResponse::error(400, "adjust_exceeds_original");
            empty = !newValue->isPositive();
        }
        // The status follows from the new balance in both directions: reaching zero depletes an
        // active card, and a depleted card given a positive balance becomes active.
        const std::string status = empty ? "depleted" : "active";

        db::CustomerPackagesCompanion change;
        if (sessions)
            change.remainingSessions = *newSessions;
        else
            change.remainingValue = *newValue;
        change.status = status;
        change.updatedAt = at;
        change.version = card->version + 1;
        change.syncedToCloud = false;
        change.deviceId = device;
        // The version read above is part of the condition, so a card changed since then matches no
        // row and the caller gets a conflict in place of overwriting the other change. It must
        // stay ahead of the inserts, which would otherwise record a correction that never
        // happened.
        if (db_.customerPackages().update(change, db::Where("id = ? AND version = ?", {*id, card->version})) == 0)
            return packageRefusal(409, "card_conflict");

        // The ledger row keeps the delta and the balance it led to, in the pair of columns that
        // fits the card's type.
        auto entry = db::CustomerPackageTransactionsCompanion::insert(*id, "adjust", at);
        if (sessions) {
            entry.sessionsDelta = *sessionsDelta;
            entry.sessionsAfter = *newSessions;
        } else {
            entry.valueDelta = *valueDelta;
            entry.valueAfter = *newValue;
        }
        entry.note = *reason;
        entry.staffId = actor;
        entry.deviceId = device;
        db_.customerPackageTransactions().insert(entry);

        // The before side shows both balances as read; the after side fills only the corrected
        // one, as the other optional was never set.
        return finishPackageCorrection(
            db_, PackageAudit{.action = "package_adjusted",
                              .packageId = *id,
                              .actor = actor,
                              .before = ordered_json{{"remainingSessions", packageJsonOf(card->remainingSessions)},
                                                     {"remainingValue", packageJsonOf(card->remainingValue)},
                                                     {"status", card->status}},
                              .after = ordered_json{{"remainingSessions", packageJsonOf(newSessions)},
                                                    {"remainingValue", packageJsonOf(newValue)},
                                                    {"status", status}},
                              .reason = reason,
                              .at = at,
                              .deviceId = device});
    });
}

// Moves the expiry of an active card and leaves its balance and status alone. It follows the same
// order as adjust: checks, versioned update, ledger row, audit row.
HttpResponse ServicePackageHandler::extend(HttpRequest& request) {
    const std::int64_t actor = requirePermission(request, Permission::adjustPackage, tokens_);
    const auto id = pathIdIfValid(request);
    if (!id)
        return HttpResponse::error(400, "validation");
    const JsonBody body = JsonBody::parseObject(request.body);
    const auto text = body.optionalText("newExpiresAt", "date_required");
    // A missing date and one that can't be parsed both end as "date_required".
    const auto parsed = text ? models::parseIsoDateTime(*text) : std::nullopt;
    if (!parsed)
        return HttpResponse::error(400, "date_required");
    // The stored expiry is rebuilt from whole seconds, so a fraction of a second in the request
    // doesn't reach the card.
    const db::DateTime expiry = db::DateTime::fromSecsSinceEpoch(parsed->toSecsSinceEpoch());
    const db::DateTime at = now();
    const std::string device = requestDevice(request, "primary");

    return db_.transaction([&]() -> HttpResponse {
        const auto card = db_.customerPackages().selectOne(db::Where("id = ?", {*id}));
        if (!card)
            return HttpResponse::error(404, "not_found");
        // Stricter than adjust: a depleted card is refused too.
        if (card->status != "active")
            return packageRefusal(409, "card_not_active");
        // "none" stands for a card without an expiry, so the ledger note and the audit row have
        // text on both sides.
        const std::string before = card->expiresAt ? isoLocalText(*card->expiresAt) : std::string("none");
        const std::string after = expiryText(*parsed);

        db::CustomerPackagesCompanion change;
        change.expiresAt = expiry;
        change.updatedAt = at;
        change.version = card->version + 1;
        change.syncedToCloud = false;
        change.deviceId = device;
        // The same version guard as in adjust: zero rows updated means the card changed after it
        // was read.
        if (db_.customerPackages().update(change, db::Where("id = ? AND version = ?", {*id, card->version})) == 0)
            return packageRefusal(409, "card_conflict");

        auto entry = db::CustomerPackageTransactionsCompanion::insert(*id, "extend", at);
        // For a card without an expiry the note reads like "none -> 2030-03-01T10:00:00.000Z".
        entry.note = before + " -> " + after;
        entry.staffId = actor;
        entry.deviceId = device;
        db_.customerPackageTransactions().insert(entry);

        // No reason is read from the body of an extension, so the audit row is given none.
        return finishPackageCorrection(db_, PackageAudit{.action = "package_extended",
                                                         .packageId = *id,
                                                         .actor = actor,
                                                         .before = ordered_json{{"expiresAt", before}},
                                                         .after = ordered_json{{"expiresAt", after}},
                                                         .reason = std::nullopt,
                                                         .at = at,
                                                         .deviceId = device});
    });
}

} // namespace glimmerpad::network
