/*
 * Answers GET /health with a small JSON status built from three replaceable readers, which
 * databaseHealthSources binds to the store database. The store id comes first, since it keys the
 * mutation epoch, and both then key the settings revision. A reader left empty is skipped, and a
 * failing settings revision does not fail the reply.
 */
#include "core/network/server/health_handler.h"

#include "core/database/ops/mutation_epoch.h"
#include "core/database/ops/row_operations.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/command_identity.h"

#include <QDebug>

namespace glimmerpad::network {

// The readers hold db by reference, so it must outlive the returned sources and the handler that
// keeps them.
HealthSources databaseHealthSources(db::AppDatabase& db) {
    HealthSources s;
    s.storeId = [&db] { return cloudStoreId(db); };
    s.mutationEpoch = [&db](const std::string& storeId) { return db::currentMutationEpoch(db, storeId); };
    s.settingsRevision = [&db](const std::string& storeId, const std::string& epoch) {
        return db::storeSettingsRevision(db, storeId, epoch);
    };
    return s;
}

void HealthHandler::mount(Router& router) {
    router.get("/health", [this](HttpRequest& req) { return guarded(req, [&] { return health(req); }); });
}

HttpResponse HealthHandler::health(HttpRequest&) const {
    const std::optional<std::string> storeId = sources_.storeId ? sources_.storeId() : std::nullopt;
    // An unlinked store still has an epoch, kept under "local", while the reply shows its storeId
    // as null.
    const std::string key = storeId.value_or("local");
    const std::string epoch = sources_.mutationEpoch ? sources_.mutationEpoch(key) : std::string();
    std::optional<std::string> revision;
    if (sources_.settingsRevision) {
        try {
            revision = sources_.settingsRevision(key, epoch);
        } catch (const std::exception& e) {
            qDebug().noquote() << "[LocalServer] /health settingsRevision failed:"
                               << QString::fromStdString(safeErrorText(e.what()));
        }
    }
    nlohmann::ordered_json body;
    body["status"] = "ok";
    body["storeId"] = storeId ? nlohmann::ordered_json(*storeId) : nlohmann::ordered_json(nullptr);
    body["deviceId"] = deviceId_;
    body["role"] = "primary";
    body["mutationEpoch"] = epoch;
    // Left out rather than sent as null when the reader is empty or threw.
    if (revision)
        body["settingsRevision"] = *revision;
    body["unbookedCardCharges"] = 1;
    return HttpResponse::json(200, body);
}

} // namespace glimmerpad::network
