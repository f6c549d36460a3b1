#pragma once

// The checkout's rules that need no rows: the refusals of a request before anything is read, the
// legs' surcharge or cash discount with the terminal's real charge trusted over the server's figure,
// the deposit legs against the booking's credit, the completed ticket's figures and the points a sale
// earns and spends. Pure; the checkout route reads what they need and writes what they decide.

#include "core/checkout/checkout_request.h"
#include "core/database/tables/tickets_table.h"
#include "core/database/tables/unbooked_card_charges_table.h"
#include "core/pricing/checkout_pricing.h"
#include "core/pricing/tender_adjustment.h"
#include "core/sales/checkout_pricing_sources.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::db {
struct StoreSetting;
}

namespace glimmerpad::network {

struct CheckoutRefusal {
    int status = 0;
    std::string code;
    bool operator==(const CheckoutRefusal&) const = default;
};

// Gift cards, e-gift cards, store credit and value packages: legs that draw on a balance.
bool isStoredValueTender(const std::string& method);

// Whether the request pays with stored value or points: a sale of stored value may not.
bool paysWithStoredValue(const CheckoutRequest& request);

// The e-gift deductions the e-gift legs name, a leg without an integer id as none.
std::vector<std::optional<std::int64_t>> egiftDeductionsNamed(const CheckoutRequest& request);

// The first refusal of a request before any row is read: a tender the store does not know
// (400 "invalid_payment_method"), an unbooked charge on a leg that cannot carry one (400
// "invalid_unbooked_charge_leg"), e-gift legs that cannot be settled (409 "egift_deduction_invalid"),
// then a leg that would pay the customer instead of the store (409 "payment_amount_invalid"). A dry
// run checks the e-gift legs of a deduction still to be made.
std::optional<CheckoutRefusal> checkoutRequestRefusal(const CheckoutRequest& request, bool preflight);

// The deposit legs against the booking's credit: the credit is paid by exactly one leg of its amount.
std::optional<CheckoutRefusal> depositLegRefusal(const DepositCredit& credit, const std::vector<CheckoutLeg>& legs);

// The legs that apply unbooked charges become the card payments of those terminal sales: the stored
// bill as the amount, whatever the device sent, and the stored terminal result as the card. A plain card
// leg carrying the order number of a charge being applied would book that sale twice: refused
// (UnbookedChargeApplyException "named_twice"). Nothing changes without charges.
void bookUnbookedChargesAsLegs(std::vector<CheckoutLeg>& legs,
                               const std::map<std::int64_t, db::UnbookedCardCharge>& chargesById);

// One leg as it is booked.
struct PlannedTender {
    std::string method;
    Money amount;     // the bill paid; a deposit leg pays the booking's credit
    Money adjustment; // surcharge (+) or cash discount (−)
    std::optional<std::string> mismatchNote;
    Money cardAmount;             // what the card was charged, with a terminal result
    std::optional<Money> cardTip; // the tip its card row carries
};

struct TenderPlan {
    std::vector<PlannedTender> legs; // in request order
    pricing::TenderAdjustment adjusted;
    Money totalPaid;           // every leg's amount as sent, deposit legs included
    Money terminalCorrections; // what the terminals charged beyond the server's adjustments
    std::vector<std::string> mismatchNotes;
};

// The legs priced for the store's surcharge or cash discount. A card leg whose terminal charged another
// amount than the server's figure, to the cent, keeps the terminal's charge and a note for review.
TenderPlan planTenders(const CheckoutRequest& request, const pricing::CheckoutQuote& quote,
                       const DepositCredit& credit, const pricing::AdjustmentChoice& choice);

// What a sale adds to its ticket row: the priced totals, the store's rates, the adjustments of the
// legs and the review notes, the sales of stored value, the cashier's discount and exemption.
struct TicketCompletionInput {
    const db::Ticket* ticket = nullptr;
    const CheckoutRequest* request = nullptr;
    const pricing::CheckoutQuote* quote = nullptr;
    const db::StoreSetting* settings = nullptr;
    pricing::AdjustmentChoice choice;
    const TenderPlan* tenders = nullptr;
    bool taxablePackageLines = false;
    Money giftCardSaleTotal;
    Money packageSaleTotal;
    db::DateTime now;
};
db::TicketsCompanion completedTicketValues(const TicketCompletionInput& in);

// The points a first settlement earns on its spend base and the value of those it redeems; refused
// 409 "insufficient_points" beyond the balance or the total.
struct CheckoutPoints {
    std::int64_t earned = 0;
    std::int64_t redeemed = 0;
    Money value;
};
std::optional<CheckoutRefusal> checkoutPointsRefusal(std::int64_t balance, std::int64_t redeemed, Money value,
                                                     Money total);
CheckoutPoints checkoutPoints(Money spendBase, double earnPointsPerDollar, std::int64_t redeemed,
                              double redeemPointsPerDollar);

} // namespace glimmerpad::network
