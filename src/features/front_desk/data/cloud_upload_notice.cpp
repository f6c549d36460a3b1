#include "features/front_desk/data/cloud_upload_notice.h"

#include "core/network/client/api_client.h"

namespace glimmerpad::checkin {

namespace {
constexpr const char* kDismissedKey = "cloud_upload_banner_dismissed";
}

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

QCoro::Task<bool> ApiCloudUploadDismissal::dismissed() {
    const auto reply = co_await client_()->get("/api/settings");
    const auto body = nlohmann::ordered_json::parse(reply.body, nullptr, false);
    if (!body.is_object())
        throw std::runtime_error("the app settings are not an object");
    const auto found = body.find(kDismissedKey);
    co_return found != body.end() && found->is_string() && found->get<std::string>() == "true";
}

QCoro::Task<> ApiCloudUploadDismissal::setDismissed() {
    std::string path = "/api/settings/";
    path += kDismissedKey;
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["value"] = "true";
    auto client = client_();
    co_await client->send(network::ApiClient::make("PUT", std::move(path), std::move(body)));
}

} // namespace glimmerpad::checkin
