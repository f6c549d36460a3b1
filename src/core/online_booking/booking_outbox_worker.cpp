/*
 * Runs a pull pass: it fetches pages of booking intents, applies them to the database,
 * acknowledges the highest seq that is safe to give up and only then stores that seq as the
 * cursor. Control goes from runOnce to pass to applyPage, while pullAndSettle either starts a pass
 * or waits for the one under way and reads the shared outcome. An intent at fault itself is
 * quarantined and counts as handled; one that cannot be handled yet, or that the store failed on,
 * ends the pass and stays in the outbox. Coroutines copy the shared alive flag before suspending,
 * to learn afterwards whether the worker still exists.
 */
#include "core/online_booking/booking_outbox_worker.h"

#include "core/cloud/cloud_sync_config.h"
#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/database/invalid_data_exception.h"
#include "core/database/ops/app_settings_store.h"
#include "core/models/json_read.h"
#include "core/notifications/bell_write_batch.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_event.h"
#include "core/observability/obs_logger.h"
#include "core/online_booking/booking_intent_applier.h"

#include <QLoggingCategory>

#include <algorithm>
#include <limits>

Q_LOGGING_CATEGORY(lcBookingPull, "glimmerpad.online_booking.pull")

namespace glimmerpad::online_booking {

namespace {

using nlohmann::ordered_json;

// No stored text gives a fresh record; text that does not parse or has the wrong shape throws.
// BookingQuarantineStore::record lets that exception through, so an unreadable record is not
// overwritten by a new one.
ordered_json loadQuarantine(db::AppDatabase& db) {
    const auto text = db::AppSettingsStore(db).get(db::TextSetting{BookingQuarantineStore::kKey});
    if (!text)
        return ordered_json{{"count", 0}, {"items", ordered_json::array()}};
    ordered_json record = ordered_json::parse(*text);
    // On a missing member the subscript inserts null, which then fails the type test, so an absent
    // "count" ends in the same error as a wrong one.
    if (!record.is_object() || !record["count"].is_number_integer() || !record["items"].is_array())
        throw std::runtime_error("the booking quarantine record is unreadable");
    return record;
}

// What the intent itself gets wrong, as opposed to a store that failed.
bool isPayloadFault(std::exception_ptr error) {
    // Rethrowing is the way to learn the type held by an exception_ptr. The types caught here
    // decide which intents are quarantined and then acknowledged; every other exception counts as
    // a failure of the store and leaves the intent in the outbox. Add a type only if trying again
    // cannot help.
    try {
        std::rethrow_exception(error);
    } catch (const models::JsonDecodeError&) {
        return true;
    } catch (const BookingPayloadError&) {
        return true;
    } catch (const db::InvalidDataException&) {
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace

std::optional<std::int64_t> BookingOutboxCursorStore::cursor(db::AppDatabase& db) {
    const auto text = db::AppSettingsStore(db).get(db::TextSetting{kKey});
    if (!text)
        return std::nullopt;
    const std::string& t = *text;
    // A leading minus is not counted, so "-42" has two digits and a lone "-" has none and is
    // rejected. At most 18 digits are accepted, which always fits 64 bits, so stoll below cannot
    // overflow. Text that fails the test reads as no cursor at all.
    const std::size_t digits = t.size() - (!t.empty() && t[0] == '-' ? 1 : 0);
    if (digits == 0 || digits > 18 || !std::all_of(t.end() - static_cast<std::ptrdiff_t>(digits), t.end(),
                                                   [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoll(t);
}

void BookingOutboxCursorStore::store(db::AppDatabase& db, std::int64_t seq) {
    db::AppSettingsStore(db).set(db::TextSetting{kKey}, std::to_string(seq));
}

void BookingQuarantineStore::record(db::AppDatabase& db, const QuarantinedIntent& item) {
    // Reading, changing and writing back happen in one transaction, so the entry and the count are
    // stored together.
    db.transaction([&] {
        ordered_json record = loadQuarantine(db);
        ordered_json entry = ordered_json::object();
        entry["seq"] = item.seq;
        entry["bookingId"] = item.bookingId;
        entry["intent"] = item.intent;
        entry["error"] = item.error;
        record["items"].push_back(std::move(entry));
        // The oldest entries go first once there are more than kItems, but "count" below is not
        // lowered with them: it is the running total, and can exceed the length of the list.
        while (record["items"].size() > kItems)
            record["items"].erase(record["items"].begin());
        record["count"] = record["count"].get<std::int64_t>() + 1;
        // Rebuilt so that the stored text holds just these two members, count first, whatever else
        // the old record contained.
        ordered_json out = ordered_json::object();
        out["count"] = record["count"];
        out["items"] = record["items"];
        db::AppSettingsStore(db).set(db::TextSetting{kKey},
                                     out.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
    });
}

// An unreadable record counts as 0 here, whereas recording into it throws.
std::int64_t BookingQuarantineStore::count(db::AppDatabase& db) {
    try {
        return loadQuarantine(db)["count"].get<std::int64_t>();
    } catch (const std::exception&) {
        return 0;
    }
}

std::vector<QuarantinedIntent> BookingQuarantineStore::items(db::AppDatabase& db) {
    std::vector<QuarantinedIntent> out;
    try {
        for (const auto& item : loadQuarantine(db)["items"])
            out.push_back({item.value("seq", std::int64_t(0)), item.value("bookingId", ""), item.value("intent", ""),
                           item.value("error", "")});
    } catch (const std::exception&) {
    }
    return out;
}

struct BookingOutboxWorker::PageResult {
    // The highest seq handled below every intent left unhandled (none: nothing to acknowledge).
    std::optional<std::int64_t> ackSeq;
    // An intent was left unhandled: the pass ends after this page's acknowledgement.
    bool stopped = false;
    // Set only together with stopped. Stopped alone means an intent that cannot be handled yet,
    // which is no failure of the pass.
    bool failed = false;
};

BookingOutboxWorker::BookingOutboxWorker(BookingOutboxWorkerInputs inputs) : in_(std::move(inputs)) {}

// Coroutines that are still suspended hold their own reference to the flag, so they can read it
// after this object is gone.
BookingOutboxWorker::~BookingOutboxWorker() {
    *alive_ = false;
}

// Does nothing without a logger, so callers need not check for one.
void BookingOutboxWorker::warn(std::string message, ordered_json context, std::exception_ptr error) const {
    if (!in_.logger)
        return;
    obs::ObsEventDraft draft;
    draft.type = "sync_failure";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = std::move(message);
    draft.context = std::move(context);
    draft.error = error;
    in_.logger->reportError(std::move(draft));
}

// True means that at least one page was acknowledged and its cursor stored. A call during a
// running pass returns false at once and is not queued. An exception also gives false, even if
// earlier pages got through.
QCoro::Task<bool> BookingOutboxWorker::runOnce() {
    if (running_)
        co_return false;
    // Refused before running_ is set, so there is no state to undo and nobody to wake.
    if (in_.restoreInProgress && in_.restoreInProgress()) {
        outcome_ = BookingPullOutcome::failed;
        co_return false;
    }
    running_ = true;
    const std::shared_ptr<bool> alive = alive_;
    bool applied = false;
    try {
        applied = co_await pass();
    } catch (...) {
        // With the worker gone, its logger, outcome and waiting list must not be touched.
        if (!*alive)
            co_return false;
        const std::exception_ptr error = std::current_exception();
        const std::string text = obs::failureText(error);
        qCDebug(lcBookingPull).noquote() << "[BookingOutboxWorker] runOnce failed:" << QString::fromStdString(text);
        warn("BookingOutboxWorker.runOnce failed: " + text, {{"kind", obs::errorTypeName(error)}}, error);
        outcome_ = BookingPullOutcome::failed;
        applied = false;
    }
    if (!*alive)
        co_return false;
    // The flag is cleared and the list swapped out before anyone is woken, so a callback that
    // starts a new pass or adds a waiter cannot change the vector being walked.
    running_ = false;
    std::vector<std::function<void()>> waiting;
    waiting.swap(waiting_);
    for (auto& resume : waiting)
        resume();
    co_return applied;
}

QCoro::Task<BookingPullOutcome> BookingOutboxWorker::pullAndSettle() {
    if (running_) {
        // The pass under way answers for this call too.
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        QFuture<void> done = promise->future();
        // The promise sits behind a shared pointer because std::function needs a copyable callable
        // and QPromise can only be moved.
        waiting_.push_back([promise] { promise->finish(); });
        co_await done;
        co_return outcome_;
    }
    co_await runOnce();
    co_return outcome_;
}

// Goes through the page in the order given, one database run per intent, and stops at the first
// one that can be neither applied nor quarantined. The result tells pass how far it may
// acknowledge.
QCoro::Task<BookingOutboxWorker::PageResult> BookingOutboxWorker::applyPage(std::vector<BookingOutboxItem> items) {
    PageResult result;
    db::AppDatabase& database = *in_.database;
    const std::shared_ptr<const BookingIntentApplier> applier = in_.applier;
    std::vector<std::int64_t> handled;
    // The maximum stands for "nothing unhandled", so after a full page the filter at the end lets
    // the handled seqs through.
    std::int64_t firstUnhandled = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const BookingOutboxItem item = items[i];
        // A catch block may not contain co_await, so the exception is carried out of it and sorted
        // below, where quarantining has to await the database.
        std::exception_ptr error;
        try {
            // The lambda owns copies of the applier pointer and the item, so it needs nothing from
            // the worker while the database runs it.
            const auto applyOne = [applier, item](db::AppDatabase& db) { applier->apply(db, item); };
            auto applying = database.run(applyOne);
            co_await std::move(applying);
            handled.push_back(item.seq);
            continue;
        } catch (...) {
            error = std::current_exception();
        }
        const std::string text = obs::failureText(error);
        bool notYet = false;
        try {
            std::rethrow_exception(error);
        } catch (const BookingIntentNotHandled&) {
            notYet = true;
        } catch (...) {
        }
        // The intent is sound but cannot be handled yet. It stops the page without setting failed,
        // so the pass can still end as ok.
        if (notYet) {
            qCDebug(lcBookingPull).noquote() << "[BookingOutboxWorker] left in the outbox:" << QString::fromStdString(text);
            warn("booking intent left in the outbox: " + text,
                 {{"seq", item.seq}, {"bookingId", item.bookingId}, {"intent", item.intent}});
        } else if (isPayloadFault(error)) {
            const QuarantinedIntent quarantined{item.seq, item.bookingId, item.intent, text};
            bool recorded = false;
            // The record must be stored before the intent counts as handled. If that fails, the
            // intent stays in the outbox; acknowledging it would lose it without a trace.
            try {
                const auto keep = [quarantined](db::AppDatabase& db) { BookingQuarantineStore::record(db, quarantined); };
                auto keeping = database.run(keep);
                co_await std::move(keeping);
                recorded = true;
            } catch (...) {
                const std::exception_ptr failure = std::current_exception();
                warn("booking quarantine record(seq=" + std::to_string(item.seq) + ") failed: " + obs::failureText(failure),
                     {{"kind", obs::errorTypeName(failure)}}, failure);
            }
            if (recorded) {
                qCDebug(lcBookingPull).noquote() << "Booking intent quarantined seq=" << item.seq
                                                 << " bookingId=" << QString::fromStdString(item.bookingId) << ": "
                                                 << QString::fromStdString(text);
                if (in_.onQuarantine)
                    in_.onQuarantine(quarantined);
                // Counted as handled although it was not applied, so one faulty intent does not
                // hold up those behind it.
                handled.push_back(item.seq);
                continue;
            }
            result.failed = true;
        } else {
            // The store failed, not the intent: it stays in the outbox for the next pass.
            qCDebug(lcBookingPull).noquote() << "[BookingOutboxWorker] apply failed seq=" << item.seq << ":"
                                             << QString::fromStdString(text);
            warn("BookingOutboxWorker.apply failed: " + text, {{"kind", obs::errorTypeName(error)}, {"seq", item.seq}},
                 error);
            result.failed = true;
        }
        // This intent and the rest of the page stay unacknowledged.
        result.stopped = true;
        // Takes the lowest seq of everything left over, not just that of the failed intent, as the
        // page need not be sorted by seq.
        for (std::size_t j = i; j < items.size(); ++j)
            firstUnhandled = std::min(firstUnhandled, items[j].seq);
        break;
    }
    // For the seqs 5, 7, 6, 8 with a stop at 6, the handled ones are 5 and 7 and the lowest
    // unhandled is 6, so ackSeq is 5. The 7 stays unacknowledged although it was applied, because
    // acknowledging it would cover the 6 as well.
    for (const std::int64_t seq : handled)
        if (seq < firstUnhandled)
            result.ackSeq = std::max(result.ackSeq.value_or(seq), seq);
    co_return result;
}

QCoro::Task<bool> BookingOutboxWorker::pass() {
    const std::shared_ptr<bool> alive = alive_;
    db::AppDatabase& database = *in_.database;
    // Preset so that the early returns below, for sync switched off, missing settings or blocked
    // writes, report failed without setting it themselves.
    outcome_ = BookingPullOutcome::failed;
    const network::CloudSyncSettings settings = co_await in_.config->read();
    if (!*alive || !settings.enabled || !settings.endpoint || !settings.storeId)
        co_return false;
    if (in_.cloudStoreWritesBlocked) {
        auto blocked = in_.cloudStoreWritesBlocked;
        const auto test = [blocked](db::AppDatabase& db) { return blocked(db); };
        if (co_await database.run(test))
            co_return false;
    }
    // Without a connectivity check the pass assumes it is online and lets the fetch find out.
    bool online = true;
    if (in_.isOnline)
        online = co_await in_.isOnline();
    if (!online) {
        outcome_ = BookingPullOutcome::offline;
        co_return false;
    }
    std::optional<std::string> token;
    if (in_.tokenSource)
        token = co_await in_.tokenSource();
    // The settings' token is only the fallback. If that is unset too, the client is called without
    // one.
    if (!token)
        token = settings.token;
    const std::string endpoint = *settings.endpoint;
    const std::string storeId = *settings.storeId;
    const auto readCursor = [](db::AppDatabase& db) { return BookingOutboxCursorStore::cursor(db); };
    std::optional<std::int64_t> cursor = co_await database.run(readCursor);
    bool applied = false;
    // Bounds one pass even if the cloud names a next page every time. Reaching the bound still
    // ends as ok, and what remains is left to a later pass.
    for (int page = 1; page <= kMaxPages; ++page) {
        QCoro::Task<BookingOutboxPage> fetching = in_.client->fetchOutbox(endpoint, storeId, cursor, token);
        const BookingOutboxPage fetched = co_await std::move(fetching);
        if (!*alive)
            co_return false;
        if (!fetched.ok) {
            const std::string reason = fetched.unauthorized ? "unauthorized"
                                       : fetched.badRequest ? "badRequest"
                                       : fetched.networkError ? "networkError"
                                                              : "unknown";
            qCDebug(lcBookingPull).noquote() << "[BookingOutboxWorker] fetchOutbox failed:" << QString::fromStdString(reason);
            warn("BookingOutboxWorker.fetchOutbox failed: " + reason, {{"reason", reason}});
            // Only a network error is reported as offline. Pages finished earlier in this pass
            // keep their stored cursor, so applied is returned as it stands.
            outcome_ = fetched.networkError ? BookingPullOutcome::offline : BookingPullOutcome::failed;
            co_return applied;
        }
        if (fetched.items.empty()) {
            outcome_ = BookingPullOutcome::ok;
            co_return applied;
        }
        // The position this page was asked from. Only a seq above it is acknowledged: with the
        // cursor at 40, an ackSeq of 40 sends nothing and stores nothing.
        const std::int64_t baseline = cursor.value_or(0);
        // One change of the bells for the whole page.
        std::vector<BookingOutboxItem> items = fetched.items;
        auto batch = notifications::BellWriteBatch::run([this, items] { return applyPage(items); });
        const PageResult result = co_await std::move(batch);
        if (!*alive)
            co_return false;
        if (result.ackSeq && *result.ackSeq > baseline) {
            const std::int64_t maxSeq = *result.ackSeq;
            QCoro::Task<bool> acking = in_.client->ackOutbox(endpoint, storeId, maxSeq, token);
            const bool acked = co_await std::move(acking);
            if (!*alive)
                co_return false;
            // The stored cursor stays where it was, so the next pass asks from there again and
            // intents applied just now can arrive a second time.
            if (!acked) {
                qCDebug(lcBookingPull).noquote() << "[BookingOutboxWorker] ackOutbox failed, maxSeq=" << maxSeq;
                warn("BookingOutboxWorker.ackOutbox failed", {{"maxSeq", maxSeq}});
                outcome_ = BookingPullOutcome::failed;
                co_return applied;
            }
            const auto keepCursor = [maxSeq](db::AppDatabase& db) { BookingOutboxCursorStore::store(db, maxSeq); };
            co_await database.run(keepCursor);
            applied = true;
        }
        // Looked at only after the acknowledgement, so the intents handled before the stop are
        // still confirmed.
        if (result.stopped) {
            outcome_ = result.failed ? BookingPullOutcome::failed : BookingPullOutcome::ok;
            co_return applied;
        }
        if (!fetched.nextCursor) {
            outcome_ = BookingPullOutcome::ok;
            co_return applied;
        }
        // Only this loop follows the cloud's cursor. The stored one holds the acknowledged seq,
        // and the two may differ.
        cursor = fetched.nextCursor;
    }
    outcome_ = BookingPullOutcome::ok;
    co_return applied;
}

} // namespace glimmerpad::online_booking
