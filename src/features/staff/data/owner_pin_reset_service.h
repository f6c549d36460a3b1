#pragma once

#include "features/staff/data/staff_dto.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {
class AccountsClient;
class ApiClient;
} // namespace glimmerpad::network
namespace glimmerpad::obs {
struct ObsEventDraft;
}

namespace glimmerpad::staff {

// Proof that the owner controls the store's cloud account, and whose PIN is to be reset.
struct OwnerPinResetVerified {
    QString token;
    std::int64_t staffId = 0;
};

enum class OwnerPinResetOutcome { done, pinInUse, notAllowed, offline, failed };

// What the reset dialog asks of the cloud and the primary.
class OwnerPinResetPort {
public:
    virtual ~OwnerPinResetPort() = default;
    // Has the cloud e-mail a one-time code. 4xx: network::AccountsException; 5xx or no answer: ApiError.
    virtual QCoro::Task<> requestCode(QString email) = 0;
    // The access token, or none for a wrong or expired code.
    virtual QCoro::Task<std::optional<QString>> verifyCode(QString email, QString code) = 0;
    // The active owner-role staff, in the primary's order.
    virtual QCoro::Task<std::vector<StaffDto>> owners() = 0;
};

using ObsReporter = std::function<void(obs::ObsEventDraft)>;

class OwnerPinResetService : public OwnerPinResetPort {
public:
    // `endpoint` is read at every call, so a changed cloud address is used by the next one.
    OwnerPinResetService(std::shared_ptr<network::AccountsClient> accounts,
                         std::function<QCoro::Task<std::string>()> endpoint,
                         std::shared_ptr<network::ApiClient> primary, ObsReporter report = {});

    QCoro::Task<> requestCode(QString email) override;
    QCoro::Task<std::optional<QString>> verifyCode(QString email, QString code) override;
    QCoro::Task<std::vector<StaffDto>> owners() override;

    // Sets the owner's new PIN on the primary. HTTP failures become an outcome; anything else is
    // passed on.
    QCoro::Task<OwnerPinResetOutcome> resetPin(QString token, QString pin, std::int64_t staffId);

private:
    std::shared_ptr<network::AccountsClient> accounts_;
    std::function<QCoro::Task<std::string>()> endpoint_;
    std::shared_ptr<network::ApiClient> primary_;
    ObsReporter report_;
};

// The outcome a failed reset's HTTP status stands for (none: no reply at all).
OwnerPinResetOutcome ownerPinResetOutcomeOfStatus(std::optional<int> status);

} // namespace glimmerpad::staff
