#pragma once

#include "core/models/card_reversal_hold_dto.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace glimmerpad::network {
class ApiClient;
class ApiError;
struct ApiReply;
}

namespace glimmerpad::card_transactions {

using models::CardReversalHoldDto;

// Another key holds the ticket's card reversal; what() is "CardReversalInProgress(ticket <id>)".
struct CardReversalInProgress : std::runtime_error {
    explicit CardReversalInProgress(CardReversalHoldDto hold);
    CardReversalHoldDto hold;
};

// The hold was not granted for any other reason: no answer, an answer that does not read, another
// refusal. `cause` is the failure; `status` and `body` are the primary's answer when it gave one (the
// caller reads its refusal code there). what() is "CardReversalHoldUnavailable(<cause>)".
struct CardReversalHoldUnavailable : std::runtime_error {
    CardReversalHoldUnavailable(std::exception_ptr cause, std::optional<int> status, std::string body);
    // A refusal as the primary gave it, without a failure of the client's (fakes).
    CardReversalHoldUnavailable(std::optional<int> status, std::string body);
    std::exception_ptr cause;
    std::optional<int> status;
    std::string body;
};

// A new hold key: a random version 4 UUID in its 36-character text form. One is made per attempt of a
// card void or refund, and its preview, hold, release and record all carry it.
std::string newCardReversalHoldKey();

// The primary's card reversal holds: one per ticket, taken before a card void or refund reaches the
// terminal and given up by the record of the reversal, the holder's release or a manager's clear.
// Each request gives up after 5 s, is never buffered for replay and leaves a one-time elevation in
// force (save `clear`, which spends it). Failures other than acquire's are the client's errors
// (network::ApiError) or models::JsonDecodeError.
class CardReversalHoldRepository {
public:
    explicit CardReversalHoldRepository(std::shared_ptr<network::ApiClient> client) : client_(std::move(client)) {}

    // Every hold on the primary; a null answer is none.
    QCoro::Task<std::vector<CardReversalHoldDto>> list();
    // Takes the ticket's hold under `key`, or confirms that `key` holds it. Throws
    // CardReversalInProgress when another key holds it, CardReversalHoldUnavailable otherwise.
    QCoro::Task<CardReversalHoldDto> acquire(std::string key, std::int64_t ticketId, QString purpose, Money amount,
                                             std::optional<std::string> origMerchantOrderNo = std::nullopt,
                                             std::optional<std::int64_t> voucherId = std::nullopt);
    // Gives the hold back; the reply as it came.
    QCoro::Task<network::ApiReply> release(std::string key, std::int64_t ticketId);
    // A manager's attestation that the terminal batch shows no refund or void of the sale;
    // `actionToken`: the token of the manager's elevation, when the signed-in staff lacks the right.
    QCoro::Task<> clear(std::int64_t ticketId, std::optional<QString> reason = std::nullopt,
                        std::optional<std::string> actionToken = std::nullopt);

    // The hold a 409 "card_reversal_in_progress" carries; none for any other failure, and when the
    // hold it carries does not read.
    static std::optional<CardReversalHoldDto> heldBy(const network::ApiError& error);

private:
    std::shared_ptr<network::ApiClient> client_;
};

} // namespace glimmerpad::card_transactions
