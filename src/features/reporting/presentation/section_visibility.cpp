/*
 * Decides which optional report sections appear and whether gift card figures can be exported,
 * from summaries and settings that may not have been read yet. A missing summary counts as no
 * activity.
 */
#include "features/reporting/presentation/section_visibility.h"

namespace glimmerpad::reporting {

bool packageLiabilityHasActivity(const std::optional<reports::PackageLiabilitySummary>& s) {
    return s && (!s->rows.empty() || !s->expiredRows.empty() || s->unusedVoucherCount > 0);
}

bool giftCardsHaveActivity(const std::optional<reports::GiftCardSummary>& s) {
    // The adjustment is tested against zero, not for being positive, so a net adjustment of -5
    // counts as activity too.
    return s && (s->issuedAmount.isPositive() || s->redeemedAmount.isPositive() || !s->adjustAmount.isZero() ||
                 s->outstandingBalance.isPositive() || s->txnCount > 0 || s->activeCardCount > 0);
}

bool loyaltyHasActivity(const std::optional<reports::LoyaltySummary>& s) {
    return s && (s->earnedPoints > 0 || s->redeemedPoints > 0 || s->redeemedValue.isPositive() || s->activeMembers > 0);
}

std::optional<reports::EgiftReportSummary> shownEgift(const reports::GiftCardSummary& s) {
    if (!s.egift)
        return std::nullopt;
    const reports::EgiftReportSummary& e = *s.egift;
    if (e.redeemedCents == 0 && e.returnedCents == 0 && e.pendingCents == 0 && e.failedCents == 0 &&
        e.paidOutCashCents == 0)
        return std::nullopt;
    return e;
}

bool giftCardExportable(const std::optional<reports::GiftCardSummary>& s) {
    // Uses shownEgift() and not the raw field, so e-gift figures that are all zero don't make an
    // export by themselves.
    return s && (!s->topCards.empty() || shownEgift(*s).has_value());
}

bool showGiftCards(const OptionalSectionInputs& in) {
    // With the setting off, a single transaction in the range is enough to show the section.
    return !in.giftCardSaleEnabled || *in.giftCardSaleEnabled || giftCardsHaveActivity(in.giftCards);
}

bool showLoyalty(const OptionalSectionInputs& in) {
    return !in.loyaltyEnabled || *in.loyaltyEnabled || loyaltyHasActivity(in.loyalty);
}

bool showPackageLiability(const OptionalSectionInputs& in) {
    // An unread catalogue value counts as false here, the opposite of the unread settings above.
    return in.catalogueHasActivePackages.value_or(false) || in.catalogueHasActiveCertificates.value_or(false) ||
           packageLiabilityHasActivity(in.packageLiability);
}

} // namespace glimmerpad::reporting
