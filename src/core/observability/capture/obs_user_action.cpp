/*
 * Writes what the user did as "user_action" breadcrumbs. Both ways of calling build one ordered
 * JSON object, action and screen first, and hand it to the logger with a sentence; the JSON form
 * of `operation` first splits its data into names and OperationRefs, then calls the other form.
 * The object keeps no state but the logger, and exceptions stop here, because the methods are
 * noexcept and one that escaped would end the program.
 */
#include "core/observability/capture/obs_user_action.h"

#include "core/observability/capture/capture_sentences.h"
#include "core/observability/obs_logger.h"

namespace glimmerpad::obs {

OperationRefs OperationRefs::fromJson(const nlohmann::ordered_json& ids) {
    OperationRefs refs;
    if (!ids.is_object())
        return refs;
    const auto integer = [&ids](const char* key, std::optional<std::int64_t>& into) {
        const auto it = ids.find(key);
        // A member of another type counts as absent: 12 is taken, while "12" and 12.0 are left
        // out.
        if (it != ids.end() && it->is_number_integer())
            into = it->get<std::int64_t>();
    };
    integer("ticketId", refs.ticketId);
    integer("customerId", refs.customerId);
    integer("appointmentId", refs.appointmentId);
    integer("giftCardId", refs.giftCardId);
    integer("customerPackageId", refs.customerPackageId);
    integer("voucherId", refs.voucherId);
    integer("amountCents", refs.amountCents);
    integer("qty", refs.qty);
    if (const auto it = ids.find("bookOnly"); it != ids.end() && it->is_boolean())
        refs.bookOnly = it->get<bool>();
    if (const auto it = ids.find("reversalRef"); it != ids.end() && it->is_string())
        refs.reversalRef = it->get<std::string>();
    return refs;
}

void ObsUserAction::userAction(const std::string& action, const std::string& screen,
                               const std::optional<std::string>& value) const noexcept {
    if (!logger_)
        return;
    try {
        nlohmann::ordered_json data{{"action", action}, {"screen", screen}};
        if (value)
            data["value"] = *value;
        // The sentence is built inside the try as well, so a failure in phrasing it is swallowed
        // like one in logging.
        logger_->breadcrumb("user_action", data, describeUserAction(action, screen, value));
    } catch (...) {
        // A log that fails never changes what the user is doing.
    }
}

void ObsUserAction::operation(const std::string& action, const std::string& screen, const std::string& text,
                              const OperationRefs& refs) const noexcept {
    if (!logger_)
        return;
    try {
        nlohmann::ordered_json data{{"action", action}, {"screen", screen}};
        // Tests whether a value was given, not what it is, so an amount of 0 or a `bookOnly` of
        // false is still written.
        const auto put = [&data](const char* key, const auto& member) {
            if (member)
                data[key] = *member;
        };
        // The JSON object keeps insertion order, so the order of these calls is the order in the
        // breadcrumb.
        put("ticketId", refs.ticketId);
        put("customerId", refs.customerId);
        put("appointmentId", refs.appointmentId);
        put("giftCardId", refs.giftCardId);
        put("customerPackageId", refs.customerPackageId);
        put("voucherId", refs.voucherId);
        put("amountCents", refs.amountCents);
        put("qty", refs.qty);
        put("bookOnly", refs.bookOnly);
        put("reversalRef", refs.reversalRef);
        logger_->breadcrumb("user_action", data, text);
    } catch (...) {
        // A log that fails never changes what the user is doing.
    }
}

void ObsUserAction::operation(const nlohmann::ordered_json& data, const std::string& text) const noexcept {
    try {
        // A missing or non-text name becomes an empty string, and data that is no object finds
        // nothing at all; the breadcrumb is written even then.
        const auto name = [&data](const char* key) {
            const auto it = data.find(key);
            return it != data.end() && it->is_string() ? it->get<std::string>() : std::string();
        };
        // Only the two names and the members known to OperationRefs pass through; anything else in
        // the data is not logged.
        operation(name("action"), name("screen"), text, OperationRefs::fromJson(data));
    } catch (...) {
    }
}

} // namespace glimmerpad::obs
