/*
 * Decides whether a store should be registered with the cloud, runs the registration it was given
 * and checks that a device token is there afterwards. The tests on the address, device id and
 * stored token come before the database is asked, and the registration comes last. After each wait
 * the shared alive flag is read before any member is used again.
 */
#include "core/cloud/demo_cloud_link.h"

#include "core/cloud/cloud_http.h"
#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/database/ops/app_settings_store.h"
#include "core/models/demo_store_mark.h"
#include "core/storage/secure_credential_store.h"

#include <QLoggingCategory>
#include <QUrl>

namespace glimmerpad::network {

Q_LOGGING_CATEGORY(lcDemoCloudLink, "glimmerpad.cloud.demo")

namespace {

// An empty token and a keyring that throws both count as no token, so neither ends the link with
// an exception.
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

} // namespace

DemoCloudLinker::DemoCloudLinker(db::AppDatabase& database, storage::SecureCredentialStore& secrets,
                                 std::string deviceId, std::string cloudAddress, Registration registration)
    : database_(database), secrets_(secrets), deviceId_(std::move(deviceId)), cloudAddress_(std::move(cloudAddress)),
      registration_(std::move(registration)) {}

bool DemoCloudLinker::isLoopbackHttp(const std::string& address) {
    // The scheme is tested as well because isAcceptedCloudEndpoint() also lets https through, and
    // an https address must not be linked here.
    return QUrl(QString::fromStdString(address)).scheme() == u"http" && isAcceptedCloudEndpoint(address);
}

QCoro::Task<DemoCloudLinkOutcome> DemoCloudLinker::link() {
    // The coroutine holds its own share of the flag, so it can still read it after the linker is
    // gone. Whoever destroys the linker during a link must call cancel() first.
    const std::shared_ptr<bool> alive = alive_;
    if (!isLoopbackHttp(cloudAddress_) || deviceId_.empty() || !registration_ || storedDeviceToken(secrets_))
        co_return DemoCloudLinkOutcome::notAsked;
    const auto isDemoStore = [](db::AppDatabase& d) {
        return db::AppSettingsStore(d).get(db::FlagSetting{models::kDemoStoreSetting}).value_or(false);
    };
    const bool demo = co_await database_.run(isDemoStore);
    if (!*alive || !demo)
        co_return DemoCloudLinkOutcome::notAsked;

    // The copy keeps the function and what it captured alive while its task is suspended, whatever
    // happens to the linker.
    const Registration registration = registration_;
    const std::optional<std::string> failure = co_await registration();
    if (!*alive)
        co_return DemoCloudLinkOutcome::notAsked;
    // A registration that reports no failure still counts as not linked when no token can be read
    // back; the log then gives "no device token" as the reason.
    if (failure || !storedDeviceToken(secrets_)) {
        qCWarning(lcDemoCloudLink).noquote() << "[DemoCloud] the demonstration store did not link to"
                                             << QString::fromStdString(cloudAddress_) << "("
                                             << QString::fromStdString(failure.value_or("no device token"))
                                             << "); it links at the next start";
        co_return DemoCloudLinkOutcome::notLinked;
    }
    qCInfo(lcDemoCloudLink).noquote() << "[DemoCloud] the demonstration store is linked to"
                                      << QString::fromStdString(cloudAddress_);
    co_return DemoCloudLinkOutcome::linked;
}

} // namespace glimmerpad::network
