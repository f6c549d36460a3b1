#pragma once

// The store's own payment methods on the primary (/api/payment-types): money taken outside the
// point of sale, offered at checkout beside the built-in methods. Failures are the API client's,
// raised unchanged.

#include "core/models/reference_types.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::settings {

class PaymentTypeRepository {
public:
    // `scope`: the granted elevation every write of this repository belongs to, if any.
    explicit PaymentTypeRepository(std::function<std::shared_ptr<network::ApiClient>()> client,
                                   std::optional<std::string> scope = std::nullopt)
        : client_(std::move(client)), scope_(std::move(scope)) {}

    // In the primary's order; an empty body, and a primary that does not know the route (404), give
    // an empty list.
    QCoro::Task<std::vector<models::PaymentTypeDto>> fetchAll();
    QCoro::Task<> add(QString name);
    QCoro::Task<> setActive(std::int64_t id, bool active);
    // Writes the new position of each method whose stored sort order differs from it, one after
    // another; the first failure stops the rest.
    QCoro::Task<> reorder(std::vector<models::PaymentTypeDto> methods);

private:
    QCoro::Task<> patch(std::int64_t id, models::Json body);

    std::function<std::shared_ptr<network::ApiClient>()> client_;
    std::optional<std::string> scope_;
};

} // namespace glimmerpad::settings
