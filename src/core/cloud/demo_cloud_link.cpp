#include "core/cloud/demo_cloud_link.h"

#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/database/ops/app_settings_store.h"
#include "core/models/demo_store_mark.h"
#include "core/storage/secure_credential_store.h"
#include "core/utils/demo_cloud_link.h"

#include <QLoggingCategory>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace glimmerpad::network {

Q_LOGGING_CATEGORY(lcDemoCloudLink, "glimmerpad.cloud.demo")

namespace {

std::optional<std::string> storedDeviceToken(storage::SecureCredentialStore& secrets) {
    try {
        auto token = secrets.deviceToken();
        if (token && !token->empty())
            return token;
    } catch (const std::exception&) {
        // An unreadable keyring holds no token we could use.
    }
    return std::nullopt;
}

// The onboarding of the demonstration store: its nonce and this device's id.
CloudCall onboardCall(const std::string& address, const std::string& deviceId) {
    CloudCall call;
    call.method = "POST";
    call.url = cloudUrl(address, "/v1/onboard");
    call.headers.set("Content-Type", "application/json");
    const nlohmann::ordered_json body{{"nonce", utils::kDemoOnboardNonce},
                                      {"deviceId", deviceId},
                                      {"businessType", "salon"},
                                      {"currency", "USD"}};
    call.body = QByteArray::fromStdString(body.dump());
    call.idleLimit = std::chrono::seconds(10);
    call.overallLimit = std::chrono::seconds(15);
    return call;
}

} // namespace

DemoCloudLinker::DemoCloudLinker(db::AppDatabase& database, storage::SecureCredentialStore& secrets,
                                 std::string deviceId, std::string cloudAddress)
    : database_(database), secrets_(secrets), deviceId_(std::move(deviceId)), cloudAddress_(std::move(cloudAddress)) {}

bool DemoCloudLinker::isLoopbackHttp(const std::string& address) {
    return QUrl(QString::fromStdString(address)).scheme() == u"http" && isAcceptedCloudEndpoint(address);
}

QCoro::Task<DemoCloudLinkOutcome> DemoCloudLinker::link() {
    const std::shared_ptr<bool> alive = alive_;
    if (!isLoopbackHttp(cloudAddress_) || deviceId_.empty() || storedDeviceToken(secrets_))
        co_return DemoCloudLinkOutcome::notAsked;
    const auto isDemoStore = [](db::AppDatabase& d) {
        return db::AppSettingsStore(d).get(db::FlagSetting{models::kDemoStoreSetting}).value_or(false);
    };
    const bool demo = co_await database_.run(isDemoStore);
    if (!*alive || !demo)
        co_return DemoCloudLinkOutcome::notAsked;

    const CloudAnswer answer = co_await http_.send(onboardCall(cloudAddress_, deviceId_));
    if (!*alive)
        co_return DemoCloudLinkOutcome::notAsked;
    if (!answer.answered()) {
        qCWarning(lcDemoCloudLink).noquote() << "[DemoCloud] the cloud at" << QString::fromStdString(cloudAddress_)
                                             << "did not answer; the demonstration store links at the next start";
        co_return DemoCloudLinkOutcome::noAnswer;
    }
    const auto decoded = nlohmann::json::parse(answer.body, nullptr, false);
    const auto token = decoded.is_object() ? decoded.find("deviceToken") : decoded.end();
    if (answer.status != 200 || !decoded.is_object() || token == decoded.end() || !token->is_string() ||
        token->get<std::string>().empty()) {
        qCWarning(lcDemoCloudLink).noquote() << "[DemoCloud] the cloud at" << QString::fromStdString(cloudAddress_)
                                             << "refused the demonstration store's onboarding, status" << answer.status;
        co_return DemoCloudLinkOutcome::refused;
    }
    try {
        secrets_.setDeviceToken(token->get<std::string>());
    } catch (const std::exception& e) {
        qCWarning(lcDemoCloudLink).noquote() << "[DemoCloud] the device token cannot be kept:" << e.what();
        co_return DemoCloudLinkOutcome::refused;
    }
    qCInfo(lcDemoCloudLink).noquote() << "[DemoCloud] the demonstration store is linked to"
                                      << QString::fromStdString(cloudAddress_);
    co_return DemoCloudLinkOutcome::linked;
}

} // namespace glimmerpad::network
