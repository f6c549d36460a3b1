/*
 * Decides from the cloud status whether the banner and the help item show, and forwards account
 * calls to the functions in boot::CloudAccount. Each forwarder first checks that its function is
 * set; since they are coroutines, the CloudAccountUnavailable they throw reaches the caller at its
 * co_await.
 */
#include "features/front_desk/data/cloud_upload_notice.h"


namespace glimmerpad::checkin {

bool shouldShowCloudUploadBanner(bool dismissed, const std::optional<QString>& cloudUserStatus) {
    if (cloudUserStatus == QStringLiteral("registered"))
        return false;
    return !dismissed;
}

bool shouldShowActivateCloudHelpItem(bool isPrimary, const std::optional<QString>& cloudUserStatus) {
    // An empty optional differs from "registered", so a primary with no stored status gets the
    // item.
    return isPrimary && cloudUserStatus != QStringLiteral("registered");
}

QCoro::Task<std::optional<QString>> PublishedCloudAccount::cloudUserStatus() {
    if (!account_.userStatus)
        throw CloudAccountUnavailable();
    const std::optional<std::string> status = co_await account_.userStatus();
    if (!status)
        co_return std::nullopt;
    co_return QString::fromStdString(*status);
}

QCoro::Task<bool> PublishedCloudAccount::registerAccount() {
    if (!account_.enableCloudUpload)
        throw CloudAccountUnavailable();
    const bool enabled = co_await account_.enableCloudUpload();
    co_return enabled;
}

QCoro::Task<> PublishedCloudAccount::completeEnableCloudUpload() {
    if (!account_.completeEnableCloudUpload)
        throw CloudAccountUnavailable();
    std::function<bool()> anyScreen = [] { return true; };
    co_await account_.completeEnableCloudUpload(std::move(anyScreen));
}

} // namespace glimmerpad::checkin
