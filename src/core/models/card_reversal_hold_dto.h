#pragma once

#include "core/models/json_read.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace glimmerpad::models {

// A card refund or void started on some device and not yet recorded: the primary hides Refund and
// Void of the sale while it holds this.
struct CardReversalHoldDto {
    std::int64_t ticketId = 0;
    QString purpose;
    std::optional<std::int64_t> staffId;
    QString staffName;
    QString deviceId;
    std::optional<QDateTime> acquiredAt; // none when absent or unreadable
    QString origMerchantOrderNo;
    Money amount;
    bool stale = false; // old enough for a manager to clear

    static CardReversalHoldDto fromJson(const Json& object);
};

} // namespace glimmerpad::models
