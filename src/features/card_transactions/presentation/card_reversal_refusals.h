#pragma once

// The ticket screens' words for refusals the card void and refund share with a ticket's own
// reversal: a refused preview, a refused record after the terminal gave money back, and a refusal
// about the bill's online deposit. The checkout feature, which owns them, fills them.

#include "features/card_transactions/presentation/card_reversal_hold_note.h"
#include "shared/boot/app_context.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace glimmerpad {

struct CardReversalRefusalTexts {
    std::function<std::optional<QString>(const std::exception_ptr& failure, const DeviceNameLookup& roster)> preview;
    std::function<std::optional<QString>(const std::exception_ptr& failure)> record;
    std::function<std::optional<QString>(const std::string& code, const nlohmann::json& body)> deposit;
};

} // namespace glimmerpad

namespace glimmerpad::boot::providers {
inline constexpr Provider<CardReversalRefusalTexts> cardReversalRefusalTexts{"cardReversalRefusalTextsProvider"};
} // namespace glimmerpad::boot::providers
