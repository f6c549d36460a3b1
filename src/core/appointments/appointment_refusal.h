#pragma once

// The refusal vocabulary of the appointment routes: one value every appointment operation raises,
// and the one way it becomes a reply. The error body is {"error": code}, then "message" (the user
// text of the code, where it has one), then any extra members.

#include "core/network/http/http_types.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>

namespace glimmerpad::network {

// Thrown inside appointment operations and transactions; rolls the transaction back. Status 400 or
// 409; `conflicts` are the staff conflict entries of the occupancy rules, when the refusal has them.
class AppointmentRefusal : public std::runtime_error {
public:
    AppointmentRefusal(int status, std::string code, std::optional<nlohmann::ordered_json> conflicts = std::nullopt)
        : std::runtime_error(code), status_(status), code_(std::move(code)), conflicts_(std::move(conflicts)) {}
    int status() const { return status_; }
    const std::string& code() const { return code_; }
    const std::optional<nlohmann::ordered_json>& conflicts() const { return conflicts_; }

private:
    int status_;
    std::string code_;
    std::optional<nlohmann::ordered_json> conflicts_;
};

// The user text of a code; none for codes without one.
std::optional<std::string> appointmentErrorMessage(const std::string& code);

// {"error": code, "message"?, ...extra}; an extra member with the same key replaces the earlier one.
nlohmann::ordered_json appointmentErrorBody(const std::string& code,
                                            const nlohmann::ordered_json& extra = nlohmann::ordered_json::object());

// The refusal's status with its code's error body and "conflicts" when it has them.
HttpResponse refusalResponse(const AppointmentRefusal& refusal);
// 400 with the code's error body.
HttpResponse appointmentBadRequest(const std::string& code);
// The "error" text of a reply body, or "internal_error" when the body has none.
std::string codeOfRefusal(const HttpResponse& reply);

} // namespace glimmerpad::network
