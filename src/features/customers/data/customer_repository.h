#pragma once

#include "core/models/customer_dto.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::customers {

// A customer to create: the name and what the desk knows besides; the first note becomes a note.
struct NewCustomerDraft {
    QString name;
    std::optional<QString> phone;
    std::optional<QString> email;
    std::optional<QString> notes;
    bool operator==(const NewCustomerDraft&) const = default;
};

// Finding and creating customers on the primary. Failures are the client's errors
// (network::ApiError) or a JsonDecodeError for a reply of another shape.
class CustomerRepository {
public:
    explicit CustomerRepository(std::shared_ptr<network::ApiClient> client) : client_(std::move(client)) {}

    // Live customers whose name holds the text or whose phone holds its digits; nothing is asked for
    // a blank text.
    QCoro::Task<std::vector<models::CustomerDto>> search(QString text);

    // Creates the customer under `idempotencyKey`: a caller that did not get the answer sends the
    // same draft again under the same key and gets the customer the first request made. Never kept
    // by the emergency write buffer, whose replay would make the customer a second time.
    QCoro::Task<models::CustomerDto> create(NewCustomerDraft draft, std::string idempotencyKey);

private:
    std::shared_ptr<network::ApiClient> client_;
};

// The other customers on the same phone: those whose phone key (digits only, the leading 1 of an
// 11-digit number dropped) equals the phone's. A key of fewer than three digits asks nothing.
QCoro::Task<std::vector<models::CustomerDto>> customersOnPhone(CustomerRepository& repository,
                                                               std::optional<QString> phone,
                                                               std::optional<std::int64_t> excludeId = std::nullopt);

} // namespace glimmerpad::customers
