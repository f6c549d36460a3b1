#pragma once

// The parts of the rebooking evidence capture that bulk rewrites of the store need: dropping the
// source triggers before rows are rewritten, and marking the open stream incomplete afterwards so
// that the next capture pass opens a new one. Store thread.

namespace glimmerpad::db {

class AppDatabase;

// Drops the capture's triggers on tickets' services and appointments (current and earlier names).
void removeRebookingSourceTriggers(AppDatabase& db);

// When a capture stream is open: records an "invalidate" checkpoint (reason "capture_incomplete")
// and marks the stream quarantined, in one transaction. Nothing without a stream.
void invalidateRebookingCapture(AppDatabase& db);

} // namespace glimmerpad::db
