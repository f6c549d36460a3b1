/*
 * Fetches staff and services from the store's API and turns each JSON list into picker choices.
 * The three fetches share one reader and differ in path, in the member that names the group and in
 * whether inactive entries are dropped. The reader is lenient: optional members that are absent or
 * of the wrong type leave the choice's defaults.
 */
#include "features/ticket/data/ticket_picker_source.h"

#include "core/network/client/api_client.h"

namespace glimmerpad::ticket {

namespace {

std::vector<PickerChoice> choicesOf(const std::string& body, const char* groupKey, bool activeOnly = true) {
    std::vector<PickerChoice> out;
    // Parsing with exceptions off turns an unreadable body into a discarded value. That is no
    // array, so the caller gets an empty list instead of an error.
    const auto list = nlohmann::json::parse(body, nullptr, false);
    if (!list.is_array())
        return out;
    for (const auto& e : list) {
        if (!e.is_object() || !e.contains("id") || !e["id"].is_number_integer() || !e.contains("name") ||
            !e["name"].is_string())
            continue;
        // An element without a boolean isActive counts as active.
        if (activeOnly && e.contains("isActive") && e["isActive"].is_boolean() && !e["isActive"].get<bool>())
            continue;
        PickerChoice c;
        c.id = e["id"].get<std::int64_t>();
        c.name = QString::fromStdString(e["name"].get<std::string>());
        if (groupKey && e.contains(groupKey) && e[groupKey].is_string())
            c.group = QString::fromStdString(e[groupKey].get<std::string>());
        // A number that Money cannot take becomes a default Money, and the choice is kept.
        if (e.contains("price") && e["price"].is_number())
            c.price = Money::fromDollars(e["price"].get<double>()).value_or(Money());
        c.openPriced = e.contains("priceType") && e["priceType"] == "open";
        if (e.contains("priceType") && e["priceType"].is_string())
            c.priceType = QString::fromStdString(e["priceType"].get<std::string>());
        if (e.contains("estimatedMinutes") && e["estimatedMinutes"].is_number_integer())
            c.minutes = e["estimatedMinutes"].get<std::int64_t>();
        if (e.contains("categoryId") && e["categoryId"].is_number_integer())
            c.categoryId = e["categoryId"].get<std::int64_t>();
        c.addOnAutoPrompt = e.contains("addOnAutoPrompt") && e["addOnAutoPrompt"].is_boolean() &&
                            e["addOnAutoPrompt"].get<bool>();
        out.push_back(std::move(c));
    }
    return out;
}

} // namespace

QCoro::Task<std::vector<PickerChoice>> fetchStaffChoices(std::shared_ptr<network::ApiClient> client) {
    const auto reply = co_await client->get("/api/staff");
    co_return choicesOf(reply.body, nullptr);
}

QCoro::Task<std::vector<PickerChoice>> fetchServiceChoices(std::shared_ptr<network::ApiClient> client) {
    const auto reply = co_await client->get("/api/services");
    co_return choicesOf(reply.body, "categoryName");
}

QCoro::Task<std::vector<PickerChoice>> fetchAllServiceChoices(std::shared_ptr<network::ApiClient> client) {
    const auto reply = co_await client->get("/api/services?includeInactive=true");
    // The query asks for inactive services, and false stops the reader from dropping them again.
    // Both are needed.
    co_return choicesOf(reply.body, "categoryName", false);
}

} // namespace glimmerpad::ticket
