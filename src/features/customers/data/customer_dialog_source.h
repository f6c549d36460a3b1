#pragma once

#include "core/models/customer_dto.h"
#include "features/customers/data/customer_repository.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::customers {

// What the shared customer dialogs (add customer, same phone, the alert chain) read and write on the
// primary, through the device's current API client. UI thread.
class CustomerDialogSource {
public:
    using ClientGetter = std::function<std::shared_ptr<network::ApiClient>()>;
    explicit CustomerDialogSource(ClientGetter client) : client_(std::move(client)) {}

    // Other customers with the phone's key; see customersOnPhone.
    QCoro::Task<std::vector<models::CustomerDto>> samePhoneMatches(std::optional<QString> phone,
                                                                   std::optional<std::int64_t> excludeId = std::nullopt);

    // Creates the customer and answers its id. A draft sent again after a failure (the answer may
    // have been lost) goes under the key of its first attempt, so the primary makes it once; another
    // draft gets a key of its own.
    QCoro::Task<std::int64_t> createCustomer(QString name, std::optional<QString> notes, std::optional<QString> phone);

    // The customer with its alerts as its notes give them now; the name is the one the customer was
    // last seen with on this device (a search or a creation), empty when never seen.
    QCoro::Task<std::optional<models::CustomerUiModel>> loadCustomer(std::int64_t customerId);

    // Whether the customer's current alert notes (as last loaded) were shown before since the
    // program started; the first ask records them as shown.
    bool notesShownBefore(std::int64_t customerId);

    // A customer seen on this device, so that the alerts name them.
    void remember(const models::CustomerDto& customer);

private:
    std::shared_ptr<network::ApiClient> client() const;

    ClientGetter client_;
    std::map<std::int64_t, models::CustomerDto> seen_;
    std::map<std::int64_t, QString> loadedAlertNotes_;
    std::set<std::pair<std::int64_t, QString>> shownAlertNotes_;
    std::optional<std::pair<NewCustomerDraft, std::string>> unansweredCreate_;
};

} // namespace glimmerpad::customers
