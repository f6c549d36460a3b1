#include "core/settings/deposit_rules.h"

#include <map>
#include <mutex>
#include <vector>

#include "core/database/app_database.h"
#include "core/database/tables/store_settings_table.h"
#include "core/network/http/json_body.h"

#include <QUuid>

#include <atomic>
#include <cmath>
#include <limits>

namespace glimmerpad::network {

namespace {

bool inDepositRange(std::int64_t v) {
    return v >= 1 && v <= kDepositValueMax;
}

bool isModeName(const std::string& mode) {
    return mode == "percent" || mode == "fixed";
}

bool isScopeName(const std::string& scope) {
    return scope == "all" || scope == "selected";
}

bool isBlankText(const std::string& text) {
    return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

using Test = bool (*)(const nlohmann::json&);

bool isBool(const nlohmann::json& v) {
    return v.is_boolean();
}
bool isNullOrText(const nlohmann::json& v) {
    return v.is_null() || v.is_string();
}
bool isNullOrWhole(const nlohmann::json& v) {
    return v.is_null() || isWholeNumber(v);
}
bool isText(const nlohmann::json& v) {
    return v.is_string();
}

struct TypeCheck {
    const char* code;
    const char* key;
    Test test;
};

void runChecks(const nlohmann::json& body, std::initializer_list<TypeCheck> checks) {
    if (!body.is_object())
        return;
    for (const auto& c : checks) {
        auto it = body.find(c.key);
        if (it != body.end() && !c.test(*it))
            throw DepositConfigException({c.code, c.key});
    }
}

std::int64_t countWhere(db::AppDatabase& db, const std::string& sql) {
    const auto v = db.selectValue(sql);
    return v && std::holds_alternative<std::int64_t>(*v) ? std::get<std::int64_t>(*v) : 0;
}

} // namespace

HttpResponse depositConfigErrorResponse(const DepositConfigException& e) {
    return HttpResponse::json(400, {{"error", e.error().error}, {"field", e.error().field}});
}

bool isWholeNumber(const nlohmann::json& value) {
    if (value.is_number_integer())
        return true;
    if (!value.is_number_float())
        return false;
    const double d = value.get<double>();
    return std::isfinite(d) && std::floor(d) == d;
}

std::int64_t truncatedInteger(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    const double d = std::trunc(value.get<double>());
    if (!(d > -9.2e18))
        return std::numeric_limits<std::int64_t>::min();
    if (!(d < 9.2e18))
        return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(d);
}

std::optional<DepositConfigError> validateDepositAmount(const std::optional<std::string>& mode,
                                                        const std::optional<std::int64_t>& value) {
    if (!mode && !value)
        return std::nullopt;
    if (!mode || !isModeName(*mode))
        return DepositConfigError{"deposit_mode_required", "bookingDepositMode"};
    if (!value || !inDepositRange(*value) || (*mode == "percent" && *value > 100))
        return DepositConfigError{"deposit_value_out_of_range", "bookingDepositValue"};
    return std::nullopt;
}

bool peakWindowsValid(const std::string& text) {
    if (isBlankText(text))
        return true;
    const auto parsed = parseBodyJson(text);
    if (!parsed || !parsed->is_array())
        return false;
    for (const auto& w : *parsed) {
        if (!w.is_object() || w.size() != 3)
            return false;
        auto weekday = w.find("weekday");
        auto start = w.find("startMinute");
        auto end = w.find("endMinute");
        if (weekday == w.end() || start == w.end() || end == w.end())
            return false;
        if (!weekday->is_number_integer() || !start->is_number_integer() || !end->is_number_integer())
            return false;
        const auto d = weekday->get<std::int64_t>(), s = start->get<std::int64_t>(), e = end->get<std::int64_t>();
        if (d < 1 || d > 7 || s < 0 || s > 1440 || e < 0 || e > 1440 || s >= e)
            return false;
    }
    return true;
}

std::optional<DepositConfigError> validateDepositConfig(const DepositConfigInput& in) {
    if ((in.mode && !isModeName(*in.mode)) || (in.enabled && !in.mode))
        return DepositConfigError{"deposit_mode_required", "bookingDepositMode"};
    if ((in.value && !inDepositRange(*in.value)) || (in.mode && *in.mode == "percent" && in.value && *in.value > 100) ||
        (in.enabled && !in.value))
        return DepositConfigError{"deposit_value_out_of_range", "bookingDepositValue"};
    if (in.minTotalCents && !inDepositRange(*in.minTotalCents))
        return DepositConfigError{"deposit_min_total_invalid", "bookingDepositMinTotalCents"};
    if (in.peakWindows && !peakWindowsValid(*in.peakWindows))
        return DepositConfigError{"deposit_peak_window_invalid", "bookingDepositPeakWindows"};
    if (!isScopeName(in.servicesScope))
        return DepositConfigError{"deposit_scope_invalid", "bookingDepositServicesScope"};
    if (!isScopeName(in.staffScope))
        return DepositConfigError{"deposit_scope_invalid", "bookingDepositStaffScope"};
    if (in.enabled && in.servicesScope == "selected" && in.selectedServiceCount == 0)
        return DepositConfigError{"deposit_scope_selected_empty", "bookingDepositServicesScope"};
    if (in.enabled && in.staffScope == "selected" && in.selectedStaffCount == 0)
        return DepositConfigError{"deposit_scope_selected_empty", "bookingDepositStaffScope"};
    return std::nullopt;
}

void checkDepositFlagTypes(const nlohmann::json& body, bool amount) {
    if (amount)
        runChecks(body, {{"deposit_type_invalid", "bookingDepositRequired", isBool},
                         {"deposit_mode_required", "bookingDepositMode", isNullOrText},
                         {"deposit_value_out_of_range", "bookingDepositValue", isNullOrWhole}});
    else
        runChecks(body, {{"deposit_type_invalid", "bookingDepositRequired", isBool}});
}

void checkStoreDepositTypes(const nlohmann::json& body) {
    runChecks(body, {{"deposit_type_invalid", "bookingDepositEnabled", isBool},
                     {"deposit_type_invalid", "bookingDepositNewCustomersOnly", isBool},
                     {"deposit_mode_required", "bookingDepositMode", isNullOrText},
                     {"deposit_value_out_of_range", "bookingDepositValue", isNullOrWhole},
                     {"deposit_min_total_invalid", "bookingDepositMinTotalCents", isNullOrWhole},
                     {"deposit_peak_window_invalid", "bookingDepositPeakWindows", isNullOrText},
                     {"deposit_scope_invalid", "bookingDepositServicesScope", isText},
                     {"deposit_scope_invalid", "bookingDepositStaffScope", isText}});
}

std::int64_t countSelectedDepositServices(db::AppDatabase& db) {
    return countWhere(db, "SELECT COUNT(*) FROM services WHERE booking_deposit_required = 1 AND is_active = 1");
}

std::int64_t countSelectedDepositStaff(db::AppDatabase& db) {
    return countWhere(db, "SELECT COUNT(*) FROM staff WHERE booking_deposit_required = 1 AND is_active = 1");
}

void ensureScopeKeepsSelection(db::AppDatabase& db, bool servicesShrank, bool staffShrank) {
    if (!servicesShrank && !staffShrank)
        return;
    const auto rows = db.storeSettings().select(db::Where("id = ?", {std::int64_t{1}}));
    if (rows.empty() || !rows.front().bookingDepositEnabled)
        return;
    const auto& s = rows.front();
    if (servicesShrank && s.bookingDepositServicesScope == "selected" && countSelectedDepositServices(db) == 0)
        throw DepositConfigException({"deposit_scope_selected_empty", "bookingDepositServicesScope"});
    if (staffShrank && s.bookingDepositStaffScope == "selected" && countSelectedDepositStaff(db) == 0)
        throw DepositConfigException({"deposit_scope_selected_empty", "bookingDepositStaffScope"});
}

bool depositRefundIntentsExist(db::AppDatabase& db) {
    return db.selectValue("SELECT 1 FROM app_settings WHERE key GLOB 'deposit_tab_refund:*' LIMIT 1").has_value();
}

bool depositRefundProofsExist(db::AppDatabase& db) {
    return db.selectValue("SELECT 1 FROM app_settings WHERE key GLOB 'deposit_ticket_refund:*' LIMIT 1").has_value();
}

namespace {
std::atomic<std::int64_t> gDepositRevision{0};
const std::string& depositEpoch() {
    static const std::string epoch = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    return epoch;
}
} // namespace

std::string DepositStatusRevision::key() {
    return depositEpoch() + ":" + std::to_string(gDepositRevision.load());
}

namespace {
struct DepositListeners {
    std::mutex mutex;
    std::uint64_t next = 1;
    std::map<std::uint64_t, std::function<void()>> listeners;
};
DepositListeners& depositListeners() {
    static DepositListeners listeners;
    return listeners;
}
} // namespace

void DepositStatusRevision::bump() {
    ++gDepositRevision;
    std::vector<std::function<void()>> told;
    {
        auto& l = depositListeners();
        const std::lock_guard<std::mutex> lock(l.mutex);
        for (const auto& [id, listener] : l.listeners)
            told.push_back(listener);
    }
    for (const auto& listener : told)
        listener();
}

std::uint64_t DepositStatusRevision::addListener(std::function<void()> listener) {
    auto& l = depositListeners();
    const std::lock_guard<std::mutex> lock(l.mutex);
    const std::uint64_t id = l.next++;
    l.listeners[id] = std::move(listener);
    return id;
}

void DepositStatusRevision::removeListener(std::uint64_t id) {
    auto& l = depositListeners();
    const std::lock_guard<std::mutex> lock(l.mutex);
    l.listeners.erase(id);
}

} // namespace glimmerpad::network
