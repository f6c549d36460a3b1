/*
 * Resets an owner's PIN in steps: requestCode starts the e-mail check, verifyCode trades the code
 * for an access token, owners lists whose PIN can be chosen, and resetPin sends token, PIN and
 * staff id to the primary. The first two go through the accounts client, the last two through the
 * primary's client. Only resetPin turns an ApiError into a result; the other methods let
 * exceptions through to the awaiter.
 */
#include "features/staff/data/owner_pin_reset_service.h"

#include "core/cloud/accounts_client.h"
#include "core/network/client/api_client.h"
#include "core/observability/obs_event.h"

namespace glimmerpad::staff {

using nlohmann::ordered_json;

OwnerPinResetService::OwnerPinResetService(std::shared_ptr<network::AccountsClient> accounts,
                                           std::function<QCoro::Task<std::string>()> endpoint,
                                           std::shared_ptr<network::ApiClient> primary, ObsReporter report)
    : accounts_(std::move(accounts)), endpoint_(std::move(endpoint)), primary_(std::move(primary)),
      report_(std::move(report)) {}

// The address is trimmed here and in verifyCode alike, so blanks around the typed text can't make
// the two calls name different accounts.
QCoro::Task<> OwnerPinResetService::requestCode(QString email) {
    const std::string base = co_await endpoint_();
    co_await accounts_->login(email.trimmed().toStdString(), base);
}

QCoro::Task<std::optional<QString>> OwnerPinResetService::verifyCode(QString email, QString code) {
    const std::string base = co_await endpoint_();
    const auto token = co_await accounts_->verifyOtp(email.trimmed().toStdString(), code.toStdString(), base);
    // A refused code is an ordinary answer, not an exception, so the caller has to test for none
    // separately from catching errors.
    if (!token)
        co_return std::nullopt;
    co_return QString::fromStdString(token->access);
}

QCoro::Task<std::vector<StaffDto>> OwnerPinResetService::owners() {
    std::vector<StaffDto> out;
    for (auto& s : co_await fetchActiveStaff(primary_))
        if (s.isOwnerRole)
            out.push_back(std::move(s));
    co_return out;
}

namespace {

// Made outside the coroutine: GCC 12 refuses braced lists of literals in a coroutine frame.
ordered_json ownerResetBody(std::int64_t staffId, const QString& pin, const QString& token) {
    return ordered_json{{"staffId", staffId}, {"pin", pin.toStdString()}, {"token", token.toStdString()}};
}

// Must be given the exception by a caller still inside its catch block. The context holds the
// status, null when there was no reply, and the staff id, but leaves out the PIN and the token.
void ownerResetReport(const ObsReporter& report, const network::ApiError& e, std::optional<int> status,
                      std::int64_t staffId, std::exception_ptr error) {
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = std::string("owner pin reset: set PIN failed (") + network::apiErrorKindName(e.kind) + ")";
    draft.context = ordered_json{{"reason", "owner_pin_reset_failed"},
                                 {"screen", "pin_login"},
                                 {"status", status ? ordered_json(*status) : ordered_json(nullptr)},
                                 {"staffId", staffId}};
    draft.error = std::move(error);
    report(std::move(draft));
}

} // namespace

OwnerPinResetOutcome ownerPinResetOutcomeOfStatus(std::optional<int> status) {
    // The missing status is tested first because the switch dereferences it. A 503 counts as
    // offline just like no reply; 404 gives notAllowed, 409 pinInUse, and 500 falls to failed.
    if (!status || *status == 503)
        return OwnerPinResetOutcome::offline;
    switch (*status) {
    case 401:
    case 403:
    case 404:
        return OwnerPinResetOutcome::notAllowed;
    case 409:
        return OwnerPinResetOutcome::pinInUse;
    default:
        return OwnerPinResetOutcome::failed;
    }
}

QCoro::Task<OwnerPinResetOutcome> OwnerPinResetService::resetPin(QString token, QString pin, std::int64_t staffId) {
    // The body carries a PIN and a cloud grant: the client never keeps this path for a replay.
    std::optional<int> status;
    try {
        co_await primary_->post("/api/staff/owner-pin-reset", ownerResetBody(staffId, pin, token));
        co_return OwnerPinResetOutcome::done;
    } catch (const network::ApiError& e) {
        // Without a reply the status stays empty, which maps to offline at the end.
        if (e.reply)
            status = e.reply->status;
        // The reporter is optional, and calling an empty std::function would throw out of this
        // handler.
        if (report_)
            ownerResetReport(report_, e, status, staffId, std::current_exception());
    }
    co_return ownerPinResetOutcomeOfStatus(status);
}

} // namespace glimmerpad::staff
