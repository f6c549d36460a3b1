/*
 * Loads demonstration data through a route and wipes the store's tables. The route checks the
 * permission, then that a seeding function was given, and runs `seedDemo`, which can also be
 * called directly; both operations remove the rebooking triggers before touching rows.
 */
#include "core/admin/admin_handler.h"

#include "core/database/app_database.h"
#include "core/database/ops/app_settings_store.h"
#include "core/database/ops/rebooking_capture.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/route_deps.h"

namespace glimmerpad::network {

// Only references are kept, so `deps.database` and `deps.actionTokens` must be non-null and
// outlive the handler; the seeding function may be empty, which the route answers with 503.
AdminHandler::AdminHandler(const RouteDeps& deps, std::function<void(db::AppDatabase&)> seedDemoData)
    : db_(*deps.database), tokens_(*deps.actionTokens), seed_(std::move(seedDemoData)) {}

void AdminHandler::mount(Router& r) {
    r.post("/api/admin/seed-demo", [this](HttpRequest& q) { return guarded(q, [&] { return seedDemoRoute(q); }); });
}

HttpResponse AdminHandler::seedDemoRoute(HttpRequest& q) {
    requirePermission(q, Permission::accessSettings, tokens_);
    if (!seed_)
        throw HttpError(503, "demo_data_unavailable");
    seedDemo();
    return HttpResponse::json(200, {{"ok", true}});
}

void AdminHandler::seedDemo() {
    db::removeRebookingSourceTriggers(db_);
    auto settle = [this] {
        db::invalidateRebookingCapture(db_);
        db_.execute("DELETE FROM rebooking_capture_state");
    };
    try {
        seed_(db_);
    } catch (...) {
        settle();
        throw;
    }
    settle();
    // Reached only after a successful seeding, because the catch above rethrows once it has
    // settled.
    db::AppSettingsStore(db_).set(db::FlagSetting{"onboarding_complete"}, true);
}

void AdminHandler::resetAll(db::AppDatabase& db) {
    db::removeRebookingSourceTriggers(db);
    db.transaction([&] {
        for (db::TableBase* table : db.allTables())
            table->deleteWhere(db::Where::all());
    });
    db.execute("DELETE FROM sync_outbox");
}

} // namespace glimmerpad::network
