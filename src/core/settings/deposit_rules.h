#pragma once

// How the routes answer the deposit rules (core/booking/deposit_config_rules.h): a refusal is
// 400 {"error": code, "field": member}. Also the records of online deposit refunds and the count
// of deposit status changes.

#include "core/booking/deposit_config_rules.h"
#include "core/network/http/http_types.h"
#include "core/network/http/server_errors.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace glimmerpad::db {
class AppDatabase;
}

namespace glimmerpad::network {

// The one set of deposit rules, under the names the routes use.
using booking::checkDepositFlagTypes;
using booking::checkStoreDepositTypes;
using booking::countSelectedDepositServices;
using booking::countSelectedDepositStaff;
using booking::DepositConfigError;
using booking::DepositConfigException;
using booking::DepositConfigInput;
using booking::ensureScopeKeepsSelection;
using booking::isWholeNumber;
using booking::kDepositValueMax;
using booking::peakWindowsValid;
using booking::truncatedInteger;
using booking::validateDepositAmount;
using booking::validateDepositConfig;

// 400 {"error", "field"}.
HttpResponse depositConfigErrorResponse(const DepositConfigException& e);

// Whether any online-deposit refund intent ("deposit_tab_refund:") or ticket deposit refund proof
// ("deposit_ticket_refund:") is recorded.
bool depositRefundIntentsExist(db::AppDatabase& db);
bool depositRefundProofsExist(db::AppDatabase& db);

// The process-wide count of online deposit status changes: "<epoch>:<revision>", the epoch made once
// per process, so a device polling the bell inbox sees when deposit states changed.
class DepositStatusRevision {
public:
    static std::string key();
    // A deposit status changed: the listeners are told on the thread that bumps.
    static void bump();
    // A process-local listener of every bump, until removed; its id.
    static std::uint64_t addListener(std::function<void()> listener);
    static void removeListener(std::uint64_t id);
};

// guarded(), with the deposit rules' refusals answered by their own codes.
template <class F> HttpResponse depositGuarded(HttpRequest& request, F&& body) {
    return guarded(request, [&] {
        try {
            return body();
        } catch (const DepositConfigException& e) {
            return depositConfigErrorResponse(e);
        }
    });
}

} // namespace glimmerpad::network
