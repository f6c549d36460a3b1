#include "core/terminal/pending_record_prefs.h"

#include "core/observability/obs_logger.h"

#include <QDebug>

#include <cxxabi.h>

#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <typeinfo>

namespace glimmerpad::terminal::pending_record_detail {

namespace {

std::string failureTypeName(const std::exception_ptr& failure) {
    const std::type_info* type = nullptr;
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        type = &typeid(e);
    } catch (...) {
        return "unknown";
    }
    int status = 0;
    char* readable = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : type->name();
    std::free(readable);
    return name;
}

} // namespace

std::optional<std::int64_t> idAfterPrefix(const std::string& key, const std::string& prefix) {
    if (!key.starts_with(prefix) || key.size() == prefix.size())
        return std::nullopt;
    const char* first = key.data() + prefix.size();
    const char* last = key.data() + key.size();
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(first, last, id);
    if (error != std::errc() || end != last)
        return std::nullopt;
    return id;
}

nlohmann::ordered_json objectOf(const std::string& text) {
    nlohmann::ordered_json value = nlohmann::ordered_json::parse(text);
    if (!value.is_object())
        throw std::invalid_argument("pending record is not an object");
    return value;
}

void unreadable(const PendingRecordNames& names, std::int64_t id, const std::exception_ptr& failure, bool report,
                const std::shared_ptr<obs::ObsLogger>& logger) {
    const std::string kind = failureTypeName(failure);
    qDebug().noquote() << "[PendingRecordPrefs]" << QString::fromStdString(names.prefix) << "unreadable record:"
                       << QString::fromStdString(kind);
    if (!report || !logger)
        return;
    try {
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = obs::ObsSeverity::error;
        draft.message = names.label + " record unreadable (" + kind + ")";
        nlohmann::ordered_json context = nlohmann::ordered_json::object();
        context["reason"] = names.reason;
        context[names.idKey] = id;
        context["kind"] = kind;
        draft.context = std::move(context);
        logger->reportError(std::move(draft));
    } catch (...) {
    }
}

} // namespace glimmerpad::terminal::pending_record_detail
