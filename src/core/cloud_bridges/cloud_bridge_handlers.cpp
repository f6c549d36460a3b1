/*
 * Serves the local routes that pass work on to the cloud: store pictures, menu recognition and the
 * launch of web reports, and one route that just reads the booking slug. A handler first looks up
 * the store's link through the functions in CloudBridgeDeps, then checks the body or the rest of
 * the request, awaits a cloud client and turns its result into a JSON reply with a code. The link
 * is looked up per request, so changed settings hold without a restart. Pictures and menu scans
 * can go to a demonstration client instead when the store has no link of its own.
 */
#include "core/cloud_bridges/cloud_bridge_handlers.h"

#include "core/database/app_database.h"
#include "core/database/ops/app_settings_store.h"
#include "core/network/http/async_route.h"
#include "core/network/http/json_body.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/route_support.h"
#include "core/network/server/request_values.h"
#include "core/settings/store_logo_copy.h"
#include "core/settings/store_settings_repository.h"
#include "core/storage/secure_credential_store.h"
#include "core/utils/redaction.h"

#include <QLoggingCategory>

namespace glimmerpad::network {

Q_LOGGING_CATEGORY(lcCloudBridges, "glimmerpad.server.cloud")

using nlohmann::ordered_json;

namespace {

HttpResponse codeReply(int status, const std::string& code, ordered_json extra = ordered_json::object()) {
    ordered_json body{{"code", code}};
    // The extra members follow the code: 502, "upload_failed" and {"status": 413} give {"code":
    // "upload_failed", "status": 413}. An extra member named "code" would replace the first one.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        body[it.key()] = it.value();
    return HttpResponse::json(status, body);
}

// The cloud routes answer {"code": ...}: a body the reader refuses is answered in that form, with the
// member's path beside the code.
template <class Read>
std::optional<HttpResponse> cloudBodyRefusal(Read&& read) {
    // None means the body was read. The reader fills locals of the calling handler, which are
    // complete only in that case. Exceptions other than HttpError pass through to the caller.
    try {
        read();
        return std::nullopt;
    } catch (const HttpError& refused) {
        return codeReply(refused.status(), refused.code(), refused.extra());
    }
}

// A function that was not set, a missing value and an empty text all become none, so callers have
// a single case to test.
std::optional<std::string> lookedUp(const CloudBridgeDeps::Lookup& lookup) {
    if (!lookup)
        return std::nullopt;
    auto value = lookup();
    if (!value || value->empty())
        return std::nullopt;
    return value;
}

// The .invalid domain is reserved and never resolves, so this address cannot lead to a real
// server.
constexpr const char* kDemoCloudEndpoint = "https://demo-cloud.invalid";
constexpr const char* kDemoCloudStoreId = "demo-store";

std::optional<std::string> mediaKind(const HttpRequest& q) {
    const auto kind = queryValue(q, "kind");
    // The kind becomes part of the uploaded file's name and selects the settings field, so
    // anything but these two exact words is refused.
    if (kind && (*kind == "logo" || *kind == "cover"))
        return kind;
    return std::nullopt;
}

struct Onboarded {
    std::string endpoint;
    std::string storeId;
    std::string token;
};

std::optional<Onboarded> onboarded(const CloudBridgeDeps& cloud) {
    auto endpoint = lookedUp(cloud.endpoint);
    auto storeId = lookedUp(cloud.storeId);
    auto token = lookedUp(cloud.deviceToken);
    // One missing value makes the whole link missing; there is no partly filled result.
    if (!endpoint || !storeId || !token)
        return std::nullopt;
    return Onboarded{*endpoint, *storeId, *token};
}

// Where a menu photo goes. The store's own link always wins; without one a demonstration store asks
// its demonstration cloud.
struct MenuRoute {
    // Borrowed from the handler or from the cloud dependencies, which must outlive the request.
    MenuRecognizer* client;
    Onboarded link;
};

std::optional<MenuRoute> menuRoute(const CloudBridgeDeps& cloud, MenuRecognizer* own) {
    // The endpoint and store id alone decide that the store has its own link. If just the device
    // token is missing, the result is none and the caller answers 409; the photo does not go to
    // the demonstration client instead.
    if (lookedUp(cloud.endpoint) && lookedUp(cloud.storeId)) {
        const auto link = onboarded(cloud);
        if (!link)
            return std::nullopt;
        return MenuRoute{own, *link};
    }
    if (cloud.demoMenuScan)
        return MenuRoute{cloud.demoMenuScan.get(), Onboarded{kDemoCloudEndpoint, kDemoCloudStoreId, ""}};
    return std::nullopt;
}

HttpResponse menuFailure(MenuVisionFailureKind kind) {
    // The switch has no default, so a compiler that checks enum switches can point out a new kind
    // that has no reply yet.
    switch (kind) {
    case MenuVisionFailureKind::unauthorized:
        return codeReply(401, "device_unauthorized");
    case MenuVisionFailureKind::forbidden:
        return codeReply(403, "store_forbidden");
    case MenuVisionFailureKind::quotaExceeded:
        return codeReply(429, "quota_exceeded");
    case MenuVisionFailureKind::network:
        return codeReply(503, "network");
    case MenuVisionFailureKind::recognitionFailed:
    case MenuVisionFailureKind::unknown:
        break;
    }
    return codeReply(502, "recognition_failed");
}

HttpResponse menuReply(const MenuVisionResult& result) {
    // An answer from the recognizer is passed on unchanged; the variant's other alternative is the
    // failure kind.
    if (const auto* answer = std::get_if<ordered_json>(&result))
        return HttpResponse::json(200, *answer);
    return menuFailure(std::get<MenuVisionFailureKind>(result));
}

HttpResponse reportReply(HttpResponse r) {
    // Report replies depend on the current settings or carry a launch address, so a cached one
    // could be out of date.
    r.headers.set("cache-control", "no-store");
    return r;
}

HttpResponse launchFailure(CloudLaunchFailure failure) {
    switch (failure) {
    case CloudLaunchFailure::invalidRequest:
        return codeReply(502, "launch_rejected");
    case CloudLaunchFailure::deviceUnauthorized:
        // The same code goes out with 401 in menuFailure(), so a client of both routes has to go
        // by the code together with the route, not by the status alone.
        return codeReply(409, "device_unauthorized");
    case CloudLaunchFailure::storeInactive:
        return codeReply(409, "store_inactive");
    case CloudLaunchFailure::accountsUnavailable:
        return codeReply(503, "accounts_unavailable");
    case CloudLaunchFailure::network:
        return codeReply(503, "network");
    case CloudLaunchFailure::unknown:
        break;
    }
    return codeReply(502, "launch_failed");
}

} // namespace

// The lookups share ownership of the configuration but only borrow the keyring, which must outlive
// them; a null keyring is allowed. They call the methods ending in Now, so they have to run on the
// store thread.
CloudBridgeDeps cloudLinkFromConfig(std::shared_ptr<const CloudSyncConfig> config,
                                    storage::SecureCredentialStore* secrets) {
    CloudBridgeDeps deps;
    deps.endpoint = [config] { return config->endpointNow(); };
    deps.storeId = [config] { return config->storeIdNow(); };
    deps.deviceToken = [config, secrets]() -> std::optional<std::string> {
        if (secrets) {
            try {
                // The device's own token comes first. A missing or empty one, like a keyring that
                // throws, leads on to the token in the settings.
                if (auto token = secrets->deviceToken(); token && !token->empty())
                    return token;
            } catch (const std::exception&) {
                // An unreadable keyring falls back to the store's own token.
            }
        }
        return config->tokenNow();
    };
    deps.uploadEnabled = [config] { return config->isEnabledNow(); };
    return deps;
}

CloudBridgeDeps cloudLinkFromStore(db::AppDatabase& db, storage::SecureCredentialStore* secrets,
                                   std::string defaultEndpoint) {
    return cloudLinkFromConfig(std::make_shared<const CloudSyncConfig>(db, std::move(defaultEndpoint)), secrets);
}

// ---- store media ----

StoreMediaHandler::StoreMediaHandler(const RouteDeps& deps, const CloudBridgeDeps& cloud)
    : db_(*deps.database), tokens_(*deps.actionTokens), cloud_(cloud), deviceId_(deps.deviceId),
      client_(std::make_unique<StoreMediaClient>(cloud.mediaIdleLimit)) {}

void StoreMediaHandler::mount(Router& r) {
    r.limitBody("/api/store-settings/media", kStoreMediaBodyLimit);
    postAsync(r, "/api/store-settings/media", [this](HttpRequest& q) {
        // The request goes by reference into a coroutine, so it must stay alive until that
        // coroutine ends.
        return guardedAsync(q, [this, &q] { return post(q); });
    });
    r.del("/api/store-settings/media", [this](HttpRequest& q) { return guarded(q, [&] { return remove(q); }); });
}

QCoro::Task<HttpResponse> StoreMediaHandler::post(HttpRequest& q) {
    // The permission is tested before the link is looked up and before anything is uploaded.
    requirePermission(q, Permission::accessSettings, tokens_);
    const auto kind = mediaKind(q);
    if (!kind)
        co_return codeReply(400, "bad_kind");
    // The store's own link always wins; without one a demonstration store uploads to its
    // demonstration cloud.
    auto endpoint = lookedUp(cloud_.endpoint);
    auto storeId = lookedUp(cloud_.storeId);
    std::optional<std::string> deviceToken;
    StoreMediaUploader* client = client_.get();
    if (endpoint && storeId) {
        // A missing token is not refused here, unlike in menuRoute(): the upload goes ahead
        // without one and the uploader's result decides.
        deviceToken = lookedUp(cloud_.deviceToken);
    } else if (cloud_.demoMedia) {
        // The device token stays unset on this path, so the store's own token is not handed to the
        // demonstration client.
        endpoint = std::string(kDemoCloudEndpoint);
        storeId = std::string(kDemoCloudStoreId);
        client = cloud_.demoMedia.get();
    } else {
        co_return codeReply(409, "not_onboarded");
    }
    if (q.body.empty())
        co_return codeReply(400, "empty_body");
    const std::string contentType = q.headers.get("content-type").value_or("application/octet-stream");
    // The type is searched for a part of the text, so parameters after it do no harm: "image/png;
    // q=1" gives png, "image/jpeg" gives jpg and "image/webp" gives bin. The search minds letter
    // case.
    const std::string extension =
        contentType.find("png") != std::string::npos                                                    ? "png"
        : contentType.find("jpeg") != std::string::npos || contentType.find("jpg") != std::string::npos ? "jpg"
                                                                                                        : "bin";
    StoreMediaUpload upload;
    // This copy is kept beside the upload because the upload is moved away below, and the logo is
    // still needed after the cloud has answered.
    const QByteArray bytes = QByteArray::fromStdString(q.body);
    upload.bytes = bytes;
    upload.contentType = contentType;
    upload.deviceId = deviceId_;
    upload.deviceToken = std::move(deviceToken);
    upload.endpoint = *endpoint;
    upload.fileName = *kind + "." + extension;
    upload.kind = *kind;
    upload.storeId = *storeId;
    const StoreMediaResult result = co_await client->uploadMedia(std::move(upload));

    if (!result.url) {
        // A missing address is what marks a failure. If both flags are set, unauthorized wins over
        // offline.
        const std::string code = result.unauthorized ? "unauthorized" : result.offline ? "offline" : "upload_failed";
        qCDebug(lcCloudBridges).noquote()
            << "[StoreMedia] upload kind=" << QString::fromStdString(*kind) << "code=" << QString::fromStdString(code)
            << "status=" << result.status.value_or(0) << "endpoint=" << QString::fromStdString(*endpoint)
            << "body=" << QString::fromStdString(obs::scrubText(result.error.value_or("")));
        // The route answers 502 for each of these failures; the cloud's own status, when there was
        // one, travels in the body.
        ordered_json extra = ordered_json::object();
        if (result.status)
            extra["status"] = *result.status;
        if (result.error)
            extra["error"] = *result.error;
        co_return codeReply(502, code, std::move(extra));
    }
    // The receipts print the primary's own copy of the logo the cloud accepted.
    if (*kind == "logo" && !keepStoreLogoCopy(db_, bytes))
        qCWarning(lcCloudBridges) << "[StoreMedia] the logo is not kept for the receipts: no image, or not writable";
    // The settings change only after the cloud has returned an address, so a failed upload leaves
    // the old picture in place. A logo copy that could not be kept does not stop the update.
    db::StoreSettingsCompanion patch;
    if (*kind == "logo")
        patch.logoUrl = *result.url;
    else
        patch.coverImageUrl = *result.url;
    StoreSettingsRepository(db_).update(patch);
    co_return HttpResponse::json(200, {{"url", *result.url}});
}

HttpResponse StoreMediaHandler::remove(HttpRequest& q) {
    requirePermission(q, Permission::accessSettings, tokens_);
    const auto kind = mediaKind(q);
    if (!kind)
        return codeReply(400, "bad_kind");
    // The address is set to an explicit null, which is not the same as leaving the member unset.
    // The cloud is not asked, so this works without a link too, and it answers ok even if there
    // was no picture.
    db::StoreSettingsCompanion patch;
    if (*kind == "logo")
        patch.logoUrl = db::Value<std::string>::null();
    else
        patch.coverImageUrl = db::Value<std::string>::null();
    StoreSettingsRepository(db_).update(patch);
    return HttpResponse::json(200, {{"ok", true}});
}

// ---- menu scan ----

MenuScanHandler::MenuScanHandler(const RouteDeps&, const CloudBridgeDeps& cloud)
    : cloud_(cloud), client_(std::make_unique<MenuVisionClient>(cloud.menuScanLimit)) {}

void MenuScanHandler::mount(Router& r) {
    r.limitBody("/api/menu-scan", kMenuScanBodyLimit);
    postAsync(r, "/api/menu-scan", [this](HttpRequest& q) {
        return guardedAsync(q, [this, &q] { return analyze(q); });
    });
    getAsync(r, "/api/menu-scan/status", [this](HttpRequest& q) {
        return guardedAsync(q, [this, &q] { return status(q); });
    });
}

QCoro::Task<HttpResponse> MenuScanHandler::status(HttpRequest&) {
    // The route is held in the coroutine's frame, so a setting changed during the wait does not
    // affect the request under way.
    const auto to = menuRoute(cloud_, client_.get());
    if (!to)
        co_return codeReply(409, "not_onboarded");
    auto answer = co_await to->client->status(to->link.token, to->link.endpoint, to->link.storeId);
    co_return menuReply(std::move(answer));
}

QCoro::Task<HttpResponse> MenuScanHandler::analyze(HttpRequest& q) {
    // The link is checked before the body, so a store without one gets 409 even for a malformed
    // request.
    const auto to = menuRoute(cloud_, client_.get());
    if (!to)
        co_return codeReply(409, "not_onboarded");
    QByteArray image;
    std::string mediaType;
    const auto refused = cloudBodyRefusal([&] {
        const JsonBody body = JsonBody::parseObject(q.body, "invalid_request", "invalid_request");
        const std::string text = body.requiredText("imageBase64");
        // With this option a stray character fails the decoding instead of being skipped: "QUJD"
        // gives the three bytes ABC, "QU!D" is refused.
        const auto decoded =
            QByteArray::fromBase64Encoding(QByteArray::fromStdString(text), QByteArray::AbortOnBase64DecodingErrors);
        // Empty text decodes without an error to no bytes, so it needs a test of its own. The
        // refusal has to leave by an exception, since the next statement reads the decoded value.
        if (text.empty() || !decoded)
            body.refuse("imageBase64");
        image = *decoded;
        mediaType = body.requiredText("mediaType");
        if (mediaType.empty())
            body.refuse("mediaType");
    });
    if (refused)
        co_return *refused;
    // The recognizer gets the decoded bytes, not the base64 text, with the media type as the
    // caller stated it.
    auto answer = co_await to->client->analyze(image, to->link.token, to->link.endpoint, mediaType, to->link.storeId);
    co_return menuReply(std::move(answer));
}

// ---- web reports ----

CloudReportsHandler::CloudReportsHandler(const RouteDeps& deps, const CloudBridgeDeps& cloud)
    : tokens_(*deps.actionTokens), cloud_(cloud),
      origin_(cloud.dashboardAddress ? utils::parseDashboardOrigin(*cloud.dashboardAddress)
                                                  : std::nullopt),
      client_(std::make_unique<DelegatedReportingClient>(cloud.reportIdleLimit,
                                                         cloud.reportOverallLimit)) {}

void CloudReportsHandler::mount(Router& r) {
    r.get("/api/reports/cloud-mode", [this](HttpRequest& q) {
        return guarded(q, [&] { return reportReply(HttpResponse::json(200, {{"cloud", cloudMode()}})); });
    });
    postAsync(r, "/api/reports/web-launch", [this](HttpRequest& q) { return webLaunch(q); });
}

QCoro::Task<HttpResponse> CloudReportsHandler::webLaunch(HttpRequest& q) {
    // Named so that the lambda stays in this coroutine's frame while the guarded call is awaited.
    const auto body = [this, &q] { return launch(q); };
    HttpResponse r = co_await guardedAsync(q, body);
    // The header is added outside the guard, so replies the guard makes from a refusal carry it as
    // well.
    co_return reportReply(std::move(r));
}

bool CloudReportsHandler::cloudMode() const {
    // The dashboard origin was parsed once, when the handler was built; the other conditions are
    // looked up at each call. An upload switch that was not supplied counts as off. The endpoint
    // is not part of this test, so launch() checks it separately.
    return origin_ && cloud_.uploadEnabled && cloud_.uploadEnabled() && lookedUp(cloud_.storeId) &&
           lookedUp(cloud_.deviceToken);
}

QCoro::Task<HttpResponse> CloudReportsHandler::launch(HttpRequest& q) {
    requirePermission(q, Permission::accessReports, tokens_);
    std::optional<utils::CloudReportView> known;
    std::string language;
    const auto refused = cloudBodyRefusal([&] {
        const JsonBody body = JsonBody::parseObject(q.body, "invalid_request", "invalid_request");
        const auto view = body.optionalText("reportView");
        // A missing view and an unknown one end the same way, in a refusal that names reportView.
        known = view ? utils::cloudReportViewFromWire(*view) : std::nullopt;
        if (!known)
            body.refuse("reportView");
        // Although it is read as optional, the locale is required: a missing one becomes empty
        // text and fails the test below, as "EN" does.
        language = body.optionalText("locale").value_or("");
        if (language != "en" && language != "zh")
            body.refuse("locale");
    });
    if (refused)
        co_return *refused;
    const auto link = onboarded(cloud_);
    if (!link)
        co_return codeReply(409, "not_onboarded");
    // The link is already complete here, so what this adds is the dashboard origin and the upload
    // switch. It also guarantees that origin_ holds a value when it is dereferenced below.
    if (!cloudMode())
        co_return codeReply(409, "cloud_reports_unavailable");
    const CloudLaunchOutcome outcome =
        co_await client_->launch(link->token, link->endpoint, language, utils::cloudReportViewWire(*known));
    if (const auto* failure = std::get_if<CloudLaunchFailure>(&outcome))
        co_return launchFailure(*failure);
    const auto& launched = std::get<CloudLaunchResult>(outcome);
    // The launch address comes from the cloud's answer, so it is tested against the configured
    // dashboard origin before the caller gets it.
    if (!utils::validatedLaunchUri(launched.launchUrl, *origin_))
        co_return codeReply(502, "invalid_launch_url");
    co_return HttpResponse::json(200, {{"launchUrl", launched.launchUrl}, {"expiresAt", nullable(launched.expiresAt)}});
}

// ---- booking link ----

CloudConfigHandler::CloudConfigHandler(const RouteDeps& deps) : db_(*deps.database) {}

void CloudConfigHandler::mount(Router& r) {
    r.get("/api/booking-slug", [this](HttpRequest& q) {
        return guarded(q, [&] {
            // Read at each request. A store without a slug still gets 200, with {"slug": null}, so
            // the member is there in both cases.
            const auto slug = db::AppSettingsStore(db_).get(db::TextSetting{"booking_slug"});
            return HttpResponse::json(200, {{"slug", slug ? ordered_json(*slug) : ordered_json(nullptr)}});
        });
    });
}

} // namespace glimmerpad::network
