#include "features/front_desk/data/cloud_upload_notice.h"


namespace glimmerpad::checkin {

bool shouldShowCloudUploadBanner(bool dismissed, const std::optional<QString>& cloudUserStatus) {
    if (cloudUserStatus == QStringLiteral("registered"))
        return false;
    return !dismissed;
}

bool shouldShowActivateCloudHelpItem(bool isPrimary, const std::optional<QString>& cloudUserStatus) {
    return isPrimary && cloudUserStatus != QStringLiteral("registered");
}

QCoro::Task<std::optional<QString>> UnavailableCloudAccount::cloudUserStatus() {
    throw CloudAccountUnavailable();
    co_return std::nullopt;
}

QCoro::Task<bool> UnavailableCloudAccount::registerAccount() {
    throw CloudAccountUnavailable();
    co_return false;
}

QCoro::Task<> UnavailableCloudAccount::completeEnableCloudUpload() {
    throw CloudAccountUnavailable();
    co_return;
}

} // namespace glimmerpad::checkin
