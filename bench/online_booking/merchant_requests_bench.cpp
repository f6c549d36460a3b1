// One pass's answers to 100 merchant requests (40 new bookings, 30 moves, 30 cancellations) on a
// store of 20,000 appointments and 8 stylists, through the applier and the merchant handlers, each
// answer with its log row, receipt and bell; beside its floor: the same 100 operations called
// directly on the appointment book's merchant operations with the same store checks. The requests
// are built in memory: no cloud time and no push are counted.

#include "core/appointments/appointment_merchant_operations.h"
#include "core/database/app_database.h"
#include "core/network/server/route_deps.h"
#include "core/online_booking/merchant_appointment_handlers.h"
#include "core/online_booking/merchant_request_applier.h"
#include "core/online_booking/merchant_request_checks.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include "support/smoke.h"

#include <nlohmann/json.hpp>

using namespace glimmerpad;

namespace {

// Times a mixed round of bookings, moves and cancellations in two ways on identical stores: as
// requests handed to the applier, and as direct calls on the merchant operations. MerchantStore
// seeds the book, sets aside target appointments at its end, and supplies the dates both
// benchmarks use. A round runs with the clock on, then done() checks the resulting rows and
// reset() puts the store back with the clock off. That order is needed, because done() reads what
// reset() erases.
const int kMerchantBook = bench::sized(20'000, 200);
const int kRequests = bench::sized(100, 10);
constexpr int kMerchantStaff = 8;

// The directory is declared before the database, so it outlives it on destruction. Nothing here is
// shared between benchmarks; both build their own store.
struct MerchantStore {
    QTemporaryDir dir;
    db::AppDatabase database{{dir.filePath("glimmerpad.db"), false}};
    std::int64_t service = 1;
    std::int64_t customer = 1;
    std::vector<std::int64_t> staff;
    // The visits the moves and cancellations are about, each on a day of its own ahead.
    std::vector<std::int64_t> targets;
    QDateTime base = QDateTime(QDate::currentDate().addDays(1), QTime(0, 0));

    // The three counts add up to kRequests whatever it is, because cancels() takes the remainder:
    // 100 splits into 40, 30 and 30, and 5 would split into 2, 1 and 2.
    int creates() const { return kRequests * 4 / 10; }
    int moves() const { return (kRequests - creates()) / 2; }
    int cancels() const { return kRequests - creates() - moves(); }

    MerchantStore() {
        // A single transaction avoids a commit per seeded row. The ids worked out below, such as i
        // + 1 for an appointment, rely on the tables being empty at this point.
        database.transaction([&] {
            database.execute("INSERT INTO categories (name, type) VALUES ('Hair', 'service')");
            database.execute("INSERT INTO services (name, price, duration_minutes, category_id, is_active) VALUES "
                             "('Cut', 40, 30, 1, 1)");
            database.execute("INSERT INTO customers (name, phone) VALUES ('Ada Lane', '5550109999')");
            for (int s = 0; s < kMerchantStaff; ++s) {
                database.execute("INSERT INTO staff (name, pin, display_order) VALUES (?, ?, ?)",
                                 {"Stylist " + std::to_string(s), "p" + std::to_string(s), std::int64_t(s)});
                const std::int64_t id = s + 1;
                staff.push_back(id);
                for (int day = 1; day <= 7; ++day)
                    database.execute("INSERT INTO staff_schedules (staff_id, weekday, start_minute, end_minute, "
                                     "created_at) VALUES (?, ?, 480, 1200, 0)",
                                     {id, std::int64_t(day)});
            }
            // Half a year of the book behind today and half a year ahead, 8 a day per stylist at most.
            const QDateTime from = base.addDays(-182);
            const int targetCount = kRequests - creates();
            for (int i = 0; i < kMerchantBook; ++i) {
                // The last targetCount rows are the targets. With 20,000 rows and 60 targets, i =
                // 19,940 is target 0 and gets id 19,941. For earlier rows k is negative and goes
                // unused.
                const bool target = i >= kMerchantBook - targetCount;
                const int k = i - (kMerchantBook - targetCount);
                // Ordinary rows fill 55 slots a day from 09:00 to 15:00. The last of them, i =
                // 19,939, falls on day 362, which is 180 days after base. Targets begin at day 300
                // and new bookings at day 400, so the three groups do not meet.
                const QDateTime at = target ? targetStart(k) : from.addDays(i / 55).addSecs(3600 * (9 + (i % 55) / kMerchantStaff));
                database.execute("INSERT INTO appointments (customer_id, scheduled_at, status, end_at, device_id) VALUES "
                                 "(?, ?, 'scheduled', ?, 'primary')",
                                 {customer, at.toSecsSinceEpoch(), at.addSecs(1800).toSecsSinceEpoch()});
                const std::int64_t id = i + 1;
                // Targets take their stylist from k rather than i, so target 0 belongs to the
                // first stylist whatever the size of the book.
                database.execute("INSERT INTO appointment_services (appointment_id, service_id, staff_id, sort_order) "
                                 "VALUES (?, ?, ?, 0)",
                                 {id, service, staff[static_cast<std::size_t>((target ? k : i) % kMerchantStaff)]});
                if (target)
                    targets.push_back(id);
            }
        });
    }
    // Target k at 09:00 on a day past the book; a move takes it to 15:00 that day.
    QDateTime targetStart(int k) const { return base.addDays(300 + k).addSecs(9 * 3600); }
    // The move stays on the target's own day with the same stylist, where nothing else is booked.
    // Hour 15 is also what done() looks for.
    QDateTime movedStart(int k) const { return base.addDays(300 + k).addSecs(15 * 3600); }
    // New booking i at 10:00 on a day of its own.
    QDateTime createStart(int i) const { return base.addDays(400 + i).addSecs(10 * 3600); }
    std::int64_t stylistOf(int i) const { return staff[static_cast<std::size_t>(i % kMerchantStaff)]; }
    // Converted to UTC before the Z is added, or the suffix would be untrue: 10:00 at UTC-5 is
    // written as 15:00:00Z.
    static std::string utc(const QDateTime& at) {
        return at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")).toStdString() + "Z";
    }

    // The requests of one round, with the targets' versions as they stand.
    std::vector<online_booking::MerchantRequest> requests(int round) {
        std::vector<online_booking::MerchantRequest> out;
        // The returned reference points into the vector, and the next push_back may move the
        // elements. Callers therefore finish one request before asking for another. Ids join the
        // round and the position, so the sixth request of round 2 is bench-2-5 and no id comes
        // back in a later round.
        const auto next = [&](const std::string& kind) -> online_booking::MerchantRequest& {
            online_booking::MerchantRequest r;
            r.requestId = "bench-" + std::to_string(round) + "-" + std::to_string(out.size());
            r.kind = kind;
            r.expiresAt = QDateTime::currentDateTimeUtc().addDays(2);
            out.push_back(std::move(r));
            return out.back();
        };
        for (int i = 0; i < creates(); ++i) {
            auto& r = next("create");
            r.params = {{"customer", {{"customerId", customer}}},
                        {"scheduledAt", utc(createStart(i))},
                        {"services", nlohmann::json::array({{{"serviceId", service}, {"staffId", stylistOf(i)}}})}};
        }
        // The first moves() targets are rescheduled and the rest cancelled, so with 60 targets k =
        // 0 to 29 move and 30 to 59 cancel. No target is used twice in a round.
        for (int k = 0; k < moves() + cancels(); ++k) {
            const bool move = k < moves();
            auto& r = next(move ? "reschedule" : "cancel");
            r.appointmentId = targets[static_cast<std::size_t>(k)];
            // Read afresh each round because reset() restores the time and status but leaves the
            // version column alone. The start and status given as preconditions can be fixed,
            // since reset() brings those back.
            const auto version = database.selectValue("SELECT version FROM appointments WHERE id = ?", {*r.appointmentId});
            r.preconditions = {{"version", std::get<std::int64_t>(*version)},
                               {"status", "scheduled"},
                               {"scheduledAt", utc(targetStart(k))},
                               {"lines", nlohmann::json::array()}};
            if (move)
                r.params = {{"scheduledAt", utc(movedStart(k))}};
            else
                r.params = {{"reason", "The client called"}};
        }
        return out;
    }
    // The store as it was before the round: the new bookings gone, the targets back in place.
    void reset() {
        database.transaction([&] {
            // Seeded ids run from 1 to kMerchantBook, so a higher id marks a booking made in the
            // round. Its service and resource rows go first, while the appointment they refer to
            // still exists.
            database.execute("DELETE FROM appointment_services WHERE appointment_id > ?", {std::int64_t(kMerchantBook)});
            database.execute("DELETE FROM appointment_resources WHERE appointment_id > ?", {std::int64_t(kMerchantBook)});
            database.execute("DELETE FROM appointments WHERE id > ?", {std::int64_t(kMerchantBook)});
            for (std::size_t k = 0; k < targets.size(); ++k)
                database.execute("UPDATE appointments SET scheduled_at = ?, end_at = ?, status = 'scheduled', "
                                 "cancel_reason = NULL WHERE id = ?",
                                 {targetStart(static_cast<int>(k)).toSecsSinceEpoch(),
                                  targetStart(static_cast<int>(k)).addSecs(1800).toSecsSinceEpoch(), targets[k]});
            // Emptied so that a later round does not work against tables filled by earlier ones,
            // which would make its time depend on the round number.
            database.execute("DELETE FROM merchant_request_log");
            database.execute("DELETE FROM idempotency_keys");
            database.execute("DELETE FROM app_notifications");
            database.execute("DELETE FROM sync_outbox");
        });
    }
    // A missing value gives -1, which can never equal an expected count, so done() then fails
    // rather than passing by accident.
    std::int64_t count(const std::string& sql) {
        const auto v = database.selectValue(sql);
        return v ? std::get<std::int64_t>(*v) : -1;
    }
    // Every request did what it asked.
    bool done() {
        // Seeded rows start as scheduled, so cancelled ones can be counted over the whole table.
        // Moved ones cannot be counted that way, because ordinary rows also stand at 15:00. The
        // third count is therefore limited to the target ids, which are consecutive: 19,941 to
        // 20,000 in the full-size book.
        return count("SELECT COUNT(*) FROM appointments WHERE id > " + std::to_string(kMerchantBook)) == creates() &&
               count("SELECT COUNT(*) FROM appointments WHERE status = 'cancelled'") == cancels() &&
               count("SELECT COUNT(*) FROM appointments WHERE id >= " + std::to_string(targets.front()) +
                     " AND id <= " + std::to_string(kMerchantBook) + " AND status = 'scheduled' AND " +
                     "strftime('%H', scheduled_at, 'unixepoch', 'localtime') = '15'") == moves();
    }
};

// The result holds a plain pointer to db, so the database has to outlive whatever is built from
// it.
network::RouteDeps merchantDeps(db::AppDatabase& db) {
    network::RouteDeps deps;
    deps.database = &db;
    deps.clock = network::systemClock();
    deps.deviceId = "primary";
    return deps;
}

void BM_MerchantRequestPass(benchmark::State& state) {
    MerchantStore store;
    online_booking::MerchantAppointmentHandlers handlers(store.database, "primary");
    online_booking::MerchantRequestApplier applier(store.database, handlers.handlers());
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Built with the clock stopped, since this queries a version per target. It has to run
        // after the previous round's reset(), or the preconditions would describe moved and
        // cancelled visits.
        const auto requests = store.requests(++round);
        state.ResumeTiming();
        for (const auto& request : requests)
            if (applier.handle(request, std::string("bench-store")).status != "applied")
                state.SkipWithError(("not applied: " + request.requestId).c_str());
        state.PauseTiming();
        if (!store.done())
            state.SkipWithError("a request was not carried out");
        store.reset();
        state.ResumeTiming();
    }
}

// The floor: the same operations on the appointment book, with the store checks the handlers give
// them, and nothing around them.
void BM_MerchantOperationsFloor(benchmark::State& state) {
    MerchantStore store;
    network::AppointmentMerchantOperations book(merchantDeps(store.database));
    online_booking::MerchantRequestChecks checks(store.database, network::systemClock());
    // Refers to checks by reference, so checks must live as long as the requests and calls that
    // use this callback.
    const network::MerchantCheck check = [&](const network::MerchantCheckArgs& args) { return checks.verify(args); };
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        state.ResumeTiming();
        for (int i = 0; i < store.creates(); ++i) {
            network::MerchantCreateRequest create;
            create.canProvide = [&](std::int64_t staff, std::int64_t service) { return checks.canProvide(staff, service); };
            create.hasScheduleAt = [&](std::int64_t staff, const QDateTime& at) { return checks.hasScheduleAt(staff, at); };
            create.offShiftAt = [&](std::int64_t staff, const QDateTime& at) { return checks.offShiftAt(staff, at); };
            create.check = check;
            // The customer is looked up in the database for each booking, unlike a constant
            // answer, so the cost of that check is part of the floor.
            create.resolveCustomer = [&]() -> std::optional<std::int64_t> {
                return book.isLiveCustomer(store.customer) ? std::optional<std::int64_t>(store.customer) : std::nullopt;
            };
            create.deviceId = "primary";
            create.lines = {{store.service, store.stylistOf(i)}};
            create.start = store.createStart(i);
            if (!book.createForMerchant(create).appointmentId)
                state.SkipWithError("a booking was refused");
        }
        // Same split of targets as in requests(): moves first, then cancellations. Both calls
        // return an optional refusal, so an empty result means success. Only the move is given the
        // store check.
        for (int k = 0; k < store.moves() + store.cancels(); ++k) {
            const std::int64_t id = store.targets[static_cast<std::size_t>(k)];
            const auto refusal = k < store.moves()
                                     ? book.rescheduleForMerchant(id, store.movedStart(k), check, "primary")
                                     : book.moveStatusForMerchant(id, "cancelled", "primary", std::string("The client called"));
            if (refusal)
                state.SkipWithError(("refused: " + *refusal).c_str());
        }
        state.PauseTiming();
        if (!store.done())
            state.SkipWithError("an operation was not carried out");
        store.reset();
        state.ResumeTiming();
    }
}

} // namespace

// Both run the same fixed number of rounds, and each round starts from the store that reset() left
// behind.
BENCHMARK(BM_MerchantRequestPass)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(10));
BENCHMARK(BM_MerchantOperationsFloor)->Unit(benchmark::kMillisecond)->Iterations(bench::runs(10));
