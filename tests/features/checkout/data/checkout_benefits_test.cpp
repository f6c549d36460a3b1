/*
 * Checks two helpers on hand-built data: benefitPackageLines, which pairs service lines with the
 * customer packages that can cover them, and storedValueSummary, which adds up value cards. The
 * builders take what differs between cases and fix the rest, and keysOf flattens a result into one
 * string, so a table row can compare which lines show, in what order and with which package.
 */
#include "features/checkout/data/checkout_benefits.h"

#include <gtest/gtest.h>

namespace glimmerpad::checkout {
namespace {

models::CheckoutServiceLine benefitLine(const char* key, std::int64_t serviceId,
                                        std::optional<std::int64_t> packageId = std::nullopt) {
    models::CheckoutServiceLine l;
    l.key = QString::fromUtf8(key);
    l.name = QStringLiteral("Gel manicure");
    l.serviceId = serviceId;
    l.price = Money::fromCents(4000);
    l.customerPackageId = packageId;
    return l;
}

models::CustomerPackageDto benefitPackage(std::int64_t id, std::optional<int> sessions, std::vector<std::int64_t> categories) {
    models::CustomerPackageDto p;
    p.id = id;
    p.name = QStringLiteral("Nails x10");
    p.type = QStringLiteral("session");
    p.status = QStringLiteral("active");
    p.remainingSessions = sessions;
    p.categoryIds = std::move(categories);
    return p;
}

// Writes "a=redeems " for a line that already uses a package, "a+70 " for one that is offered
// package 70, and the bare key when it has neither. Redeeming is tested first, so an offer on a
// redeeming line would not be visible here.
std::string keysOf(const std::vector<BenefitPackageLine>& lines) {
    std::string out;
    for (const auto& l : lines) {
        out += l.key.toStdString();
        out += l.redeemedPackageId ? "=redeems" : l.offeredPackageId ? "+" + std::to_string(*l.offeredPackageId) : "";
        out += " ";
    }
    return out;
}

TEST(CheckoutBenefits, PackageBlockListsWhatCanTakeOrGiveBackASession) {
    // Service 5 belongs to category 3 and service 6 to category 9, so a package for category 3
    // covers only the first.
    const std::map<std::int64_t, std::int64_t> categories{{5, 3}, {6, 9}};
    const auto oneLeft = benefitPackage(70, 1, {3});
    auto certificate = benefitLine("c", 5);
    certificate.voucherId = 12;
    struct Case {
        const char* name;
        std::vector<models::CheckoutServiceLine> lines;
        std::vector<models::CustomerPackageDto> packages;
        std::map<std::int64_t, std::int64_t> categories;
        std::string shown;
    };
    // An offer does not use up a session: with one left, both a and b are offered it. Once a
    // redeems it, 1 - 1 leaves 0 and b disappears. In the last case the package has no session
    // count, yet b stays out because the empty category map gives its service no category to
    // match.
    const Case cases[] = {
        {"two lines of one service, one session left", {benefitLine("a", 5), benefitLine("b", 5)}, {oneLeft}, categories,
         "a+70 b+70 "},
        {"the first redeems it: the second no longer qualifies", {benefitLine("a", 5, 70), benefitLine("b", 5)},
         {oneLeft}, categories, "a=redeems "},
        {"a redeeming line stays when nothing else is left", {benefitLine("a", 6, 70)}, {}, categories, "a=redeems "},
        {"a line paid by a gift certificate never shows", {certificate}, {oneLeft}, categories, ""},
        {"a service of another category", {benefitLine("a", 6)}, {oneLeft}, categories, ""},
        {"categories still loading: only the redeeming line", {benefitLine("a", 5, 70), benefitLine("b", 5)},
         {benefitPackage(71, std::nullopt, {3})}, {}, "a=redeems "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(keysOf(benefitPackageLines(c.lines, c.packages, c.categories)), c.shown);
    }
    const auto sessions = benefitPackageLines({benefitLine("a", 5)}, {benefitPackage(70, 4, {3})}, categories);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].sessionsLeft, 4);
}

TEST(CheckoutBenefits, StoredValueSumsTheQuotesCards) {
    const auto none = storedValueSummary({});
    EXPECT_EQ(none.names, QStringLiteral("—"));
    EXPECT_EQ(none.total, Money());
    QuotedValueCard a;
    a.name = QStringLiteral("Gold card");
    a.remainingValue = Money::fromCents(12050);
    QuotedValueCard b;
    b.name = QStringLiteral("Spa credit");
    b.remainingValue = Money::fromCents(999);
    // The names are joined in card order and the cents add up: 12050 + 999 = 13049.
    const auto two = storedValueSummary({a, b});
    EXPECT_EQ(two.names, QStringLiteral("Gold card, Spa credit"));
    EXPECT_EQ(two.total, Money::fromCents(13049));
}

} // namespace
} // namespace glimmerpad::checkout
