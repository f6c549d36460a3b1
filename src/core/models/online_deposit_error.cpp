/*
 * Turns each deposit error into a fixed text code through one switch; the strings are literals, so
 * the returned pointer stays valid for the whole run and needs no freeing.
 */
#include "core/models/online_deposit_error.h"

namespace glimmerpad {

const char* onlineDepositErrorCode(OnlineDepositError error) {
    // There is no default case, so a compiler can warn when a new enumerator lacks a code.
    switch (error) {
    case OnlineDepositError::Offline: return "offline";
    case OnlineDepositError::ResultUnknown: return "resultUnknown";
    case OnlineDepositError::OldPrimary: return "oldPrimary";
    case OnlineDepositError::NotOnboarded: return "notOnboarded";
    case OnlineDepositError::NoAccess: return "noAccess";
    case OnlineDepositError::CreditedAtCheckout: return "creditedAtCheckout";
    case OnlineDepositError::SurplusBooked: return "surplusBooked";
    case OnlineDepositError::InProgress: return "inProgress";
    case OnlineDepositError::RefundInProgress: return "refundInProgress";
    case OnlineDepositError::WrongState: return "wrongState";
    case OnlineDepositError::BookingMismatch: return "bookingMismatch";
    case OnlineDepositError::NotFound: return "notFound";
    case OnlineDepositError::HandledExternally: return "handledExternally";
    case OnlineDepositError::Refused: return "refused";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "refused";
}

} // namespace glimmerpad
