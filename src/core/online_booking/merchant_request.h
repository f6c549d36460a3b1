#pragma once

// A request the cloud relays for the store: an operation on the appointment book asked for in the
// back office by the store's staff, or on the booking page by a customer. Parsing never throws: an
// item is a valid request, an invalid one (with the id it is answered under), or nothing at all.

#include "core/appointments/appointment_book.h"

#include <QDateTime>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>

namespace glimmerpad::online_booking {

using network::MerchantAck;

struct InvalidMerchantRequest {
    std::string requestId;
    std::optional<std::string> kind; // the item's "kind" when it is text, possibly empty
    std::string reason;
};

struct MerchantRequest;
// A valid request, an invalid one, or nothing (not an object, or no usable "requestId").
using MerchantRequestParse = std::variant<std::monostate, MerchantRequest, InvalidMerchantRequest>;

struct MerchantRequest {
    std::string requestId;
    std::string kind;
    std::optional<std::int64_t> appointmentId; // none for "create"
    nlohmann::json params = nlohmann::json::object();
    nlohmann::json preconditions = nlohmann::json::object();
    QDateTime expiresAt; // UTC

    // Made by the customer on the booking page ("origin" "customer"), not by the store's staff.
    bool fromCustomer() const;
    // The store checks the back office overrides ("acknowledge"); unknown texts are ignored.
    std::set<MerchantAck> acknowledged() const;

    static MerchantRequestParse parse(const nlohmann::json& item);
};

// The strict RFC 3339 date-time: "2024-05-01T10:00:00(.fraction)(Z|±hh:mm)", every field in its
// range; with `utcOnly` only Z or +00:00. The instant in UTC, or none.
std::optional<QDateTime> readRfc3339(const nlohmann::json& value, bool utcOnly = false);

// The answer to one request. The result codes are the cloud's contract and travel unchanged.
struct MerchantRequestResult {
    std::string status; // "applied", "rejected", "expired" or "deferred"
    std::optional<std::string> resultCode;
    std::optional<std::int64_t> appointmentId;

    static MerchantRequestResult applied(std::optional<std::int64_t> appointmentId) {
        return {"applied", std::nullopt, appointmentId};
    }
    static MerchantRequestResult rejected(std::string code) { return {"rejected", std::move(code), std::nullopt}; }
    static MerchantRequestResult deferred() { return {"deferred", std::nullopt, std::nullopt}; }
    static MerchantRequestResult expired() { return {"expired", std::nullopt, std::nullopt}; }
    bool operator==(const MerchantRequestResult&) const = default;
};

// The refusal codes the cloud knows; the appointment book's own codes map onto them, anything else
// is "internal_error". None stays none.
std::optional<std::string> contractCode(const std::optional<std::string>& code);

} // namespace glimmerpad::online_booking
