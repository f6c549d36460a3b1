/*
 * Turns a walk-in selection into a ticket request and sends it under an idempotency key. The
 * submitter keeps the key and the request text between calls, so repeating an unchanged request
 * after an error reuses the key, while a changed request or a created ticket leads to a new one.
 */
#include "features/check_in/data/walk_in_check_in.h"

#include "core/network/http/api_error.h"

#include <set>

namespace glimmerpad::checkin {

std::vector<ServiceSelection> walkInServiceSelections(const std::vector<WalkInService>& catalogue,
                                                      const WalkInSelection& selection) {
    // Walking the catalogue gives the lines its order, not the order of the taps. A picked id that
    // is not in it is dropped, and an id listed twice is taken once.
    const std::set<std::int64_t> picked(selection.picked.begin(), selection.picked.end());
    std::vector<PickedService> records;
    std::set<std::int64_t> seen;
    for (const auto& s : catalogue) {
        if (!picked.count(s.id) || !seen.insert(s.id).second)
            continue;
        PickedService p{s.id, s.name, s.price, std::nullopt};
        if (const auto it = selection.staffByService.find(s.id); it != selection.staffByService.end())
            p.staffId = it->second;
        records.push_back(std::move(p));
    }
    return buildServiceSelections(records, selection.packageByService);
}

// The pointer must hold an exception, because rethrowing a null one is undefined.
bool isOutcomeUnknown(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const network::ApiError& e) {
        // Sent but unanswered: the primary may hold the ticket already.
        return e.kind == network::ApiErrorKind::receiveTimeout || e.kind == network::ApiErrorKind::sendTimeout ||
               (e.kind == network::ApiErrorKind::unknown && !e.reply);
    } catch (...) {
        return false;
    }
}

QCoro::Task<WalkInResult> WalkInSubmitter::submit(std::vector<WalkInService> catalogue, WalkInSelection selection) {
    WalkInResult result;
    const std::vector<ServiceSelection> services = walkInServiceSelections(catalogue, selection);
    // An id below 1 is sent as no customer, and the key is compared on that cleaned value.
    const std::optional<std::int64_t> customer =
        selection.customerId && *selection.customerId >= 1 ? selection.customerId : std::nullopt;
    // The key belongs to one request body: another customer or another service list is another sale.
    const std::string request = ticketCreateBody(customer, services, {}, std::nullopt).dump();
    if (!key_ || request != keyedRequest_) {
        key_ = newKey_();
        keyedRequest_ = request;
    }
    WriteOptions options;
    options.idempotencyKey = key_;
    try {
        std::vector<ProductSelection> noProducts;
        result.ticket =
            co_await repository_.createTicket(customer, services, std::move(noProducts), std::nullopt, options);
        result.outcome = WalkInOutcome::created;
        // Cleared on success only. The next sale gets its own key even if its body is identical,
        // while a retry after an error still finds the old one.
        key_.reset();
        keyedRequest_.clear();
    } catch (...) {
        result.error = std::current_exception();
        result.outcome = isOutcomeUnknown(result.error) ? WalkInOutcome::outcomeUnknown : WalkInOutcome::failed;
    }
    co_return result;
}

} // namespace glimmerpad::checkin
