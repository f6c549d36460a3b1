/*
 * Decodes the lists of payment types and reason types from reply bodies. Both go through
 * decodeList, which parses the body, checks that it is a list and has the type's own fromJson read
 * each entry. A separate step picks the payment names to show.
 */
#include "core/models/reference_types.h"

#include <QStringList>

namespace glimmerpad::models {

namespace {

bool blank(std::string_view body) { return body.find_first_not_of(" \t\r\n") == std::string_view::npos; }

template <class T> std::vector<T> decodeList(std::string_view body, const char* what) {
    std::vector<T> out;
    // Checked before parsing, because JsonDocument throws on a blank body, while here it means an
    // empty list.
    if (blank(body))
        return out;
    const JsonDocument list(body, what);
    if (!list.root().isList())
        json::fail(what, "must be a list");
    // The entries are views into `list`, which has to live through this loop. An exception from
    // one entry abandons the whole list.
    for (const JsonView entry : list.root().elements())
        out.push_back(T::fromJson(entry));
    return out;
}

} // namespace

PaymentTypeDto PaymentTypeDto::fromJson(models::JsonView object) {
    json::requireObject(object, "payment type");
    PaymentTypeDto t;
    t.id = json::integer(object, "id");
    t.name = json::text(object, "name");
    t.sortOrder = json::integer(object, "sortOrder");
    t.isActive = json::boolean(object, "isActive");
    return t;
}

ReasonTypeDto ReasonTypeDto::fromJson(models::JsonView object) {
    json::requireObject(object, "reason type");
    // The result is not stored, as ReasonTypeDto gets no sort order here.
    json::checkOptInteger(object, "sortOrder");
    ReasonTypeDto t;
    t.id = json::integer(object, "id");
    t.name = json::text(object, "name");
    return t;
}

std::vector<PaymentTypeDto> decodePaymentTypes(std::string_view body) {
    return decodeList<PaymentTypeDto>(body, "payment types");
}

std::vector<ReasonTypeDto> decodeReasonTypes(std::string_view body) {
    return decodeList<ReasonTypeDto>(body, "reason types");
}

// Names keep the order of `types`; sortOrder is not looked at, so any sorting has to happen
// before.
QStringList activePaymentTypeNames(const std::vector<PaymentTypeDto>& types) {
    QStringList names;
    for (const auto& t : types)
        if (t.isActive && !t.name.isEmpty())
            names.push_back(t.name);
    return names;
}

} // namespace glimmerpad::models
