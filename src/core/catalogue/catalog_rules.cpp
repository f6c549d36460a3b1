/*
 * Checks and converts the catalogue values that handlers read from a request body, turning a bad
 * one into a 400 answer.
 */
#include "core/catalogue/catalog_rules.h"

namespace glimmerpad::network {

void requirePriceType(const std::string& priceType) {
    if (priceType != "fixed" && priceType != "open")
        throw HttpError(400, "invalid_price_type");
}

double catalogPrice(const JsonBody& body) {
    const Money price = body.money("price");
    // Nothing returns after refuse, so this check relies on it throwing; the kind check below does
    // too.
    if (price.cents() < 0)
        body.refuse("price");
    return price.dollars();
}

std::optional<std::vector<db::ExtraTimeSegment>> readExtraTimes(const JsonBody& body, const std::string& key) {
    const auto list = body.optionalArray(key);
    // An absent list stays distinct from an empty array, which gives an empty vector.
    if (!list)
        return std::nullopt;
    std::vector<db::ExtraTimeSegment> out;
    for (std::size_t i = 0; i < list->size(); ++i) {
        // Reading and refusing through the element's own body ties the error to that element's
        // member.
        const JsonBody segment = list->object(i);
        const std::string kind = segment.requiredText("kind");
        db::ExtraTimeSegment s;
        if (kind == "blocked")
            s.kind = db::ExtraTimeKind::blocked;
        else if (kind == "processing")
            s.kind = db::ExtraTimeKind::processing;
        else if (kind == "extraServicing")
            s.kind = db::ExtraTimeKind::extraServicing;
        else
            segment.refuse("kind");
        s.durationMinutes = segment.requiredInt("durationMinutes");
        out.push_back(s);
    }
    return out;
}

} // namespace glimmerpad::network
