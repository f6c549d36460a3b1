#pragma once

#include "features/cart/data/cart_model.h"

#include <exception>

namespace glimmerpad::checkin {

// A problem with a certificate staged for redemption on a cart line. Thrown by the ticket write,
// caught and shown by the panel.
struct CartRedemptionIssue : std::exception {
    std::optional<std::int64_t> itemId;
    QString serial;
    std::optional<std::string> error;
    std::optional<std::int64_t> orderNumber;
    bool duplicateInSale = false;

    CartRedemptionIssue() = default;
    CartRedemptionIssue(std::optional<std::int64_t> item, QString s, std::optional<std::string> e,
                        std::optional<std::int64_t> order = std::nullopt, bool duplicate = false)
        : itemId(item), serial(std::move(s)), error(std::move(e)), orderNumber(order), duplicateInSale(duplicate) {}
    // Never the serial: it is a bearer credential.
    const char* what() const noexcept override { return "CartRedemptionIssue"; }
};

// None when a fresh answer confirmed the redemption; answers absent means there is no fresh quote.
std::optional<CartRedemptionIssue> redemptionAnswerIssue(const std::optional<std::vector<QuotedRedemption>>& answers,
                                                         int serviceNumber, const QString& serial,
                                                         std::optional<std::int64_t> itemId);

} // namespace glimmerpad::checkin
