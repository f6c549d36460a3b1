// When the optional report sections show, and what the discount, loyalty, gift card, package
// liability and close-out history sections show of their figures.

#include "features/reporting/presentation/program_sections.h"
#include "features/reporting/presentation/section_visibility.h"
#include "features/session/presentation/session_history_model.h"
#include "shared/l10n/app_localizations.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::reporting;

namespace {

// A missing key gives an empty string, the same as an empty text, so a check against an empty
// string can't tell the two apart.
QString text(const QVariantMap& m, const char* key) { return m.value(QString::fromLatin1(key)).toString(); }

// Keeps the order of the list and adds an empty entry where an item lacks the key, so one
// comparison with a QStringList checks the number of items, their order and their texts.
QStringList values(const QVariantList& items, const char* key) {
    QStringList out;
    for (const QVariant& v : items)
        out << v.toMap().value(QString::fromLatin1(key)).toString();
    return out;
}

} // namespace

TEST(ReportSections, TheOptionalSectionsFollowTheirSettingsOrTheirActivity) {
    reports::GiftCardSummary quietCards;
    reports::GiftCardSummary adjusted;
    // A single figure other than zero is enough to count as activity, and it may be negative: a
    // correction of -5.00 shows the gift card section. For loyalty one cent of redeemed value does
    // the same.
    adjusted.adjustAmount = Money::fromCents(-500);
    reports::LoyaltySummary quietPoints;
    reports::LoyaltySummary redeemedOnly;
    redeemedOnly.redeemedValue = Money::fromCents(1);
    reports::PackageLiabilitySummary noPackages;
    noPackages.totalOutstanding = Money::fromCents(9900); // amounts alone are no activity
    reports::PackageLiabilitySummary certificatesOnly;
    certificatesOnly.unusedVoucherCount = 1;
    struct Case {
        const char* name;
        // The cases fill this by position: two settings first, then the two catalogue flags for
        // packages and certificates, then the gift card, loyalty and package summaries. Changing
        // the order of the fields would shift the meaning of the rows below, often without a
        // compile error.
        OptionalSectionInputs in;
        bool giftCards, loyalty, packages;
    };
    // Gift cards and loyalty show while their settings are unknown and hide only when these are
    // off and no activity is found. Package liability starts the other way round: it stays hidden
    // until a catalogue flag is true or the summary counts something, and the two settings have no
    // say in it, as the "settings on" case shows.
    const Case cases[] = {
        {"settings still loading, nothing read", {}, true, true, false},
        {"settings off, no activity", {false, false, std::nullopt, std::nullopt, quietCards, quietPoints, noPackages}, false, false, false},
        {"settings off, activity", {false, false, std::nullopt, std::nullopt, adjusted, redeemedOnly, certificatesOnly}, true, true, true},
        {"settings on", {true, true, false, false, quietCards, quietPoints, noPackages}, true, true, false},
        {"a live package in the catalogue", {false, false, true, false, std::nullopt, std::nullopt, std::nullopt}, false, false, true},
        {"a live certificate in the catalogue", {false, false, false, true, std::nullopt, std::nullopt, noPackages}, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(showGiftCards(c.in), c.giftCards);
        EXPECT_EQ(showLoyalty(c.in), c.loyalty);
        EXPECT_EQ(showPackageLiability(c.in), c.packages);
    }
}

TEST(ReportSections, GiftCardsExportWithTopCardsOrAnEgiftCentAndSplitAClawBack) {
    // The e-gift part is present here but all zero, which differs from having none. Neither that
    // nor the 100.00 issued makes the section exportable.
    reports::GiftCardSummary zeros;
    zeros.issuedAmount = Money::fromCents(10000);
    zeros.egift = reports::EgiftReportSummary{};
    // Copies the summary with its e-gift part already in place, so the next line may write through
    // it. That one cent is the only difference between the two.
    reports::GiftCardSummary cent = zeros;
    cent.egift->pendingCents = 1;
    reports::GiftCardSummary top;
    // The negative amount is the card's net and the closing false its active flag, both read back
    // at the end of this test. There is no e-gift part, so the card alone makes the summary
    // exportable.
    top.topCards.push_back({7, "GC-0007", Money::fromCents(2500), 2, Money::fromCents(-1250), false});
    EXPECT_FALSE(giftCardExportable(std::nullopt));
    EXPECT_FALSE(giftCardExportable(zeros)) << "period amounts and e-gift zeros give no CSV line";
    EXPECT_TRUE(giftCardExportable(cent));
    EXPECT_TRUE(giftCardExportable(top));

    setActiveLanguage(AppLanguage::English);
    // An all-zero e-gift part gives no lines at all, but one cent in any place brings the whole
    // block: the next check finds five lines, four of them $0.00.
    EXPECT_TRUE(giftCardView(zeros).value(QStringLiteral("egift")).toList().isEmpty());
    EXPECT_EQ(values(giftCardView(cent).value(QStringLiteral("egift")).toList(), "amount"),
              (QStringList{"$0.00", "$0.00", "$0.01", "$0.00", "$0.00"}));
    EXPECT_TRUE(giftCardView(zeros).value(QStringLiteral("refundSplit")).toList().isEmpty());
    // The refund split works the same way: it is empty without a claw-back, and with one it shows
    // both parts, the zero part keeping its minus sign.
    reports::GiftCardSummary clawBack;
    clawBack.promoBonusClawbackAmount = Money::fromCents(500);
    EXPECT_EQ(values(giftCardView(clawBack).value(QStringLiteral("refundSplit")).toList(), "amount"),
              (QStringList{"-$0.00", "-$5.00"}));
    const QVariantMap card = giftCardView(top).value(QStringLiteral("topCards")).toList().value(0).toMap();
    EXPECT_EQ(text(card, "net"), QStringLiteral("-$12.50"));
    EXPECT_EQ(text(card, "tone"), QStringLiteral("negative"));
    EXPECT_FALSE(card.value(QStringLiteral("active")).toBool());
}

TEST(ReportSections, DiscountAndLoyaltyFiguresReadAsWritten) {
    setActiveLanguage(AppLanguage::English);
    // The total discount and the ticket count stay zero here, and these decide whether the section
    // is empty; the 8.00 of manual discount changes nothing.
    reports::DiscountSummary manualOnly;
    manualOnly.manualDiscount = Money::fromCents(800);
    EXPECT_TRUE(discountView(manualOnly).value(QStringLiteral("empty")).toBool()) << "manual and coupon play no part";
    reports::DiscountSummary one;
    one.totalDiscount = Money::fromCents(800);
    one.ticketsWithDiscount = 1;
    EXPECT_FALSE(discountView(one).value(QStringLiteral("empty")).toBool());
    EXPECT_EQ(text(discountView(one), "caption"), QStringLiteral("1 tickets applied discount"));
    reports::LoyaltySummary points;
    points.earnedPoints = 12345;
    points.activeMembers = 1500;
    const QVariantMap view = loyaltyView(points);
    // Points are grouped by thousands, but the member count in the tiles is not: 12345 reads
    // 12,345 while 1500 stays 1500.
    EXPECT_EQ(text(view, "earned"), QStringLiteral("12,345 pts"));
    EXPECT_EQ(values(view.value(QStringLiteral("tiles")).toList(), "value"), (QStringList{"$0.00", "1500"}));
    setActiveLanguage(AppLanguage::TraditionalChinese);
    // The same summary is turned into a view again, since the caption is made in the language
    // active at the time of the call.
    EXPECT_EQ(text(discountView(one), "caption"), QStringLiteral("共 1 張票套用折扣"));
    setActiveLanguage(AppLanguage::English);
}

TEST(ReportSections, PackageTablesShowFiveRowsUntilExpanded) {
    setActiveLanguage(AppLanguage::English);
    // Each customer is named after their index, so the name in the last visible row tells how far
    // the table reaches: with five rows shown it is "4".
    const auto rows = [](int n) {
        std::vector<reports::PackageLiabilityRow> out(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            out[std::size_t(i)].customerName = std::to_string(i);
        return out;
    };
    struct Case {
        int rows;
        bool expanded;
        int shown;
        const char* link;
    };
    // The link counts the hidden rows, 7 - 5 = 2. With exactly five rows nothing is hidden, so
    // there is no link, not even "Show less" when the table is expanded.
    for (const Case& c : {Case{5, false, 5, ""}, Case{7, false, 5, "Show 2 more"}, Case{7, true, 7, "Show less"},
                          Case{5, true, 5, ""}}) {
        SCOPED_TRACE(std::to_string(c.rows) + (c.expanded ? " expanded" : ""));
        const QVariantMap t = packageTable(rows(c.rows), c.expanded);
        EXPECT_EQ(t.value(QStringLiteral("rows")).toList().size(), c.shown);
        EXPECT_EQ(t.value(QStringLiteral("rows")).toList().last().toMap().value(QStringLiteral("customer")).toString(),
                  QString::number(c.shown - 1));
        EXPECT_EQ(text(t, "link"), QString::fromLatin1(c.link));
    }
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(text(packageTable(rows(7), false), "link"), QStringLiteral("顯示更多 2 筆"));
    setActiveLanguage(AppLanguage::English);

    // The voucher amount is kept apart from totalOutstanding, and the view adds the two: 10.00 +
    // 40.00 = 50.00.
    reports::PackageLiabilitySummary certificates;
    certificates.unusedVoucherCount = 2;
    certificates.unusedVoucherOutstanding = Money::fromCents(4000);
    certificates.totalOutstanding = Money::fromCents(1000);
    const QVariantMap view = packageLiabilityView(certificates);
    EXPECT_FALSE(view.value(QStringLiteral("empty")).toBool());
    EXPECT_EQ(text(view, "outstanding"), QStringLiteral("$50.00")) << "the certificates count in the outstanding tile";
    EXPECT_EQ(text(view, "vouchers"), QStringLiteral("Unused Gift Certificates: 2 · $40.00"));
    EXPECT_TRUE(packageLiabilityView({}).value(QStringLiteral("empty")).toBool());
}

TEST(ReportSections, TheCloseOutHistoryRowsReadTheirSessions) {
    setActiveLanguage(AppLanguage::English);
    const auto at = [](int h, int m) { return QDateTime(QDate(2025, 3, 12), QTime(h, m)); };
    session::SessionDto closed;
    closed.id = 41;
    closed.status = QStringLiteral("closed");
    // The business date is a day before the opening time, as with a session that belongs to the
    // previous day, so the date column can only pass if it is read from this field.
    closed.businessDate = QStringLiteral("2025-03-11");
    closed.openedAt = at(9, 2);
    closed.closedAt = at(18, 45);
    closed.closedByName = QStringLiteral("<b>Grace</b>");
    closed.grossSales = Money::fromCents(93100);
    session::SessionDto open;
    open.id = 42;
    open.status = QStringLiteral("open");
    // Text that can't be read as a date is shown as it stands, neither dropped nor replaced.
    open.businessDate = QStringLiteral("day two");
    open.openedAt = at(9, 0);
    // Both figures are set and differ, so the expected $12.50 proves that net is preferred; gross
    // is used only where net is missing.
    open.netSales = Money::fromCents(1250);
    open.grossSales = Money::fromCents(9999);
    // Net was never set on the closed session either, so with gross removed no amount is left and
    // the row falls back to $0.00.
    session::SessionDto nothing = closed;
    nothing.grossSales.reset();
    const QVariantList rows = session::sessionHistoryRows({closed, open, nothing});
    ASSERT_EQ(rows.size(), 3);
    const QVariantMap c = rows[0].toMap(), o = rows[1].toMap(), n = rows[2].toMap();
    EXPECT_EQ(text(c, "date"), QStringLiteral("03/11/2025"));
    EXPECT_EQ(text(c, "span"), QStringLiteral("09:02 – 18:45"));
    EXPECT_EQ(text(c, "closedBy"), QStringLiteral("Closed by <b>Grace</b>")) << "the name as it is, shown as plain text";
    EXPECT_EQ(text(c, "amount"), QStringLiteral("$931.00")) << "gross stands in for net";
    EXPECT_EQ(text(c, "status"), QStringLiteral("Closed"));
    EXPECT_EQ(text(o, "date"), QStringLiteral("day two"));
    // Without a closing time the span ends after the dash, which tells a running session from a
    // closed one.
    EXPECT_EQ(text(o, "span"), QStringLiteral("09:00 –"));
    EXPECT_EQ(text(o, "closedBy"), QString());
    EXPECT_EQ(text(o, "amount"), QStringLiteral("$12.50"));
    EXPECT_EQ(text(o, "status"), QStringLiteral("Open"));
    EXPECT_EQ(text(n, "amount"), QStringLiteral("$0.00"));
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_EQ(text(session::sessionHistoryRows({closed}).value(0).toMap(), "closedBy"), QStringLiteral("结班：<b>Grace</b>"));
    EXPECT_EQ(text(session::sessionHistoryRows({open}).value(0).toMap(), "status"), QStringLiteral("营业中"));
    setActiveLanguage(AppLanguage::English);
}
