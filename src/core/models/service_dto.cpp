/*
 * Turns the JSON of catalogue services into ServiceDto values and extra-time segments to and from
 * JSON. decodeServiceList parses the whole reply and hands each element to ServiceDto::fromJson,
 * which reads extra times through the same record reader as extraTimeSegmentFromJson. A failure
 * anywhere leaves as a JsonDecodeError, so a caller gets the complete list or none of it.
 */
#include "core/models/service_dto.h"

namespace glimmerpad::models {

namespace {

ExtraTimeKind extraTimeKindNamed(const std::string& name) {
    if (name == "blocked")
        return ExtraTimeKind::blocked;
    if (name == "processing")
        return ExtraTimeKind::processing;
    if (name == "extraServicing")
        return ExtraTimeKind::extraServicing;
    throw JsonDecodeError("kind", "Unknown ExtraTimeKind: " + name);
}

// Puts a segment behind a static fromJson, so the list in a service and the single-segment
// function share one reader.
struct ExtraTimeRecord {
    ExtraTimeSegment segment;
    static ExtraTimeRecord fromJson(models::JsonView object) {
        ExtraTimeRecord r;
        r.segment.kind = extraTimeKindNamed(json::text(object, "kind").toStdString());
        r.segment.durationMinutes = json::integer(object, "durationMinutes");
        return r;
    }
};

// The fallback stands in only for an absent member. One that is present goes through
// json::boolean, so a wrong kind fails instead of quietly becoming the default.
bool optionalBooleanOf(models::JsonView o, const char* key, bool fallback) {
    return json::member(o, key) ? json::boolean(o, key) : fallback;
}

} // namespace

ExtraTimeSegment extraTimeSegmentFromJson(models::JsonView object) { return ExtraTimeRecord::fromJson(object).segment; }

Json extraTimeSegmentJson(const ExtraTimeSegment& segment) {
    Json out = Json::object();
    out["kind"] = extraTimeKindName(segment.kind);
    out["durationMinutes"] = segment.durationMinutes;
    return out;
}

ServiceDto ServiceDto::fromJson(models::JsonView o) {
    json::requireObject(o, "service");
    ServiceDto s;
    s.id = json::integer(o, "id");
    s.name = json::text(o, "name");
    s.nameAlt = json::optText(o, "nameAlt");
    s.price = json::money(o, "price");
    s.categoryId = json::integer(o, "categoryId");
    s.categoryName = json::optText(o, "categoryName");
    s.categoryNameAlt = json::optText(o, "categoryNameAlt");
    // The fallbacks here and below repeat the member initialisers in the header. Change both
    // together, or a parsed service and a default-built one will differ.
    s.estimatedMinutes = json::optInteger(o, "estimatedMinutes").value_or(45);
    s.durationMinutes = json::optInteger(o, "durationMinutes").value_or(0);
    s.defaultCommissionRate = json::optDecimal(o, "defaultCommissionRate").value_or(0.4);
    s.commissionType = json::optText(o, "commissionType").value_or(QStringLiteral("percent"));
    s.commissionFlat = json::optMoney(o, "commissionFlat");
    s.isActive = optionalBooleanOf(o, "isActive", true);
    s.sortOrder = json::optInteger(o, "sortOrder").value_or(0);
    for (auto& r : json::list<ExtraTimeRecord>(o, "extraTimes"))
        s.extraTimes.push_back(r.segment);
    s.priceType = json::optText(o, "priceType").value_or(QStringLiteral("fixed"));
    s.bookingDepositRequired = optionalBooleanOf(o, "bookingDepositRequired", false);
    s.bookingDepositMode = json::optText(o, "bookingDepositMode");
    s.bookingDepositValue = json::optWhole(o, "bookingDepositValue");
    s.addOnAutoPrompt = optionalBooleanOf(o, "addOnAutoPrompt", false);
    return s;
}

std::vector<ServiceDto> decodeServiceList(const std::string& body) {
    // An empty body means no services and returns before the parser, which would otherwise make it
    // a failure.
    if (body.empty())
        return {};
    const auto document = JsonDocument::tryParse(body);
    if (!document || !document->root().isList())
        throw JsonDecodeError("services", "must be a list");
    const JsonView parsed = document->root();
    std::vector<ServiceDto> out;
    out.reserve(parsed.size());
    std::size_t index = 0;
    for (const JsonView element : parsed.elements()) {
        try {
            out.push_back(ServiceDto::fromJson(element));
        } catch (const JsonDecodeError& e) {
            // Adds the element's place, counted from 0, to the failure: a bad third service is
            // reported under services[2].
            throw e.within("services[" + std::to_string(index) + "]");
        }
        ++index;
    }
    return out;
}

} // namespace glimmerpad::models
