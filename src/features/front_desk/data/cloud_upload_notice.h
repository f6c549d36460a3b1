#pragma once

// The notice that asks the owner of a primary to activate the store's cloud account. What it
// needs is the cloud user status and the account registration: they stand behind CloudAccountPort,
// whose program implementation is the account the settings feature publishes. Its dismissal is an
// app setting of the primary, kept by the settings feature.

#include "features/cart/data/check_in_repository.h"
#include "shared/boot/cloud_account.h"
#include "shared/boot/cloud_upload_banner_flag.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

namespace glimmerpad::checkin {

// False for a registered account, true otherwise (a status never stored counts as not
// registered) unless the notice was dismissed.
bool shouldShowCloudUploadBanner(bool dismissed, const std::optional<QString>& cloudUserStatus);
// The help centre's activation item: on the primary while the account is not registered.
bool shouldShowActivateCloudHelpItem(bool isPrimary, const std::optional<QString>& cloudUserStatus);

struct CloudAccountUnavailable : std::runtime_error {
    CloudAccountUnavailable() : std::runtime_error("the cloud account is not served on this device") {}
};

class CloudAccountPort {
public:
    virtual ~CloudAccountPort() = default;
    // The stored cloud user status ("anonymous", "registered", ...); none when never stored.
    virtual QCoro::Task<std::optional<QString>> cloudUserStatus() = 0;
    // The account registration flow as a full page; true when an account was registered.
    virtual QCoro::Task<bool> registerAccount() = 0;
    // After a registration: reads the status again and offers the first backup.
    virtual QCoro::Task<> completeEnableCloudUpload() = 0;
};

// The account as the settings feature publishes it; a call it gives no way for throws
// CloudAccountUnavailable.
class PublishedCloudAccount final : public CloudAccountPort {
public:
    explicit PublishedCloudAccount(boot::CloudAccount account) : account_(std::move(account)) {}
    QCoro::Task<std::optional<QString>> cloudUserStatus() override;
    QCoro::Task<bool> registerAccount() override;
    // The first backup's toasts show whatever screen is up: the notice outlives its screens.
    QCoro::Task<> completeEnableCloudUpload() override;

private:
    boot::CloudAccount account_;
};

// The app setting cloud_upload_banner_dismissed.
class CloudUploadDismissal {
public:
    virtual ~CloudUploadDismissal() = default;
    virtual QCoro::Task<bool> dismissed() = 0;
    virtual QCoro::Task<> setDismissed() = 0;
};

// The flag as the settings feature keeps it on the primary.
class StoredCloudUploadDismissal final : public CloudUploadDismissal {
public:
    explicit StoredCloudUploadDismissal(boot::CloudUploadBannerFlag flag) : flag_(std::move(flag)) {}
    QCoro::Task<bool> dismissed() override { return flag_.dismissed(); }
    QCoro::Task<> setDismissed() override { return flag_.setDismissed(); }

private:
    boot::CloudUploadBannerFlag flag_;
};

} // namespace glimmerpad::checkin
