#pragma once

// The refusal of every reversal route (refund, void, reopen, exchange and their previews). Thrown
// inside the route's transaction it rolls everything back; the route answers it with 409.

#include "core/network/http/http_types.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace glimmerpad::network {

class RefundConflictException : public std::runtime_error {
public:
    explicit RefundConflictException(std::string code) : std::runtime_error(code), code_(std::move(code)) {}
    const std::string& code() const noexcept { return code_; }

private:
    std::string code_;
};

// The fixed English text that goes with a refusal code, or none for the codes without one.
std::optional<std::string> refundConflictMessage(const std::string& code);

// 409 {"error": code, "ticketId" when given, "message" when the code has a fixed text}.
HttpResponse refundConflictResponse(const std::string& code, std::optional<std::int64_t> ticketId = std::nullopt);

} // namespace glimmerpad::network
