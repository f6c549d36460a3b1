#pragma once

#include "core/utils/app_language.h"

#include <QString>

#include <optional>
#include <string>

namespace glimmerpad {

// Where a refusal is read. The catalogue holds one text per refusal code, in the staff's words; a
// step whose screen says more about a code (the same code means something narrower there) has its
// own words for it beside the catalogue, and reads the catalogue for every other code.
enum class RefusalVoice {
    shared,           // the catalogue's own words
    checkout,         // taking payment
    egift,            // looking up and paying with an e-gift card
    egiftRelease,     // releasing an e-gift payment from a ticket
    egiftPayOut,      // paying a failed e-gift return out of the cash drawer
    ticketEdit,       // a change to a ticket
    certificateSale,  // voiding a ticket that sold a Gift Certificate
    billDeposit,      // a bill's online deposit in a refund or void
    voidDeposit,      // the deposit choice of a void
    exchange,         // an exchange of items
    ticketMerge,      // merging tickets
    partyTicket,      // a package used on a group booking's shared ticket
    cardHold,         // a card reversal refused because of the Gift Certificates the sale sold
    cardHoldPackage,  // the same, because of a package the sale sold
    appointment,      // a booking or a change in the appointment book, and a decision on a booking request
};

// The words of a refusal code (the reply's "error") in the language: the voice's own words first,
// else the catalogue's; none for a code neither knows.
std::optional<QString> refusalWords(AppLanguage language, const std::string& code,
                                    RefusalVoice voice = RefusalVoice::shared);

} // namespace glimmerpad
