/*
 * Answers a request for the deposit list from two sources: the refund records kept in the store's
 * own database and the pages the cloud's client returns. The handler checks the query, reads the
 * local records first, then awaits the cloud, and picks the reply by whether the cloud answered.
 * Local records are grouped by booking, shaped as deposits like the cloud's, and left out again
 * where the cloud's page already shows that booking. Both reply builders pass their items through
 * the enricher, so local and cloud items come out in the same shape.
 */
#include "core/deposits/deposit_list_routes.h"

#include "core/database/app_database.h"
#include "core/deposits/deposit_enricher.h"
#include "core/deposits/deposit_refund_proofs.h"
#include "core/deposits/online_deposits_gateway.h"
#include "core/network/server/request_values.h"
#include "core/online_booking/deposit_refund_intents.h"
#include "core/utils/json_sink.h"

#include <QCoro/QCoroFuture>

#include <algorithm>
#include <map>
#include <set>

namespace glimmerpad::deposits {

namespace {

using network::HttpRequest;
using network::HttpResponse;
using nlohmann::ordered_json;
using online_booking::DepositListQuery;
using online_booking::DepositListResult;

// What the intents and proofs of one booking tell together; an empty field means no record has
// given it so far.
struct PendingEntry {
    std::optional<std::int64_t> cents;
    std::optional<QDateTime> createdAt;
    std::optional<std::string> depositId;
};

// The first record to give a field wins, field by field. Intents are read before proofs, so an
// intent's values stand and a proof only fills the gaps: an unreadable intent gives no cents, and
// a proof of 2500 then sets 2500.
void fill(PendingEntry& entry, std::optional<std::int64_t> cents, std::optional<QDateTime> at, std::optional<std::string> id) {
    if (!entry.cents)
        entry.cents = cents;
    if (!entry.createdAt)
        entry.createdAt = at;
    if (!entry.depositId)
        entry.depositId = std::move(id);
}

OnlineDeposit pendingItem(std::string id, std::optional<std::string> bookingId, std::string status, std::int64_t amount,
                          std::optional<std::int64_t> captured, std::optional<std::int64_t> refund, const QDateTime& at) {
    OnlineDeposit d;
    d.id = std::move(id);
    d.kind = "pending_refund";
    d.bookingId = std::move(bookingId);
    d.status = std::move(status);
    d.amountCents = amount;
    d.remainingCents = amount;
    d.capturedAmountCents = captured;
    d.refundCents = refund;
    d.currency = "usd";
    d.createdAt = at;
    d.updatedAt = at;
    return d;
}

// Newest first; the same instant by id, descending.
void sortNewestFirst(std::vector<OnlineDeposit>& deposits) {
    std::stable_sort(deposits.begin(), deposits.end(), [](const OnlineDeposit& a, const OnlineDeposit& b) {
        if (a.createdAt != b.createdAt)
            return a.createdAt > b.createdAt;
        return a.id > b.id;
    });
}

// The arguments are taken by value so that they live in the coroutine's own frame, and the shared
// pointer keeps the client alive until its answer is in.
QCoro::Task<DepositListResult> listOf(std::shared_ptr<online_booking::BookingDepositsClient> client, DepositCloud cloud,
                                      DepositListQuery query) {
    DepositListResult result = co_await client->list(cloud.endpoint, cloud.storeId, cloud.token, query);
    co_return result;
}

} // namespace

void DepositListRoutes::mount(network::Router& r) {
    network::getAsync(r, "/api/online-deposits", [this](HttpRequest& q) { return network::guardedAsync(q, [this, &q] { return list(q); }); });
}

std::vector<OnlineDeposit> DepositListRoutes::pendingRefundItems() {
    db::AppDatabase& db = gateway_.database();
    std::vector<std::string> order;
    std::map<std::string, PendingEntry> entries;
    // Notes a booking the first time it is met. The reference stays valid while later bookings are
    // added, since std::map does not move its elements.
    const auto entryOf = [&](const std::string& booking) -> PendingEntry& {
        if (!entries.count(booking))
            order.push_back(booking);
        return entries[booking];
    };
    for (const auto& intent : online_booking::DepositRefundIntents::all(db))
        fill(entryOf(intent.bookingId), intent.corrupt ? std::nullopt : std::optional<std::int64_t>(intent.cents),
             intent.createdAt, intent.depositId);
    std::vector<DepositRefundProof> orphans;
    for (const auto& [booking, proof] : DepositRefundProofs::all(db)) {
        if (booking && !booking->empty()) {
            // An unreadable proof gives no values, but its booking must still get an entry or the
            // refund would vanish from the list.
            if (proof.corrupt)
                entryOf(*booking);
            else
                fill(entryOf(*booking), proof.amountCents, proof.createdAt, proof.depositId);
        } else {
            orphans.push_back(proof);
        }
    }
    const QDateTime now = gateway_.nowUtc();
    std::vector<OnlineDeposit> items;
    for (const auto& proof : orphans)
        items.push_back(pendingItem(orphanProofItemId(proof.ticketId), std::nullopt, "captured", 0, std::nullopt,
                                    std::nullopt, proof.createdAt.value_or(now)));
    if (order.empty())
        return items;
    std::vector<db::SqlValue> binds(order.begin(), order.end());
    // Three bookings give "?, ?, ?"; both queries below share these marks and binds.
    std::string marks;
    for (std::size_t i = 0; i < order.size(); ++i)
        marks += i ? ", ?" : "?";
    struct Local {
        std::optional<std::int64_t> cents;
        std::optional<std::string> status;
    };
    std::map<std::string, std::vector<Local>> appointments, requests;
    const auto localOf = [](const std::vector<db::SqlValue>& row) {
        Local l;
        if (const auto* c = std::get_if<std::int64_t>(&row[1]))
            l.cents = *c;
        if (const auto* s = std::get_if<std::string>(&row[2]))
            l.status = *s;
        return l;
    };
    // Several appointments can carry one booking; ordering by id puts the lowest id first in its
    // list, which the choice below relies on.
    for (const auto& row : db.select("SELECT cloud_booking_id, deposit_amount_cents, deposit_status FROM appointments WHERE "
                                     "cloud_booking_id IN (" + marks + ") ORDER BY id",
                                     binds))
        appointments[std::get<std::string>(row[0])].push_back(localOf(row));
    for (const auto& row : db.select("SELECT cloud_booking_id, deposit_amount_cents, deposit_status FROM booking_requests "
                                     "WHERE cloud_booking_id IN (" + marks + ") ORDER BY id",
                                     binds))
        requests[std::get<std::string>(row[0])].push_back(localOf(row));
    for (const auto& booking : order) {
        const PendingEntry& entry = entries[booking];
        std::optional<Local> facts;
        // An appointment outranks a request. Among appointments the first with a deposit status is
        // taken, else the one with the lowest id: if appointment 4 has no status and 9 has
        // "captured", 9 is used. Requests count only when no appointment has the booking.
        if (const auto a = appointments.find(booking); a != appointments.end()) {
            facts = a->second.front();
            for (const auto& each : a->second)
                if (each.status) {
                    facts = each;
                    break;
                }
        } else if (const auto r = requests.find(booking); r != requests.end()) {
            facts = r->second.front();
        }
        // An unknown amount shows as 0, while capturedAmountCents stays empty to tell it from a
        // real zero.
        const std::int64_t amount = facts && facts->cents ? *facts->cents : 0;
        // Booking b7 with an intent of 1500, no deposit id and an appointment amount of 2000 gives
        // id "pending:b7", amountCents 2000 and refundCents 1500.
        items.push_back(pendingItem(entry.depositId.value_or("pending:" + booking), booking,
                                    facts && facts->status ? *facts->status : std::string("captured"), amount,
                                    facts ? facts->cents : std::nullopt, entry.cents, entry.createdAt.value_or(now)));
    }
    sortNewestFirst(items);
    return items;
}

HttpResponse DepositListRoutes::listReply(const std::vector<OnlineDeposit>& pending, const std::vector<OnlineDeposit>& deposits,
                                          const std::optional<std::string>& nextBefore, int skipped, bool attention,
                                          bool truncated) {
    std::set<std::string> shown;
    for (const auto& d : deposits)
        if (d.bookingId)
            shown.insert(*d.bookingId);
    std::vector<OnlineDeposit> items;
    for (const auto& p : pending)
        if (!p.bookingId || !shown.count(*p.bookingId))
            items.push_back(p);
    // Counted before the cloud's deposits are appended: the first pendingCount items of the reply
    // are the pending ones.
    const std::size_t kept = items.size();
    items.insert(items.end(), deposits.begin(), deposits.end());
    utils::JsonTextSink w(items.size() * 1536 + 128);
    w.beginObject();
    w.key("items");
    enricher_.enrichInto(w, items);
    // Two merged lists have no common cursor to continue from, so this view sends none and reports
    // truncated instead.
    w.member("nextBefore", attention ? std::nullopt : nextBefore);
    w.member("skipped", skipped);
    if (attention)
        w.member("truncated", truncated);
    if (kept > 0)
        w.member("pendingCount", kept);
    w.endObject();
    return HttpResponse::jsonText(200, w.take());
}

// Replies 200 so that the local refunds stay visible while the cloud fails; the failure travels
// inside the body. Its own body must be JSON text, as parse throws on anything else.
HttpResponse DepositListRoutes::cloudUnavailableReply(const std::vector<OnlineDeposit>& pending, bool attention,
                                                      const HttpResponse& failure) {
    utils::JsonTextSink w(pending.size() * 1536 + 256);
    w.beginObject();
    w.key("items");
    enricher_.enrichInto(w, pending);
    w.member("nextBefore", nullptr);
    w.member("skipped", 0);
    if (attention)
        w.member("truncated", false);
    w.member("pendingCount", pending.size());
    w.member("cloudUnavailable", ordered_json{{"status", failure.status}, {"body", ordered_json::parse(failure.body)}});
    w.endObject();
    return HttpResponse::jsonText(200, w.take());
}

QCoro::Task<HttpResponse> DepositListRoutes::list(HttpRequest& q) {
    network::requirePermission(q, network::Permission::accessCCtransaction, gateway_.tokens());
    const auto status = network::queryValue(q, "status");
    if (status && *status != "needs_attention" && !isDepositStatus(*status))
        co_return HttpResponse::error(400, "invalid_status");
    std::optional<int> limit;
    if (const auto text = network::queryValue(q, "limit")) {
        const auto parsed = network::parseDecimal(*text);
        // The upper bound is the largest 32-bit int, so the cast below cannot overflow; 0 and
        // 2147483648 are both refused.
        if (!parsed || *parsed < 1 || *parsed > 2147483647)
            co_return HttpResponse::error(400, "invalid_limit");
        limit = static_cast<int>(*parsed);
    }
    const auto before = network::queryValue(q, "before");
    const auto cloud = gateway_.cloud();
    if (!cloud)
        co_return OnlineDepositsGateway::notOnboarded();
    const bool attention = status && *status == "needs_attention";
    std::vector<OnlineDeposit> pending;
    // Pending items belong to the attention view and to the first unfiltered page. With a cursor
    // they would come back on each further page.
    if (attention || (!status && !before))
        pending = pendingRefundItems();

    const std::shared_ptr<online_booking::BookingDepositsClient> client = gateway_.sharedClient();
    std::vector<OnlineDeposit> deposits;
    std::optional<std::string> nextBefore;
    int skipped = 0;
    bool truncated = false;
    std::optional<DepositListResult> failed;
    if (attention) {
        // The limit applies to each status apart, so a limit of 100 can give up to 200 merged
        // deposits.
        DepositListQuery decisions;
        decisions.status = "decision_pending";
        decisions.limit = limit.value_or(100);
        decisions.before = before;
        DepositListQuery failures = decisions;
        failures.status = "refund_failed";
        // QCoro tasks start running when called, so both requests are under way before the first
        // is awaited.
        QCoro::Task<DepositListResult> first = listOf(client, *cloud, decisions);
        QCoro::Task<DepositListResult> second = listOf(client, *cloud, failures);
        const DepositListResult a = co_await std::move(first);
        const DepositListResult b = co_await std::move(second);
        if (a.failure)
            failed = a;
        else if (b.failure)
            failed = b;
        else {
            // A deposit that changes status between the two answers can be in both. Keying by id
            // keeps one, the copy from the decisions list, as emplace does not overwrite.
            std::map<std::string, OnlineDeposit> merged;
            for (const auto& d : a.items)
                merged.emplace(d.id, d);
            for (const auto& d : b.items)
                merged.emplace(d.id, d);
            for (auto& [id, d] : merged)
                deposits.push_back(d);
            sortNewestFirst(deposits);
            truncated = a.nextBefore.has_value() || b.nextBefore.has_value();
            skipped = a.skipped + b.skipped;
        }
    } else {
        DepositListQuery query;
        query.status = status;
        query.limit = limit;
        query.before = before;
        const DepositListResult result = co_await client->list(cloud->endpoint, cloud->storeId, cloud->token, query);
        if (result.failure)
            failed = result;
        else {
            deposits = result.items;
            nextBefore = result.nextBefore;
            skipped = result.skipped;
        }
    }
    if (failed) {
        const HttpResponse failure = depositFailureResponse(*failed->failure, failed->error);
        if (pending.empty())
            co_return failure;
        co_return cloudUnavailableReply(pending, attention, failure);
    }
    // Only what the cloud returned is handed on; the locally built pending items are not.
    gateway_.remember(deposits);
    co_return listReply(pending, deposits, nextBefore, skipped, attention, truncated);
}

} // namespace glimmerpad::deposits
