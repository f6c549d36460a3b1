#pragma once

// A gift card promotion: a preset sale with a bonus. The customer pays the rule's purchase amount
// (`threshold`) and the card is loaded with it plus the bonus, between an optional first and last
// day, while the rule is on. The store keeps its rules on the primary; the front desk's gift card
// sale offers the ones active when it starts, and the gift cards screen administers them.

#include "core/models/json_read.h"
#include "core/utils/money.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace glimmerpad::models {

struct GiftCardPromoRuleDto {
    std::int64_t id = 0;
    QString name;
    Money threshold; // what the customer pays
    Money bonus;     // loaded on top
    bool enabled = true;
    std::optional<QDateTime> startsAt; // local time; none when absent or unreadable
    std::optional<QDateTime> endsAt;

    // A required member of the wrong kind fails; other members are ignored.
    static GiftCardPromoRuleDto fromJson(JsonView object);
    bool operator==(const GiftCardPromoRuleDto&) const = default;
};

// In sorting order.
enum class PromoStatus { live, scheduled, disabled, ended };

// Off, else ended (its end before now), else scheduled (its start after now), else live.
PromoStatus promoStatusOf(const GiftCardPromoRuleDto& rule, const QDateTime& now);

// The body the rule form writes for a new rule and for a change: all six members always, the name
// trimmed; a start is local midnight of its day and an end 23:59:59 local of its day, both as UTC
// ISO 8601 with milliseconds and "Z"; no day is null (which clears it on a change).
Json promoRuleBody(const QString& name, Money threshold, Money bonus, bool enabled, std::optional<QDate> startDay,
                   std::optional<QDate> endDay);

} // namespace glimmerpad::models
