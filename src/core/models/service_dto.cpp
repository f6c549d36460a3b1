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
    json::fail("kind", "is not a kind of extra time");
}

struct ExtraTimeRecord {
    ExtraTimeSegment segment;
    static ExtraTimeRecord fromJson(const Json& object) {
        ExtraTimeRecord r;
        r.segment.kind = extraTimeKindNamed(json::text(object, "kind").toStdString());
        r.segment.durationMinutes = json::integer(object, "durationMinutes");
        return r;
    }
};

} // namespace

ServiceDto ServiceDto::fromJson(const Json& o) {
    json::requireObject(o, "service");
    ServiceDto s;
    s.id = json::integer(o, "id");
    s.name = json::text(o, "name");
    s.nameAlt = json::optText(o, "nameAlt");
    s.price = json::optMoney(o, "price").value_or(Money());
    s.categoryId = json::optInteger(o, "categoryId").value_or(0);
    s.categoryName = json::optText(o, "categoryName");
    s.estimatedMinutes = json::optWhole(o, "estimatedMinutes").value_or(0);
    // Only an explicit false hides a service.
    if (json::member(o, "isActive"))
        s.isActive = json::boolean(o, "isActive");
    s.priceType = json::optText(o, "priceType").value_or(QStringLiteral("fixed"));
    s.addOnAutoPrompt = json::flag(o, "addOnAutoPrompt");
    s.defaultCommissionRate = json::optDecimal(o, "defaultCommissionRate").value_or(0);
    s.commissionType = json::optText(o, "commissionType").value_or(QStringLiteral("percent"));
    s.commissionFlat = json::optMoney(o, "commissionFlat");
    for (auto& r : json::list<ExtraTimeRecord>(o, "extraTimes"))
        s.extraTimes.push_back(r.segment);
    return s;
}

std::vector<ServiceDto> decodeServiceList(const std::string& body) {
    if (body.empty())
        return {};
    const Json parsed = Json::parse(body, nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array())
        throw JsonDecodeError("services", "must be a list");
    std::vector<ServiceDto> out;
    out.reserve(parsed.size());
    std::size_t index = 0;
    for (const Json& element : parsed) {
        try {
            out.push_back(ServiceDto::fromJson(element));
        } catch (const JsonDecodeError& e) {
            throw e.within("services[" + std::to_string(index) + "]");
        }
        ++index;
    }
    return out;
}

} // namespace glimmerpad::models
