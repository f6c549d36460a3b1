#pragma once

#include "core/network/client/api_client.h"
#include "core/observability/obs_event.h"

#include <QRegularExpression>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace glimmerpad::obs {

class ObsLogger;

// Which peer a client talks to; written into each "api" breadcrumb as "dst".
enum class ObsTarget { cloud, lan };
const char* obsTargetName(ObsTarget target);

struct ObsInterceptorOptions {
    ObsTarget target = ObsTarget::lan;
    bool captureErrors = true;   // 5xx answers become events
    ObsClock clock = systemNowMs;
};

// Turns a client's traffic into diagnostics: one "api" breadcrumb per request worth remembering and
// one event per server failure nobody reported yet. Never changes, delays or blocks a request, an
// answer or an error. A quiet path beginning with "^" is a regular expression, any other a substring;
// routine answers on quiet paths (or to requests flagged "obsQuiet") leave no breadcrumb.
class ObsInterceptor : public network::Interceptor {
public:
    ObsInterceptor(std::shared_ptr<ObsLogger> logger, std::set<std::string> quietPaths, ObsInterceptorOptions options = {});
    ~ObsInterceptor() override;

    QCoro::Task<> onRequest(network::ApiRequest& request) override;
    QCoro::Task<> onResponse(const network::ApiRequest& request, network::ApiReply& reply) override;
    QCoro::Task<std::optional<network::ApiReply>> onError(network::ApiError& error) override;

private:
    void observe(const network::ApiRequest& request, std::optional<int> status, const network::ApiReply* reply,
                 std::optional<network::ApiErrorKind> failure) noexcept;
    bool isQuietPath(const std::string& path);
    std::optional<std::int64_t> takeStart(std::uint64_t serial);

    std::shared_ptr<ObsLogger> logger_;
    std::set<std::string> quietPaths_;
    ObsInterceptorOptions options_;
    // Start instants by request serial: the request's own option flags hold booleans only.
    std::unordered_map<std::uint64_t, std::int64_t> starts_;
    std::unique_ptr<DedupWindow> eventDedup_;
    std::unique_ptr<DedupWindow> crumbDedup_;
    std::optional<std::vector<std::pair<std::string, std::optional<QRegularExpression>>>> quietMatchers_;
};

} // namespace glimmerpad::obs
