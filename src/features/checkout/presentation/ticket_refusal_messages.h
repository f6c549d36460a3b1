#pragma once

// One sentence in the active language for a failed ticket request: what happened and what to do.
// Pure: they read the failure and never retry, log or change anything.

#include "features/card_transactions/presentation/card_reversal_hold_note.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <exception>
#include <optional>

namespace glimmerpad::ticket {

struct RefusalOptions {
    DeviceNameLookup roster;     // names the device holding a card sale
    bool voucherSale = false;    // the ticket sells gift certificates
};

// The general message of every ticket edit; always a text.
QString ticketEditErrorMessage(const std::exception_ptr& failure, const RefusalOptions& options = {});
// A refused bill reversal (refund, void or their previews): deposit refusals get the deposit
// texts, everything else the general message.
QString billReversalErrorMessage(const std::exception_ptr& failure, const RefusalOptions& options = {});
// The text of a refusal about the bill's online deposit by its code ("deposit_reversal_pending", ...),
// with the figures the reply carries; none for a code that is no deposit refusal.
std::optional<QString> billDepositErrorText(const std::string& code, const nlohmann::json& body);
// A refused refund or reversal preview: a text only for the refusals it explains.
std::optional<QString> refundPreviewRefusalMessage(const std::exception_ptr& failure, const RefusalOptions& options = {});
// A refused exchange or exchange preview.
std::optional<QString> exchangeRefusalMessage(const std::exception_ptr& failure, const RefusalOptions& options = {});
// The terminal reversed the card but the primary refused to record it.
std::optional<QString> cardReversalRecordRefusal(const std::exception_ptr& failure);
// A void refused because of its deposit decision.
std::optional<QString> voidDepositRefusalMessage(const std::exception_ptr& failure);
// A void that can never succeed: the flow stops offering it. Only a 409 says so.
bool isFinalVoidRefusal(const std::exception_ptr& failure);
// The source ticket that stopped a merge, when the reply names one.
std::optional<std::int64_t> ticketMergeFailedTicketId(const std::exception_ptr& failure);
QString ticketMergeErrorMessage(const std::exception_ptr& failure);

} // namespace glimmerpad::ticket
