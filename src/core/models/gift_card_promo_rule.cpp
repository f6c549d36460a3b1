/*
 * Reads a gift card promotion rule from JSON, builds the JSON body for one, and works out its
 * state at a given moment. Dates are held as local time and written as UTC text, so `promoInstant`
 * converts on the way in and `promoUtcText` on the way out. The status is computed from the rule
 * and the time passed in, never stored.
 */
#include "core/models/gift_card_promo_rule.h"

namespace glimmerpad::models {

namespace {

// A value of another kind or an unreadable text gives none instead of throwing, which leaves that
// side of the period open.
std::optional<QDateTime> promoInstant(models::JsonView object, const char* key) {
    const auto value = json::member(object, key);
    if (!value || !value->isText())
        return std::nullopt;
    const QString text = json::qtext(*value);
    QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid())
        at = QDateTime::fromString(text, Qt::ISODate);
    if (!at.isValid())
        return std::nullopt;
    return at.toLocalTime();
}

// Convert before formatting: the "Z" is appended as plain text, so local midnight at +02:00 has to
// become 22:00 of the day before.
std::string promoUtcText(const QDateTime& local) {
    return local.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString() + "Z";
}

} // namespace

GiftCardPromoRuleDto GiftCardPromoRuleDto::fromJson(JsonView o) {
    json::requireObject(o, "promotion rule");
    GiftCardPromoRuleDto r;
    r.id = json::integer(o, "id");
    r.name = json::text(o, "name");
    r.threshold = json::money(o, "threshold");
    r.bonus = json::money(o, "bonus");
    // `json::boolean` reads an absent member as false, so without this check a missing switch
    // would load as a disabled rule.
    if (!json::member(o, "enabled"))
        json::fail("enabled", "is missing");
    r.enabled = json::boolean(o, "enabled");
    r.startsAt = promoInstant(o, "startsAt");
    r.endsAt = promoInstant(o, "endsAt");
    return r;
}

PromoStatus promoStatusOf(const GiftCardPromoRuleDto& rule, const QDateTime& now) {
    if (!rule.enabled)
        return PromoStatus::disabled;
    if (rule.endsAt && *rule.endsAt < now)
        return PromoStatus::ended;
    if (rule.startsAt && *rule.startsAt > now)
        return PromoStatus::scheduled;
    return PromoStatus::live;
}

Json promoRuleBody(const QString& name, Money threshold, Money bonus, bool enabled, std::optional<QDate> startDay,
                   std::optional<QDate> endDay) {
    Json body = Json::object();
    body["name"] = name.trimmed().toStdString();
    body["threshold"] = threshold.dollars();
    body["bonus"] = bonus.dollars();
    body["enabled"] = enabled;
    body["startsAt"] = startDay ? Json(promoUtcText(QDateTime(*startDay, QTime(0, 0)))) : Json(nullptr);
    body["endsAt"] = endDay ? Json(promoUtcText(QDateTime(*endDay, QTime(23, 59, 59)))) : Json(nullptr);
    return body;
}

} // namespace glimmerpad::models
