#pragma once

// When the optional report sections show, and when a summary has anything to export.

#include "core/models/report_types.h"

#include <optional>

namespace glimmerpad::reporting {

// Any package, expired package or unused certificate; the amounts play no part.
bool packageLiabilityHasActivity(const std::optional<reports::PackageLiabilitySummary>& summary);
// Issued, redeemed or outstanding above zero, an adjustment, a transaction or an active card.
bool giftCardsHaveActivity(const std::optional<reports::GiftCardSummary>& summary);
// Earned or redeemed points, a redeemed value or active members.
bool loyaltyHasActivity(const std::optional<reports::LoyaltySummary>& summary);
// The e-gift figures when there are any and one of their five amounts is not zero.
std::optional<reports::EgiftReportSummary> shownEgift(const reports::GiftCardSummary& summary);
// Whether the gift card CSV holds a line under its header: top cards or e-gift figures.
bool giftCardExportable(const std::optional<reports::GiftCardSummary>& summary);

// The sections' own rules: the store's setting on or not read yet shows the section, else its
// activity does; the catalogue's live packages or certificates show the package liability, else its
// activity does (a catalogue list not read counts as empty).
struct OptionalSectionInputs {
    std::optional<bool> giftCardSaleEnabled;
    std::optional<bool> loyaltyEnabled;
    std::optional<bool> catalogueHasActivePackages;
    std::optional<bool> catalogueHasActiveCertificates;
    std::optional<reports::GiftCardSummary> giftCards;
    std::optional<reports::LoyaltySummary> loyalty;
    std::optional<reports::PackageLiabilitySummary> packageLiability;
};
bool showGiftCards(const OptionalSectionInputs& in);
bool showLoyalty(const OptionalSectionInputs& in);
bool showPackageLiability(const OptionalSectionInputs& in);

} // namespace glimmerpad::reporting
