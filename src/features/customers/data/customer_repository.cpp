/*
 * Looks customers up and creates them over the HTTP client, and narrows a lookup to exact phone
 * matches. Both repository coroutines take their own share of the client before they suspend, then
 * turn the reply body into DTOs or let a decode error out. The phone helper is built on the
 * search: it asks for a normalized key and filters what comes back.
 */
#include "features/customers/data/customer_repository.h"

#include "core/network/client/api_client.h"
#include "core/utils/contact_normalize.h"

#include <QUrl>

namespace glimmerpad::customers {

QCoro::Task<std::vector<models::CustomerDto>> CustomerRepository::search(QString text) {
    const QString query = text.trimmed();
    std::vector<models::CustomerDto> out;
    if (query.isEmpty())
        co_return out;
    // The coroutine's own share keeps the client alive across the await even if the repository is
    // destroyed meanwhile.
    const std::shared_ptr<network::ApiClient> client = client_;
    // Encoding keeps the text inside the q parameter: "a&b" is sent as "a%26b" instead of starting
    // a second parameter.
    const network::ApiReply reply = co_await client->get(
        "/api/customers?q=" + QString::fromUtf8(QUrl::toPercentEncoding(query)).toStdString());
    // An empty body, like a JSON null below, counts as no match and not as an error.
    if (reply.body.empty())
        co_return out;
    const models::JsonDocument document(reply.body, "customers");
    const models::JsonView list = document.root();
    if (list.isNull())
        co_return out;
    if (!list.isList())
        throw models::JsonDecodeError("customers", "not a list");
    out.reserve(list.size());
    std::size_t i = 0;
    for (const models::JsonView element : list.elements()) {
        try {
            out.push_back(models::CustomerDto::fromJson(element));
        } catch (const models::JsonDecodeError& e) {
            // One bad element fails the whole search; the added index tells which, "[2]" being the
            // third.
            throw e.within("[" + std::to_string(i) + "]");
        }
        ++i;
    }
    co_return out;
}

QCoro::Task<models::CustomerDto> CustomerRepository::create(NewCustomerDraft draft, std::string idempotencyKey) {
    models::Json body = models::Json::object();
    body["name"] = draft.name.toStdString();
    // An unset optional leaves its member out of the body, whereas a set but empty string is sent
    // as "".
    if (draft.phone)
        body["phone"] = draft.phone->toStdString();
    if (draft.email)
        body["email"] = draft.email->toStdString();
    if (draft.notes)
        body["notes"] = draft.notes->toStdString();
    network::ApiRequest request = network::ApiClient::make("POST", "/api/customers", std::move(body));
    request.headers.set("Idempotency-Key", idempotencyKey);
    request.setFlag("noEmergencyBuffer");
    const std::shared_ptr<network::ApiClient> client = client_;
    const network::ApiReply reply = co_await client->send(std::move(request));
    co_return models::json::decodeObject<models::CustomerDto>(reply.body, "customer");
}

QCoro::Task<std::vector<models::CustomerDto>> customersOnPhone(CustomerRepository& repository,
                                                               std::optional<QString> phone,
                                                               std::optional<std::int64_t> excludeId) {
    const auto key = utils::normalizePhone(phone);
    std::vector<models::CustomerDto> matches;
    if (!key || key->size() < 3)
        co_return matches;
    for (auto& customer : co_await repository.search(*key)) {
        if (excludeId && customer.id == *excludeId)
            continue;
        // The search also returns phones that merely contain the key: for "555123" it may bring
        // 5551234567, which is dropped here because the whole keys differ.
        if (utils::normalizePhone(customer.phone) == key)
            matches.push_back(std::move(customer));
    }
    co_return matches;
}

} // namespace glimmerpad::customers
