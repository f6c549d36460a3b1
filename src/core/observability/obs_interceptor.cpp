#include "core/observability/obs_interceptor.h"

#include "core/observability/api_path.h"
#include "core/observability/obs_logger.h"
#include "core/utils/redaction.h"

#include <chrono>

namespace glimmerpad::obs {

using network::ApiError;
using network::ApiErrorKind;
using network::ApiReply;
using network::ApiRequest;
using nlohmann::ordered_json;

const char* obsTargetName(ObsTarget target) { return target == ObsTarget::cloud ? "cloud" : "lan"; }

namespace {

constexpr std::size_t kStartsKept = 1024;
constexpr std::int64_t kStartStaleMs = 10 * 60 * 1000;

// The path of a full address (or of a path) without its query.
std::string addressPath(const std::string& address) {
    std::string path = address;
    if (auto scheme = path.find("://"); scheme != std::string::npos) {
        auto slash = path.find('/', scheme + 3);
        path = slash == std::string::npos ? "/" : path.substr(slash);
    }
    if (auto query = path.find_first_of("?#"); query != std::string::npos)
        path.resize(query);
    return path;
}

// The reply's "error" member when the body is a JSON object holding a non-empty text there.
std::optional<std::string> serverErrorCode(const ApiReply* reply) {
    if (!reply)
        return std::nullopt;
    const ordered_json body = ordered_json::parse(reply->body, nullptr, false);
    if (!body.is_object())
        return std::nullopt;
    auto it = body.find("error");
    if (it == body.end() || !it->is_string() || it->get<std::string>().empty())
        return std::nullopt;
    return truncate(it->get<std::string>(), 120);
}

} // namespace

ObsInterceptor::ObsInterceptor(std::shared_ptr<ObsLogger> logger, std::set<std::string> quietPaths,
                               ObsInterceptorOptions options)
    : logger_(std::move(logger)), quietPaths_(std::move(quietPaths)), options_(std::move(options)) {
    if (!options_.clock)
        options_.clock = systemNowMs;
}

ObsInterceptor::~ObsInterceptor() = default;

QCoro::Task<> ObsInterceptor::onRequest(ApiRequest& request) {
    try {
        const std::int64_t now = options_.clock();
        if (starts_.size() >= kStartsKept)
            std::erase_if(starts_, [&](const auto& entry) { return now - entry.second > kStartStaleMs; });
        starts_[request.serial] = now;
    } catch (...) {
    }
    co_return;
}

QCoro::Task<> ObsInterceptor::onResponse(const ApiRequest& request, ApiReply& reply) {
    observe(request, reply.status, &reply, std::nullopt);
    co_return;
}

QCoro::Task<std::optional<ApiReply>> ObsInterceptor::onError(ApiError& error) {
    std::optional<int> status;
    if (error.reply && error.reply->status > 0)
        status = error.reply->status;
    observe(error.request, status, error.reply ? &*error.reply : nullptr, error.kind);
    co_return std::nullopt;
}

std::optional<std::int64_t> ObsInterceptor::takeStart(std::uint64_t serial) {
    auto it = starts_.find(serial);
    if (it == starts_.end())
        return std::nullopt;
    const std::int64_t start = it->second;
    starts_.erase(it);
    return start;
}

bool ObsInterceptor::isQuietPath(const std::string& path) {
    if (!quietMatchers_) {
        quietMatchers_.emplace();
        for (const auto& quiet : quietPaths_) {
            if (!quiet.empty() && quiet.front() == '^')
                quietMatchers_->emplace_back(quiet, QRegularExpression(QString::fromStdString(quiet)));
            else
                quietMatchers_->emplace_back(quiet, std::nullopt);
        }
    }
    const QString qpath = QString::fromStdString(path);
    for (const auto& [text, re] : *quietMatchers_) {
        if (re ? re->match(qpath).hasMatch() : path.find(text) != std::string::npos)
            return true;
    }
    return false;
}

void ObsInterceptor::observe(const ApiRequest& request, std::optional<int> status, const ApiReply* reply,
                             std::optional<ApiErrorKind> failure) noexcept {
    try {
        const std::optional<std::int64_t> start = takeStart(request.serial);
        if (!logger_)
            return;
        const std::string path = options_.target == ObsTarget::cloud ? addressPath(request.path) : request.path;
        const std::string shown = maskSensitivePath(path);
        const bool verbose = logger_->level() == ObsLogLevel::verbose;
        const bool routine = !verbose && !failure && status && *status < 400;
        const bool quiet = routine && (request.flag("obsQuiet") || isQuietPath(path));
        bool repeat = false;
        if (routine && !quiet) {
            if (!crumbDedup_)
                crumbDedup_ = std::make_unique<DedupWindow>(std::chrono::seconds(5), options_.clock);
            repeat = !crumbDedup_->allow(request.method + " " + normalizeApiPath(path) + " " + std::to_string(*status));
        }

        const bool timed = start.has_value();
        const std::int64_t ms = timed ? options_.clock() - *start : 0;
        const std::optional<std::string> err = serverErrorCode(reply);
        const std::string failureName = failure ? network::apiErrorKindName(*failure) : "unknown";

        if (!quiet && !repeat) {
            ordered_json data = ordered_json::object();
            data["m"] = request.method;
            data["p"] = shown;
            data["dst"] = obsTargetName(options_.target);
            if (status)
                data["status"] = *status;
            else if (failure)
                data["status"] = failureName;
            else
                data["status"] = nullptr;
            data["ms"] = timed ? ordered_json(ms) : ordered_json(nullptr);
            if (err)
                data["err"] = *err;
            if (options_.target == ObsTarget::lan && verbose && request.body && !request.body->is_null())
                data["body"] = redactBodyForLog(*request.body).dump();

            const std::string timePart = timed ? " (" + std::to_string(ms) + "ms)" : "";
            const std::string codePart = err ? ": " + *err : "";
            std::string text = request.method + " " + shown + " \u2192 ";
            if (!status)
                text += "no response (" + failureName + ")" + timePart;
            else if (*status < 400)
                text += std::to_string(*status) + timePart;
            else if (*status < 500)
                text += std::to_string(*status) + " rejected" + codePart + timePart;
            else
                text += std::to_string(*status) + " failed" + codePart + timePart;
            logger_->breadcrumb("api", data, text);
        }

        if (!options_.captureErrors || !status || *status < 500)
            return;
        if (reply && reply->headers.value("x-obs-reported") == "1")
            return;
        if (!eventDedup_)
            eventDedup_ = std::make_unique<DedupWindow>(std::chrono::seconds(600), options_.clock);
        if (!eventDedup_->allow(normalizeApiPath(path)))
            return;
        ObsEventDraft draft;
        draft.severity = ObsSeverity::error;
        const std::string endpoint = request.method + " " + shown;
        if (options_.target == ObsTarget::cloud) {
            draft.type = "api_failure";
            draft.message = "cloud API " + endpoint + " -> " + std::to_string(*status);
            draft.context = {{"endpoint", endpoint}, {"status", *status}};
        } else {
            draft.type = "error";
            draft.message = "internal API " + endpoint + " -> " + std::to_string(*status);
            draft.context = {{"method", request.method}, {"path", shown}, {"status", *status}};
        }
        logger_->reportError(std::move(draft));
    } catch (...) {
        // Diagnostics never disturb the request they watch.
    }
}

} // namespace glimmerpad::obs
