#pragma once

// The staff and services the ticket list can be limited to, as the pickers offer them.

#include "core/utils/money.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
}

namespace glimmerpad::ticket {

struct PickerChoice {
    std::int64_t id = 0;
    QString name;
    QString group;   // the service's category; empty for staff
    Money price;     // the service's catalogue price
    bool openPriced = false;
    std::int64_t minutes = 0;        // the service's estimated minutes
    bool addOnAutoPrompt = false;    // the service offers its add-ons when added
    QString priceType;
    std::int64_t categoryId = 0;     // the service's category; 0 when unknown
};

// GET /api/staff (active staff, in the store's order) and GET /api/services, each read into id and
// name; an element without them is skipped. Failures are the client's errors.
QCoro::Task<std::vector<PickerChoice>> fetchStaffChoices(std::shared_ptr<network::ApiClient> client);
QCoro::Task<std::vector<PickerChoice>> fetchServiceChoices(std::shared_ptr<network::ApiClient> client);
// Every service of the catalogue, deactivated ones included.
QCoro::Task<std::vector<PickerChoice>> fetchAllServiceChoices(std::shared_ptr<network::ApiClient> client);

} // namespace glimmerpad::ticket
