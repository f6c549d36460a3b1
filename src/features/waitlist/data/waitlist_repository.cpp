/*
 * Turns the waitlist routes into typed calls and reads the JSON reply strictly. Each operation
 * first obtains the current client, sends one request and lets any exception pass to the awaiting
 * caller. Only the list call looks at the reply body; it builds the entries one by one and gives
 * up the whole list at the first bad one.
 */
#include "features/waitlist/data/waitlist_repository.h"

#include "core/network/client/api_client.h"


#include <stdexcept>

namespace glimmerpad::waitlist {

using models::Json;

namespace {

// The key must be present and hold an array; an empty array is valid and gives an empty list.
// Elements must be JSON integers: [4, 7] is read as 4 and 7, while [4, 7.0] fails.
std::vector<std::int64_t> waitlistIdList(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_array())
        models::json::fail(key, "must be a list");
    std::vector<std::int64_t> out;
    for (const auto& element : *it) {
        if (!element.is_number_integer())
            models::json::fail(key, "must be a list of integers");
        out.push_back(element.get<std::int64_t>());
    }
    return out;
}

} // namespace

WaitlistEntryDto WaitlistEntryDto::fromJson(const Json& object) {
    WaitlistEntryDto e;
    e.id = models::json::integer(object, "id");
    e.customerId = models::json::integer(object, "customerId");
    e.preferredStaffIds = waitlistIdList(object, "preferredStaffIds");
    e.preferredServiceIds = waitlistIdList(object, "preferredServiceIds");
    e.preferredDateStart = models::json::optDateTime(object, "preferredDateStart");
    e.preferredDateEnd = models::json::optDateTime(object, "preferredDateEnd");
    e.priority = models::json::text(object, "priority");
    e.maxResponseMin = models::json::integer(object, "maxResponseMin");
    e.status = models::json::text(object, "status");
    e.offeredAt = models::json::optDateTime(object, "offeredAt");
    e.createdAt = models::json::dateTime(object, "createdAt");
    e.notes = models::json::optText(object, "notes");
    return e;
}

// Never returns null: an unset source and a source that yields no client both end in the same
// exception, so callers use the result unchecked.
std::shared_ptr<network::ApiClient> WaitlistRepository::client() const {
    auto c = client_ ? client_() : nullptr;
    if (!c)
        throw std::runtime_error("no client of the primary");
    return c;
}

QCoro::Task<std::vector<WaitlistEntryDto>> WaitlistRepository::fetchAll(std::optional<QString> status) {
    network::ApiRequest request = network::ApiClient::make("GET", "/api/waitlist", std::nullopt);
    if (status)
        request.queryParameters["status"] = status->toStdString();
    // The local share keeps this client alive across the await, even if the source hands out
    // another one meanwhile.
    const auto c = client();
    const network::ApiReply reply = co_await c->send(std::move(request));
    std::vector<WaitlistEntryDto> out;
    // Parsing with exceptions off marks malformed text as discarded, which is neither null nor an
    // array. So a blank body or a JSON null gives no entries, while broken JSON falls through to
    // the list check and throws.
    const Json value = Json::parse(reply.body, nullptr, false);
    if (reply.body.find_first_not_of(" \t\r\n") == std::string::npos || value.is_null())
        co_return out;
    if (!value.is_array())
        throw models::JsonDecodeError("waitlist", "must be a list");
    for (std::size_t i = 0; i < value.size(); ++i) {
        try {
            if (!value[i].is_object())
                throw models::JsonDecodeError("", "must be an object");
            out.push_back(WaitlistEntryDto::fromJson(value[i]));
        } catch (const models::JsonDecodeError& e) {
            // Adds the position to the error path, so a fault in the third entry is reported under
            // waitlist[2].
            throw e.within("waitlist[" + std::to_string(i) + "]");
        }
    }
    co_return out;
}

QCoro::Task<> WaitlistRepository::offer(std::int64_t id) {
    const auto c = client();
    const std::string path = "/api/waitlist/" + std::to_string(id) + "/offer";
    co_await c->send(network::ApiClient::make("POST", path, std::nullopt));
}

QCoro::Task<> WaitlistRepository::cancel(std::int64_t id) {
    const auto c = client();
    const std::string path = "/api/waitlist/" + std::to_string(id);
    co_await c->send(network::ApiClient::make("DELETE", path, std::nullopt));
}

} // namespace glimmerpad::waitlist
