#pragma once

namespace glimmerpad {

// Why a call of the online deposit list or of a deposit action failed.
enum class OnlineDepositError {
    Offline, ResultUnknown, OldPrimary, NotOnboarded, NoAccess, CreditedAtCheckout, SurplusBooked,
    InProgress, RefundInProgress, WrongState, BookingMismatch, NotFound, HandledExternally, Refused
};

// The error's name as events and reason codes carry it ("resultUnknown").
const char* onlineDepositErrorCode(OnlineDepositError error);

} // namespace glimmerpad
