/*
 * Carries customers, membership tiers and audit rows between JSON and value types, and derives
 * what screens show from them. Each fromJson checks that it was given an object before it reads
 * members, then fills a default-constructed value. CustomerDto::toJson writes unset values in two
 * ways, as null for some keys and by leaving the key out for others. CustomerUiModel::fromDto
 * flattens a customer for display, and AuditEntryDto::diff reads the before and after objects that
 * its fromJson has already checked.
 */
#include "core/models/customer_dto.h"

#include "core/utils/name_utils.h"

namespace glimmerpad::models {

namespace {

// Only an unset value becomes null; a set but empty string is written as "".
Json textOrNull(const std::optional<QString>& v) { return v ? Json(v->toStdString()) : Json(nullptr); }

Json textArray(const QStringList& list) {
    // Starting from an explicit array makes an empty list come out as [], where a
    // default-constructed Json would be null.
    Json array = Json::array();
    for (const QString& s : list) {
        array.push_back(s.toStdString());
    }
    return array;
}

} // namespace

MembershipTierDto MembershipTierDto::fromJson(JsonView object) {
    json::requireObject(object, "tier");
    MembershipTierDto t;
    t.id = json::integer(object, "id");
    t.name = json::text(object, "name");
    t.minSpend = json::money(object, "minSpend");
    t.discountRate = json::decimal(object, "discountRate");
    t.colorHex = json::text(object, "colorHex");
    t.iconName = json::text(object, "iconName");
    return t;
}

Json MembershipTierDto::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["name"] = name.toStdString();
    out["minSpend"] = minSpend.dollars();
    out["discountRate"] = discountRate;
    out["colorHex"] = colorHex.toStdString();
    out["iconName"] = iconName.toStdString();
    return out;
}

CustomerDto CustomerDto::fromJson(JsonView object) {
    json::requireObject(object, "customer");
    CustomerDto c;
    c.id = json::integer(object, "id");
    c.name = json::text(object, "name");
    c.phone = json::optText(object, "phone");
    c.email = json::optText(object, "email");
    c.alertNotes = json::optText(object, "alertNotes");
    // An absent list and an empty one both become an empty list here, and toJson then writes [].
    // The tags below stay optional, so for them the two cases remain distinct.
    c.allergyNotes = json::optTextList(object, "allergyNotes").value_or(QStringList{});
    c.isBlacklisted = json::boolean(object, "isBlacklisted");
    c.tags = json::optTextList(object, "tags");
    c.tier = json::optObject<MembershipTierDto>(object, "tier");
    c.birthday = json::optDateTime(object, "birthday");
    c.storeCredit = json::optMoney(object, "storeCredit").value_or(Money::zero());
    c.isGuest = json::boolean(object, "isGuest");
    c.guestIndex = json::optWhole(object, "guestIndex");
    return c;
}

Json CustomerDto::toJson() const {
    Json out = Json::object();
    out["id"] = id;
    out["name"] = name.toStdString();
    out["phone"] = textOrNull(phone);
    out["email"] = textOrNull(email);
    out["alertNotes"] = textOrNull(alertNotes);
    out["allergyNotes"] = textArray(allergyNotes);
    out["isBlacklisted"] = isBlacklisted;
    // From here on, tags, tier, isGuest and guestIndex get a key only when set, unlike phone or
    // birthday, which are written as null. A tag list that is present but empty still produces
    // "tags": [].
    if (tags) {
        out["tags"] = textArray(*tags);
    }
    if (tier) {
        out["tier"] = tier->toJson();
    }
    out["birthday"] = birthday ? Json(formatIsoDateTime(*birthday).toStdString()) : Json(nullptr);
    out["storeCredit"] = storeCredit.dollars();
    if (isGuest) {
        out["isGuest"] = true;
    }
    if (guestIndex) {
        out["guestIndex"] = *guestIndex;
    }
    return out;
}

CustomerDto CustomerDto::withAlerts(std::optional<QString> newAlertNotes, QStringList newAllergyNotes,
                                    bool newIsBlacklisted) const {
    // Works on a full copy, so the other fields carry over and the original stays unchanged. The
    // by-value arguments are moved in; passing nullopt or an empty list clears that field.
    CustomerDto copy = *this;
    copy.alertNotes = std::move(newAlertNotes);
    copy.allergyNotes = std::move(newAllergyNotes);
    copy.isBlacklisted = newIsBlacklisted;
    return copy;
}

CustomerUiModel CustomerUiModel::fromDto(const CustomerDto& customer) {
    CustomerUiModel m;
    m.id = customer.id;
    m.name = customer.name;
    m.initials = utils::initialsOf(customer.name);
    m.phone = customer.phone.value_or(QString());
    if (customer.tags) {
        for (const QString& tag : *customer.tags) {
            // The whole tag must match, ignoring case: "VIP" and "Vip" count, "vip gold" does not.
            // Without tags, isVip keeps its default of false.
            if (tag.toLower() == QLatin1String("vip")) {
                m.isVip = true;
                break;
            }
        }
    }
    m.isBlacklisted = customer.isBlacklisted;
    m.allergyNotes = customer.allergyNotes; // implicitly shared: the same list
    // Only the note text sets hasAlert; a blacklisted customer or one with allergies but no note
    // leaves it false. The text is not trimmed, so a note of one space counts as an alert.
    m.hasAlert = customer.alertNotes && !customer.alertNotes->isEmpty();
    m.alertNotes = customer.alertNotes.value_or(QString());
    m.tier = customer.tier;
    return m;
}

AuditEntryDto AuditEntryDto::fromJson(JsonView object) {
    json::requireObject(object, "audit entry");
    AuditEntryDto a;
    a.id = json::integer(object, "id");
    a.action = json::text(object, "action");
    a.actorName = json::optText(object, "actorName");
    a.reason = json::optText(object, "reason");
    // Both keys must exist and hold objects before the find calls below dereference their results
    // unconditionally. This relies on json::fail not returning, as the second check already
    // dereferences v.
    for (const char* key : {"beforeJson", "afterJson"}) {
        const auto v = json::member(object, key);
        if (!v)
            json::fail(key, "is required");
        if (!v->isObject())
            json::fail(key, "must be an object");
    }
    a.beforeJson = object.find("beforeJson")->toJson();
    a.afterJson = object.find("afterJson")->toJson();
    a.createdAt = json::dateTime(object, "createdAt");
    // These two members have no field in the entry; the calls are made for their checks alone and
    // their results are dropped.
    json::checkOptText(object, "entityType");
    json::checkOptInteger(object, "entityId");
    return a;
}

namespace {

// A missing key, a null or a value of another type gives nullopt, so diff leaves that side blank
// instead of get throwing on a type mismatch.
std::optional<QString> textMember(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(it->get<std::string>());
}

std::optional<QString> amountMember(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_number()) {
        return std::nullopt;
    }
    // Fixed notation with two decimals: 12.5 becomes "12.50" and an integer 7 becomes "7.00".
    return QString::number(it->get<double>(), 'f', 2);
}

} // namespace

// The action picks which members to read and what the three parts hold, in the order before,
// field, after. The comparison is exact and case-sensitive.
AuditChange AuditEntryDto::diff() const {
    if (action == QLatin1String("reassign_staff")) {
        return {textMember(beforeJson, "staffName"), QStringLiteral("staff"), textMember(afterJson, "staffName")};
    }
    if (action == QLatin1String("relink_customer")) {
        return {textMember(beforeJson, "customerName"), QStringLiteral("customer"),
                textMember(afterJson, "customerName")};
    }
    if (action == QLatin1String("edit_notes")) {
        return {std::nullopt, QStringLiteral("notes"), std::nullopt};
    }
    if (action == QLatin1String("void")) {
        return {std::nullopt, QStringLiteral("void"), std::nullopt};
    }
    if (action == QLatin1String("refund")) {
        // Both sides come from afterJson here: the amount takes the before slot and the target the
        // after slot. With amount 12.5 and target "card" the result is "12.50", "refund", "card".
        return {amountMember(afterJson, "amount"), QStringLiteral("refund"), textMember(afterJson, "target")};
    }
    if (action == QLatin1String("exchange")) {
        return {amountMember(afterJson, "netAmount"), QStringLiteral("exchange"), std::nullopt};
    }
    // An action not listed above is passed through as the field name, with both sides blank.
    return {std::nullopt, action, std::nullopt};
}

} // namespace glimmerpad::models
