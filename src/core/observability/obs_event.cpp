#include "core/observability/obs_event.h"

#include "core/observability/error_summary.h"

#include <QDateTime>
#include <QUuid>

namespace glimmerpad::obs {

const char* severityText(ObsSeverity severity) {
    switch (severity) {
    case ObsSeverity::fatal: return "fatal";
    case ObsSeverity::error: return "error";
    case ObsSeverity::warning: return "warning";
    }
    return "error";
}

const char* logLevelText(ObsLogLevel level) {
    return level == ObsLogLevel::verbose ? "verbose" : "normal";
}

std::int64_t systemNowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

DedupWindow::DedupWindow(std::chrono::milliseconds window, ObsClock clock)
    : windowMs_(window.count()), clock_(clock ? std::move(clock) : ObsClock(systemNowMs)) {}

bool DedupWindow::allow(const std::string& key) {
    const std::int64_t now = clock_();
    std::lock_guard lock(mutex_);
    auto it = lastAllowed_.find(key);
    if (it != lastAllowed_.end() && now - it->second < windowMs_) {
        ++suppressed_[key];
        return false;
    }
    if (it == lastAllowed_.end() && lastAllowed_.size() >= kKeyLimit)
        evict(now);
    lastAllowed_[key] = now;
    return true;
}

int DedupWindow::takeSuppressed(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = suppressed_.find(key);
    if (it == suppressed_.end())
        return 0;
    const int n = it->second;
    suppressed_.erase(it);
    return n;
}

std::size_t DedupWindow::size() const {
    std::lock_guard lock(mutex_);
    return lastAllowed_.size();
}

void DedupWindow::evict(std::int64_t now) {
    std::erase_if(lastAllowed_, [&](const auto& entry) { return now - entry.second >= windowMs_; });
    if (lastAllowed_.size() >= kKeyLimit)
        lastAllowed_.clear();
    std::erase_if(suppressed_, [&](const auto& entry) { return !lastAllowed_.contains(entry.first); });
}

std::string newUuid() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower().toStdString();
}

namespace {
bool tapLike(const std::string& kind) {
    return kind == "tap" || kind == "select" || kind == "toggle";
}
std::string kindOf(const nlohmann::ordered_json& crumb) {
    auto it = crumb.find("kind");
    return it != crumb.end() && it->is_string() ? it->get<std::string>() : std::string();
}
} // namespace

std::vector<nlohmann::ordered_json> dedupTapsForEvent(const std::vector<nlohmann::ordered_json>& breadcrumbs) {
    std::vector<const nlohmann::ordered_json*> kept;
    const nlohmann::ordered_json* anchor = nullptr;
    for (auto it = breadcrumbs.rbegin(); it != breadcrumbs.rend(); ++it) {
        const auto& crumb = *it;
        const std::string kind = kindOf(crumb);
        if (tapLike(kind)) {
            if (anchor && kindOf(*anchor) == "user_action" && crumb.is_object() && anchor->contains("t")
                && crumb.contains("t") && (*anchor)["t"].is_number_integer() && crumb["t"].is_number_integer()
                && (*anchor)["t"].get<std::int64_t>() - crumb["t"].get<std::int64_t>() <= 3000)
                continue;
            kept.push_back(&crumb);
        } else if (kind == "input") {
            kept.push_back(&crumb);
        } else {
            kept.push_back(&crumb);
            anchor = &crumb;
        }
    }
    std::vector<nlohmann::ordered_json> out;
    out.reserve(kept.size());
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        out.push_back(**it);
    return out;
}

std::string failureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

ObsEventDraft failureEvent(std::string message, std::exception_ptr error, nlohmann::ordered_json context,
                           ObsSeverity severity) {
    ObsEventDraft draft;
    draft.type = "error";
    draft.severity = severity;
    draft.message = std::move(message);
    draft.context = context.is_object() ? std::move(context) : nlohmann::ordered_json::object();
    if (!draft.context.contains("kind"))
        draft.context["kind"] = errorTypeName(error);
    draft.error = std::move(error);
    return draft;
}

} // namespace glimmerpad::obs
