#include "core/observability/obs_cloud_settings.h"

namespace glimmerpad::obs {

namespace {

QCoro::Task<std::optional<std::string>> readPresent(const SettingSource& source) {
    if (!source)
        co_return std::nullopt;
    std::optional<std::string> value = co_await source();
    if (value && value->empty())
        co_return std::nullopt;
    co_return value;
}

} // namespace

SettingSource immediateSetting(TextSource read) {
    return [read = std::move(read)]() -> QCoro::Task<std::optional<std::string>> {
        return [](std::optional<std::string> value) -> QCoro::Task<std::optional<std::string>> {
            co_return value;
        }(read ? read() : std::nullopt);
    };
}

QCoro::Task<std::optional<ObsCloudTarget>> readCloudTarget(const ObsCloudSettings& settings) {
    std::optional<std::string> endpoint = co_await readPresent(settings.endpoint);
    if (!endpoint)
        co_return std::nullopt;
    std::optional<std::string> storeId = co_await readPresent(settings.storeId);
    if (!storeId)
        co_return std::nullopt;
    std::optional<std::string> token = co_await readPresent(settings.deviceToken);
    if (!token)
        co_return std::nullopt;
    co_return ObsCloudTarget{std::move(*endpoint), std::move(*storeId), std::move(*token)};
}

} // namespace glimmerpad::obs
