#pragma once

// Putting a walk-in customer on the waiting list: the picked services become one waiting ticket.
// A submit keeps its idempotency key until it succeeds or the selection changes, so pressing the
// button again after a lost answer replays the first request instead of opening a second ticket.

#include "features/cart/data/check_in_repository.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::checkin {

// The walk-in guest: a ticket without a customer.
inline constexpr std::int64_t kWalkInGuest = -1;

// A pickable service as the check-in screen lists it, in the catalogue's order.
struct WalkInService {
    std::int64_t id = 0;
    QString name;
    Money price;
    std::int64_t categoryId = 0;
    QString categoryName;
    std::int64_t estimatedMinutes = 0;
};

struct WalkInSelection {
    // None or the walk-in guest (below 1): a guest ticket.
    std::optional<std::int64_t> customerId;
    std::vector<std::int64_t> picked; // in the order staff picked them
    std::map<std::int64_t, std::int64_t> staffByService;
    std::map<std::int64_t, std::int64_t> packageByService;
};

// The picked services in catalogue order (not picking order), each with its staff, and priced 0
// with its package when a customer package pays for it.
std::vector<ServiceSelection> walkInServiceSelections(const std::vector<WalkInService>& catalogue,
                                                      const WalkInSelection& selection);

enum class WalkInOutcome {
    created,
    // The request may have reached the primary: sending again with the same selection is safe
    // (the same key), but it must not be told as a plain failure.
    outcomeUnknown,
    failed,
};

struct WalkInResult {
    WalkInOutcome outcome = WalkInOutcome::failed;
    std::optional<TicketCreateResult> ticket;
    std::exception_ptr error;
};

class WalkInSubmitter {
public:
    WalkInSubmitter(CheckInRepository& repository, std::function<std::string()> newKey)
        : repository_(repository), newKey_(std::move(newKey)) {}

    QCoro::Task<WalkInResult> submit(std::vector<WalkInService> catalogue, WalkInSelection selection);
    // The key the next submit of the same selection sends; none after a success.
    const std::optional<std::string>& pendingKey() const { return key_; }

private:
    CheckInRepository& repository_;
    std::function<std::string()> newKey_;
    std::optional<std::string> key_;
    std::string keyedRequest_;
};

// A failure after which the primary may have applied the request.
bool isOutcomeUnknown(std::exception_ptr error);

} // namespace glimmerpad::checkin
