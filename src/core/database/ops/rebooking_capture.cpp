#include "core/database/ops/rebooking_capture.h"

#include "core/database/app_database.h"

#include <string>

namespace glimmerpad::db {

void removeRebookingSourceTriggers(AppDatabase& db) {
    for (const char* table : {"ticket_services", "appointments"})
        for (const char* op : {"ins", "upd", "del"}) {
            const std::string suffix = std::string(table) + "_" + op;
            db.execute("DROP TRIGGER IF EXISTS rebooking_capture_" + suffix);
            db.execute("DROP TRIGGER IF EXISTS rebooking_capture_v2_" + suffix);
        }
}

void invalidateRebookingCapture(AppDatabase& db) {
    db.transaction([&] {
        const auto state = db.select("SELECT stream_id, event_seq, checkpoint_id FROM rebooking_capture_state "
                                     "WHERE singleton = 1");
        if (state.empty())
            return;
        const std::string stream = std::get<std::string>(state[0][0]);
        const std::int64_t eventSeq = std::get<std::int64_t>(state[0][1]);
        const std::int64_t checkpoint = std::get<std::int64_t>(state[0][2]) + 1;
        db.execute("INSERT INTO rebooking_checkpoints (evidence_key, id, stream_id, protocol_version, kind, "
                   "invalidation_reason, at_stream_seq, observed_at) VALUES (?, ?, ?, 2, 'invalidate', "
                   "'capture_incomplete', ?, NULL)",
                   {stream + ":" + std::to_string(checkpoint), checkpoint, stream, eventSeq});
        db.execute("UPDATE rebooking_capture_state SET checkpoint_id = ?, quality = 'quarantined' WHERE singleton = 1",
                   {checkpoint});
    });
}

} // namespace glimmerpad::db
