/*
 * Looks up, creates and loads customers for a dialog, asking client() for a connection on each
 * request. Customers found or created are remembered, so loadCustomer, which fetches just the
 * notes, can fill in the other fields.
 */
#include "features/customers/data/customer_dialog_source.h"

#include "core/network/client/api_client.h"
#include "features/customers/data/customer_notes_repository.h"

#include <stdexcept>

namespace glimmerpad::customers {

// Throws when there is no provider or it yields null, so callers can use the result unchecked.
std::shared_ptr<network::ApiClient> CustomerDialogSource::client() const {
    std::shared_ptr<network::ApiClient> api = client_ ? client_() : nullptr;
    if (!api)
        throw std::runtime_error("no primary to ask");
    return api;
}

void CustomerDialogSource::remember(const models::CustomerDto& customer) {
    seen_[customer.id] = customer;
}

QCoro::Task<std::vector<models::CustomerDto>>
CustomerDialogSource::samePhoneMatches(std::optional<QString> phone, std::optional<std::int64_t> excludeId) {
    CustomerRepository repository(client());
    std::vector<models::CustomerDto> matches = co_await customersOnPhone(repository, phone, excludeId);
    for (const auto& customer : matches)
        remember(customer);
    co_return matches;
}

QCoro::Task<std::int64_t> CustomerDialogSource::createCustomer(QString name, std::optional<QString> notes,
                                                               std::optional<QString> phone) {
    NewCustomerDraft draft{name, phone, std::nullopt, notes};
    // Retrying the same draft after a failure reuses its key, so the server can recognise the
    // repeat; a changed draft gets a new key.
    if (!unansweredCreate_ || unansweredCreate_->first != draft)
        unansweredCreate_ = std::make_pair(draft, network::newIdempotencyKey());
    const std::string key = unansweredCreate_->second;
    CustomerRepository repository(client());
    const models::CustomerDto created = co_await repository.create(draft, key);
    // Another create may have stored its own key during the await, and that one must survive.
    if (unansweredCreate_ && unansweredCreate_->second == key)
        unansweredCreate_.reset();
    remember(created);
    co_return created.id;
}

QCoro::Task<std::optional<models::CustomerUiModel>> CustomerDialogSource::loadCustomer(std::int64_t customerId) {
    CustomerNotesRepository notes(client());
    const auto listResult = co_await notes.list(customerId);
    const CustomerAlertSummary alerts = customerAlertsOf(listResult);
    models::CustomerDto customer;
    // A customer not seen before keeps default fields apart from the id and alerts.
    if (const auto found = seen_.find(customerId); found != seen_.end())
        customer = found->second;
    customer.id = customerId;
    customer = customer.withAlerts(alerts.alertNotes, alerts.allergyNotes, alerts.isBlacklisted);
    loadedAlertNotes_[customerId] = alerts.alertNotes.value_or(QString());
    co_return models::CustomerUiModel::fromDto(customer);
}

// Asking also records: the first call for a text answers false, the next true, and an altered note
// answers false again once loaded.
bool CustomerDialogSource::notesShownBefore(std::int64_t customerId) {
    const auto loaded = loadedAlertNotes_.find(customerId);
    const QString text = loaded == loadedAlertNotes_.end() ? QString() : loaded->second;
    return !shownAlertNotes_.insert({customerId, text}).second;
}

} // namespace glimmerpad::customers
