#pragma once

// The primary's bridges to the store's cloud: store logo and cover upload, menu recognition and the
// web report launch. Only the primary holds the cloud credentials; other devices reach the cloud
// through these routes. Their refusals are {"code": snake_code} (not "error"), some with more members.

#include "core/cloud/cloud_bridge_clients.h"
#include "core/cloud/cloud_sync_config.h"
#include "core/network/http/router.h"
#include "core/network/server/route_deps.h"
#include "core/utils/cloud_report_links.h"

#include <QCoro/QCoroFwd>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}
namespace glimmerpad::storage {
class SecureCredentialStore;
}

namespace glimmerpad::network {

class ActionTokenService;

// The cloud link of the store from its app settings and the secure store: the endpoint (only an
// accepted https address, or plain http to this machine; the program's built-in cloud address
// `defaultEndpoint` when none is stored), the store id, the device token or else the store's sync
// token, and the cloud upload switch (on unless a value other than "true" is stored). Read on the
// store thread.
CloudBridgeDeps cloudLinkFromStore(db::AppDatabase& db, storage::SecureCredentialStore* secrets,
                                   std::string defaultEndpoint = {});
// The same through the one cloud configuration of the program.
CloudBridgeDeps cloudLinkFromConfig(std::shared_ptr<const CloudSyncConfig> config,
                                    storage::SecureCredentialStore* secrets);

// The largest image the media route takes: the bound of the store info screen's image tiles.
inline constexpr std::size_t kStoreMediaBodyLimit = 2 * 1024 * 1024;

// POST and DELETE /api/store-settings/media?kind=logo|cover, the upload's body up to
// kStoreMediaBodyLimit (413 above). Needs `accessSettings`.
class StoreMediaHandler {
public:
    StoreMediaHandler(const RouteDeps& deps, const CloudBridgeDeps& cloud);
    void mount(Router& router);

private:
    QCoro::Task<HttpResponse> post(HttpRequest& request);
    HttpResponse remove(HttpRequest& request);

    db::AppDatabase& db_;
    ActionTokenService& tokens_;
    CloudBridgeDeps cloud_;
    std::string deviceId_;
    std::unique_ptr<StoreMediaClient> client_;
};

// The largest menu scan request: a photo of up to 2576 pixels a side in Base64 with its JSON frame.
inline constexpr std::size_t kMenuScanBodyLimit = 8 * 1024 * 1024;

// POST /api/menu-scan (its body up to kMenuScanBodyLimit, 413 above) and GET /api/menu-scan/status.
class MenuScanHandler {
public:
    MenuScanHandler(const RouteDeps& deps, const CloudBridgeDeps& cloud);
    void mount(Router& router);

private:
    QCoro::Task<HttpResponse> analyze(HttpRequest& request);
    QCoro::Task<HttpResponse> status(HttpRequest& request);

    CloudBridgeDeps cloud_;
    std::unique_ptr<MenuVisionClient> client_;
};

// GET /api/reports/cloud-mode and POST /api/reports/web-launch (needs `accessReports`).
class CloudReportsHandler {
public:
    CloudReportsHandler(const RouteDeps& deps, const CloudBridgeDeps& cloud);
    void mount(Router& router);
    bool cloudMode() const;

private:
    QCoro::Task<HttpResponse> launch(HttpRequest& request);
    // POST /api/reports/web-launch: launch, guarded, with the reports' reply headers.
    QCoro::Task<HttpResponse> webLaunch(HttpRequest& request);

    ActionTokenService& tokens_;
    CloudBridgeDeps cloud_;
    std::optional<utils::DashboardOrigin> origin_;
    std::unique_ptr<DelegatedReportingClient> client_;
};

// GET /api/booking-slug: the store's public online booking slug, or null.
class CloudConfigHandler {
public:
    explicit CloudConfigHandler(const RouteDeps& deps);
    void mount(Router& router);

private:
    db::AppDatabase& db_;
};

} // namespace glimmerpad::network
