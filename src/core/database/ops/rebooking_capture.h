#pragma once

// The rebooking evidence capture: an append-only stream of appointment and ticket-service facts for
// the store's cloud. Triggers on `appointments` and `ticket_services` append one event per relevant
// change, stamped with the database clock (or the test clock override) and guarded against the clock
// running backwards; a stream opens with a baseline of every existing row and is vouched for by
// coverage checkpoints, or marked untrustworthy from a given event on by an "invalidate" checkpoint.
// Store thread: every call runs there (AppDatabase::run from elsewhere); times are whole seconds.

#include <cstdint>
#include <string>
#include <vector>

namespace glimmerpad::db {

class AppDatabase;

// A canonical lowercase UUID: 8-4-4-4-12 lowercase hexadecimal digits, nothing around.
bool isCanonicalRebookingStreamId(const std::string& text);
// "<streamId>:<id>"; std::invalid_argument ("streamId: must be a canonical lowercase UUID", or
// "id: must be a positive local id") otherwise.
std::string makeEvidenceKey(const std::string& streamId, std::int64_t id);

// The six source triggers, ticket services first, each as insert, update, delete.
const std::vector<std::string>& rebookingSourceTriggerNames();
std::vector<std::string> buildRebookingSourceTriggerStatements();
// Twelve drops: for each table and operation the earlier generation's name, then the current one.
std::vector<std::string> buildRebookingSourceTriggerDropStatements();

class RebookingCapture {
public:
    explicit RebookingCapture(AppDatabase& db) : db_(db) {}

    // A stream of this store exists and the triggers are installed.
    void bootstrapIfNeeded(std::int64_t now, const std::string& storeId);
    // Nothing when exactly the six current triggers exist; otherwise every capture trigger is
    // dropped and the six made again, one statement at a time.
    void installSourceTriggers();
    void removeSourceTriggers();
    // Opens a new stream over the present rows: one baseline event per appointment and ticket
    // service, and a coverage checkpoint unless a service was completed after `now` (the clock is
    // behind: the stream starts quarantined). One transaction.
    void initializeBaseline(std::int64_t now, const std::string& startReason, const std::string& storeId,
                            const std::string& streamId);
    // A coverage checkpoint when one is due: new events and a minute since the last verification,
    // or a new local day. Healthy streams only.
    void checkpoint(std::int64_t now);
    // An "invalidate" checkpoint (capture_incomplete) and the stream quarantined; nothing without a stream.
    void invalidate();

private:
    bool hasFutureCompletedAt(std::int64_t now);
    AppDatabase& db_;
};

// The forms the store's bulk rewrites use (the demonstration seed, the reset, the outbox collector).
void removeRebookingSourceTriggers(AppDatabase& db);
void invalidateRebookingCapture(AppDatabase& db);

} // namespace glimmerpad::db
