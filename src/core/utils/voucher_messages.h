#pragma once

// The words of the primary's gift certificate refusals and the labels of certificate lines, in the
// three languages: one table for every place that writes certificates (the certificate screens,
// the cart, the checkout dialog and the ticket panel). Pure functions; nothing is shown here.

#include "core/utils/app_language.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace glimmerpad::utils {

// The general certificate refusal words; none for a code without words of its own (and for none),
// so that callers fall through to their next mapping. With an order number, the forms that name the
// other ticket.
std::optional<QString> voucherErrorMessage(AppLanguage language, const std::optional<std::string>& code,
                                           std::optional<std::int64_t> orderNumber = std::nullopt);

// The reply body's "orderNumber" truncated to an integer when it is a number; none otherwise.
std::optional<std::int64_t> voucherOrderNumber(const nlohmann::ordered_json& body);
std::optional<std::int64_t> voucherOrderNumber(const std::string& replyBody);

// The refusal words of a certificate refund or its preview; none for any other code.
std::optional<QString> certificateRefundRefusalMessage(AppLanguage language, const std::optional<std::string>& code,
                                                       std::optional<std::int64_t> orderNumber = std::nullopt);
// A card reversal hold refused for a certificate refund: a changed card amount has its own words,
// every other code reads as the refund's refusal.
std::optional<QString> certificateRefundHoldRefusalMessage(AppLanguage language, const std::string& code,
                                                           std::optional<std::int64_t> orderNumber);

// The name (or "Gift Certificate" without one), " #" and the code.
QString voucherLineLabel(AppLanguage language, const std::optional<QString>& code, const std::optional<QString>& name);
// How a service line was paid by stored value: the certificate's label, else the package name, else
// "Use package".
QString redeemedViaLabel(AppLanguage language, const std::optional<QString>& packageName, bool isCertificate,
                         const std::optional<QString>& voucherCode, const std::optional<QString>& voucherName);

} // namespace glimmerpad::utils
