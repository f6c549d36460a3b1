#pragma once

// The checkout's one client of the primary's /api/egift routes: look a card up, take a deduction as
// a payment, follow, retry and release it, tell the primary a card charge for the rest started, and
// pay a failed return in cash. A deduction moves real money, so a lost answer is told from a
// refusal: the ticket's open deduction is read back before the failure is given up.

#include "core/models/json_view.h"
#include "features/checkout/data/checkout_client.h"
#include "features/checkout/data/stored_value_ports.h"

#include <QCoro/QCoroTask>

namespace glimmerpad::checkout {

EgiftDeductionDto egiftDeductionFromJson(models::JsonView object);
EgiftLookupResult egiftLookupFromJson(models::JsonView object);

class EgiftRepository final : public EgiftPort {
public:
    explicit EgiftRepository(ClientSource client) : client_(std::move(client)) {}

    QCoro::Task<std::optional<EgiftDeductionDto>> openDeduction(std::int64_t ticketId) override;
    QCoro::Task<EgiftDeductionDto> release(std::int64_t deductionId) override;
    QCoro::Task<EgiftLookupResult> lookup(QString cardNumber) override;
    QCoro::Task<EgiftCreated> create(EgiftCreateRequest request) override;
    QCoro::Task<EgiftDeductionDto> retry(std::int64_t deductionId, std::int64_t ticketId) override;
    QCoro::Task<EgiftDeductionDto> cardStarted(std::int64_t deductionId, bool started) override;
    QCoro::Task<> resolveWithCash(std::int64_t returnId);

private:
    QCoro::Task<std::optional<EgiftDeductionDto>> openOrNone(std::int64_t ticketId);
    ClientSource client_;
};

} // namespace glimmerpad::checkout
