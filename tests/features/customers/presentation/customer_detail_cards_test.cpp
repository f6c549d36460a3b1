// The customer detail's cards as staff read them: the loyalty tier card over the store's tiers, the
// visit drawer's account of one ticket, the visit table's pay-by and payer cells, and the overview's
// summary and recent visits over a spend summary.

#include "core/models/ticket_fixture.h"
#include "features/customers/presentation/customer_overview_view_model.h"
#include "features/customers/presentation/customer_packages_tab.h"
#include "features/customers/presentation/package_action_bar.h"
#include "features/customers/presentation/package_adjust_sheet_view_model.h"
#include "features/customers/presentation/package_usage_dialog_view_model.h"
#include "features/customers/presentation/customer_visit_detail_view_model.h"
#include "features/customers/presentation/customer_visit_labels.h"
#include "features/customers/presentation/membership_card.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"
#include "json_view_of.h"

#include <QSignalSpy>
#include <QVariantList>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::customers;

namespace {

// Builds one tier for the ladder. The minimum is in cents, so 25000 means $250, and the default
// colour lets a case that isn't about colour leave it out.
models::MembershipTierDto cardsTier(const char* name, std::int64_t minCents, const char* colour = "#5B57E0") {
    models::MembershipTierDto t;
    t.name = QString::fromUtf8(name);
    t.minSpend = Money::fromCents(minCents);
    t.colorHex = QString::fromLatin1(colour);
    return t;
}

// Only the spend varies. The 12,500 points worth $12.50, the join date and id 3 are fixed because
// the tests below compare against their formatted text or ask for that id.
CustomerMembershipDto cardsCustomer(std::int64_t spendCents) {
    CustomerMembershipDto c;
    c.customerId = 3;
    c.customerName = QStringLiteral("Mia Chen");
    c.totalSpend = Money::fromCents(spendCents);
    c.pointsBalance = 12500;
    c.pointsBalanceValue = Money::fromCents(1250);
    c.createdAt = QDateTime(QDate(2024, 3, 5), QTime(10, 0));
    return c;
}

// Reads one field from every ladder step, in the order the view gives them. Booleans become "true"
// or "false", and a step without the field adds an empty string, so a gap still shows in the
// joined text. A view without steps gives an empty list, which joins to "".
QStringList stepsField(const QVariantMap& view, const char* field) {
    QStringList out;
    for (const QVariant& s : view.value("steps").toList())
        out << s.toMap().value(field).toString();
    return out;
}

// Goes through the model's own fromJson, so each ticket case checks the parsing of its fields as
// well as the wording of the drawer.
models::TicketWithDetails visitTicket(const models::Json& json) { return models::TicketWithDetails::fromJson(glimmerpad::test::jsonView(json)); }

// Joins two fields of each row as "a | b", so one list comparison checks the number of rows, their
// order and both texts. A missing field leaves its side empty.
QStringList visitTexts(const QVariantList& rows, const char* a, const char* b) {
    QStringList out;
    for (const QVariant& r : rows)
        out << r.toMap().value(a).toString() + " | " + r.toMap().value(b).toString();
    return out;
}

} // namespace

// Runs the card over an empty, a one-tier and a three-tier store. The language is set by a free
// function and never passed to the view, so the test has to set it before building anything.
TEST(LoyaltyTierCard, PlacesTheSpendOnTheStoresLadder) {
    setActiveLanguage(AppLanguage::English);
    // The tiers are deliberately out of order: $2,000, $250, $1,000. The expected steps run
    // Bronze, Silver, Gold, so the view has to sort them by minimum spend itself.
    const std::vector<models::MembershipTierDto> three{cardsTier("Gold", 200000), cardsTier("Bronze", 0 + 25000),
                                                       cardsTier("Silver", 100000)};
    // The second member governs the points badge: with false, the next test expects showPoints to
    // be false.
    const LoyaltySettings on{1, true};
    struct Case {
        const char* name;
        std::vector<models::MembershipTierDto> tiers;
        std::int64_t spendCents;
        const char* tierName;
        // Progress runs from the current tier's minimum to the next one's. Exactly at Silver it is
        // (1000 - 1000) / (2000 - 1000) = 0. With no tier reached yet it runs from zero: 125 / 500
        // = 0.25 and 100 / 250 = 0.4. With nothing left to reach it is 1.
        double progress;
        // Whole dollar amounts drop their cents ("$125") while others keep them ("$120.50"). The
        // second figure is what is still missing, so 12500 cents against a minimum of 50000 leaves
        // $375.
        const char* label;
        // A step counts as reached when the spend equals its minimum, so $1,000 reaches Silver.
        // The string is empty for a store with no tiers or just one, where the card has no step
        // values to show.
        const char* reached; // per ladder step
        // The first step has nothing before it, so its entry stays false even when it is reached.
        // A later connector is solid once the step it leads to is reached: at $1,000 the one into
        // Silver is, the one into Gold isn't.
        const char* solid;   // connector before each step
    } cases[] = {
        {"no tiers", {}, 12050, "No tier yet", 1, "$120.50", "", ""},
        {"one tier above the spend", {cardsTier("VIP", 50000)}, 12500, "No tier yet", 0.25, "$125 spent / $375 to VIP", "", ""},
        {"at a tier's minimum", three, 100000, "Silver", 0, "$1,000 spent / $1,000 to Gold", "true,true,false", "false,true,false"},
        {"above the top", three, 350000, "Gold", 1, "$3,500 spent · top tier reached", "true,true,true", "false,true,true"},
        {"below the lowest", three, 10000, "No tier yet", 0.4, "$100 spent / $150 to Bronze", "false,false,false",
         "false,false,false"},
    };
    for (const Case& c : cases) {
        // Adds the case name to any failure message below, since every case fails on the same
        // lines.
        SCOPED_TRACE(c.name);
        const QVariantMap view = loyaltyTierCardView(cardsCustomer(c.spendCents), c.tiers, on);
        EXPECT_EQ(view.value("tierName").toString(), QString::fromUtf8(c.tierName));
        // Compares with a small tolerance, because fractions such as 0.4 have no exact binary
        // form.
        EXPECT_DOUBLE_EQ(view.value("progress").toDouble(), c.progress);
        EXPECT_EQ(view.value("progressLabel").toString(), QString::fromUtf8(c.label));
        EXPECT_EQ(stepsField(view, "reached").join(','), QString::fromLatin1(c.reached));
        EXPECT_EQ(stepsField(view, "solidBefore").join(','), QString::fromLatin1(c.solid));
    }
    const QVariantMap top = loyaltyTierCardView(cardsCustomer(350000), three, on);
    EXPECT_EQ(stepsField(top, "name").join(','), QStringLiteral("Bronze,Silver,Gold"));
    // Ladder thresholds use a shorter form than the progress label: 100000 cents reads "$1k" here
    // but "$1,000" there.
    EXPECT_EQ(stepsField(top, "threshold").join(','), QStringLiteral("$250,$1k,$2k"));
    // All three steps are reached at $3,500, but only the highest of them is the current one.
    EXPECT_EQ(stepsField(top, "current").join(','), QStringLiteral("false,false,true"));
    // Gold gets a foreground of its own and not the #5B57E0 the tier carries. Upper-casing keeps
    // the letter case of the hex digits out of the comparison.
    EXPECT_EQ(top.value("tierForeground").toString().toUpper(), QStringLiteral("#A85500"));
    EXPECT_EQ(top.value("memberSince").toString(), QStringLiteral("Mar 5, 2024"));
    EXPECT_EQ(top.value("points").toString(), QStringLiteral("12,500 pts"));
    EXPECT_EQ(top.value("pointsValue").toString(), QStringLiteral("($12.50 value)"));

    setActiveLanguage(AppLanguage::TraditionalChinese);
    const QVariantMap zh = loyaltyTierCardView(cardsCustomer(100000), three, on);
    // The tier name is the store's own data, so "Gold" stays as it is inside the translated
    // sentence, and the money keeps its dollar format.
    EXPECT_EQ(zh.value("progressLabel").toString(), QString::fromUtf8("已消費 $1,000 / 距離Gold還差 $1,000"));
    EXPECT_EQ(zh.value("memberSince").toString(), QStringLiteral("Mar 5, 2024")) << "English dates in every language";
    EXPECT_EQ(zh.value("points").toString(), QString::fromUtf8("12,500 分"));
    EXPECT_EQ(loyaltyTierCardView(cardsCustomer(0), {}, on).value("tierName").toString(), QString::fromUtf8("尚未達到等級"));
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_EQ(loyaltyTierCardView(cardsCustomer(350000), three, on).value("progressLabel").toString(),
              QString::fromUtf8("已消费 $3,500 · 已达最高等级"));
    // Puts English back for whatever runs next in this process. A failed EXPECT doesn't leave the
    // test, so this line still runs after a mismatch above.
    setActiveLanguage(AppLanguage::English);
}

TEST(LoyaltyTierCard, ArtworkPointsAndJoinDate) {
    setActiveLanguage(AppLanguage::English);
    // Surrounding spaces and letter case don't matter when a tier name is matched to its artwork.
    // A name without artwork, such as Diamond, falls back to "other".
    EXPECT_EQ(tierArtwork(QStringLiteral("  GOLD ")), QStringLiteral("gold"));
    EXPECT_EQ(tierArtwork(QStringLiteral("Platinum")), QStringLiteral("platinum"));
    EXPECT_EQ(tierArtwork(QStringLiteral("Diamond")), QStringLiteral("other"));
    // Diamond starts at 0, so the $10 spend below already reaches it. Ruby's "zz" isn't a colour
    // at all, and a ladder holding such a tier must still build.
    const std::vector<models::MembershipTierDto> own{cardsTier("Diamond", 0, "#3366CC"), cardsTier("Ruby", 500000, "zz")};
    const QVariantMap diamond = loyaltyTierCardView(cardsCustomer(1000), own, LoyaltySettings{1, true});
    EXPECT_EQ(diamond.value("tierArtwork").toString(), QStringLiteral("other"));
    EXPECT_EQ(diamond.value("tierForeground").toString().toUpper(), QStringLiteral("#3366CC")) << "its own colour";
    EXPECT_EQ(stepsField(diamond, "nameInTierColour").join(','), QStringLiteral("false,false")) << "only the metals colour their names";

    CustomerMembershipDto plain = cardsCustomer(1000);
    // Both fields are optional. An unknown points value reads as a dash inside the brackets, while
    // an unknown join date gives an empty string with no dash.
    plain.pointsBalanceValue.reset();
    plain.createdAt.reset();
    EXPECT_EQ(loyaltyTierCardView(plain, own, LoyaltySettings{1, true}).value("pointsValue").toString(), QStringLiteral("(— value)"));
    EXPECT_FALSE(loyaltyTierCardView(plain, own, std::nullopt).value("showPoints").toBool()) << "no settings, no badge";
    EXPECT_FALSE(loyaltyTierCardView(plain, own, LoyaltySettings{1, false}).value("showPoints").toBool());
    EXPECT_EQ(loyaltyTierCardView(plain, own, std::nullopt).value("memberSince").toString(), QString());
}

// One crowded ticket covers each kind of line, the breakdown, the payments and the masking of card
// codes. Amounts in this JSON are in dollars, unlike the cents used by the builders above.
TEST(VisitDetailBody, AccountsForTheTicketAsTheDrawerShowsIt) {
    setActiveLanguage(AppLanguage::English);
    // Starts from the shared fixture, which supplies whatever isn't overridden here, such as the
    // ticket number 7 expected below.
    models::Json j = test::minimalTicketJson();
    j["status"] = "completed";
    j["updatedAt"] = "2025-03-05T14:30:00.000";
    // Owners appear only because of this flag. The bare ticket in the next test has a line with a
    // customer but doesn't set it, and gets no owner.
    j["showLineOwners"] = true;
    j["notes"] = "  Prefers the window seat  ";
    j["pointsEarned"] = 45;
    j["displaySubtotal"] = 120;
    // Zero is a known figure and not the same as a missing one: the Discount row disappears here,
    // but reads "—" in the next test, where the ticket has no such field.
    j["summaryDiscount"] = 0;
    j["summaryTax"] = 8.4;
    j["pointsValue"] = 5;
    j["displayAmount"] = 123.4;
    models::Json redeemed = test::serviceLineJson(1, "completed", "Mia");
    // The line now costs nothing and the earlier price moves into the note, so it shows "$0.00"
    // with "was $45.00". It names no package, so the note falls back to "Use package".
    redeemed["price"] = 0;
    redeemed["preRedeemPrice"] = 45;
    // The guest index counts from 0 and the label from 1, so index 0 reads "Guest 1". The label
    // replaces the stored name "Guest".
    redeemed["customer"] = models::Json{{"id", 9}, {"name", "Guest"}, {"isGuest", true}, {"guestIndex", 0}};
    models::Json voucherLine = test::serviceLineJson(2, "completed", "Zoe");
    // Only the earlier price is changed, so the amount stays at the fixture's $45.00 while the
    // note says $30.00. The note takes its price from preRedeemPrice and never from the amount.
    voucherLine["preRedeemPrice"] = 30;
    voucherLine["voucherId"] = 4;
    voucherLine["voucherCode"] = "GC-77";
    voucherLine["customer"] = models::Json{{"id", 3}, {"name", "Ann Lee"}};
    // A second line by Mia, so that the staff list has a repeat to drop.
    models::Json again = test::serviceLineJson(3, "completed", "Mia");
    j["services"] = models::Json::array({redeemed, voucherLine, again});
    models::Json products = models::Json::array({test::productLineJson(10, 3), test::productLineJson(11, 1)});
    j["products"] = products;
    j["exchanges"] = models::Json::parse(R"([{"id": 1, "lines": [{"direction": "return", "sourceType": "product", "sourceId": 10,
        "name": "Cuticle oil", "quantity": 1, "productId": 9, "price": 12.5, "amount": 12.5}], "returnedValue": 12.5, "addedValue": 0, "netAmount": -12.5, "netMethod": "cash", "createdAt": "2025-03-05T12:00:00.000"}])");
    // Three sales of the same package, two by staff 2 and one by staff 5. The first two fold into
    // "Ten cuts ×2" at $200.00, and the other seller's stays a row of its own.
    j["packages"] = models::Json::parse(R"([{"id": 1, "packageId": 4, "name": "Ten cuts", "price": 100, "sellerStaffId": 2},
        {"id": 2, "packageId": 4, "name": "Ten cuts", "price": 100, "sellerStaffId": 2},
        {"id": 3, "packageId": 4, "name": "Ten cuts", "price": 100, "sellerStaffId": 5}])");
    // Codes of 8, 5, 4 and 3 characters try the masking at each length. The first card also
    // carries a bonus: 50 paid plus 10 promo makes a card value of $60.00.
    j["giftCards"] = models::Json::parse(R"([{"id": 1, "code": "12345678", "amount": 50, "promoBonus": 10},
        {"id": 2, "code": "12345", "amount": 20, "type": "topup"}, {"id": 3, "code": "1234", "amount": 5},
        {"id": 4, "code": "123", "amount": 5}])");
    // The shown figure is amount plus adjustment, 30 - 30 = $0.00, yet that card payment is still
    // listed, so the filter isn't based on the sum. The plain 0 goes, and so does 0.004, which is
    // less than a cent. A negative amount reads as a refund, and "custom:" is cut from the method
    // name.
    j["payments"] = models::Json::parse(R"([{"id": 1, "method": "credit_card", "amount": 30, "adjustment": -30, "paidAt": "2025-03-05T14:00:00.000"},
        {"id": 2, "method": "cash", "amount": 0, "paidAt": "2025-03-05T14:00:00.000"}, {"id": 3, "method": "gift_card", "amount": 0.004, "paidAt": "2025-03-05T14:00:00.000"},
        {"id": 4, "method": "cash", "amount": -20, "paidAt": "2025-03-05T14:00:00.000"}, {"id": 5, "method": "custom:Venmo", "amount": 93.4, "paidAt": "2025-03-05T14:00:00.000"}])");

    const QVariantMap body = visitBodyView(visitTicket(j));
    EXPECT_EQ(body.value("when").toString(), QStringLiteral("Mar 5, 2025 at 2:30 PM"));
    EXPECT_EQ(body.value("number").toString(), QStringLiteral("#7"));
    EXPECT_EQ(body.value("staff").toStringList(), (QStringList{"Mia", "Zoe"})) << "without repeats, first met first";
    EXPECT_EQ(visitTexts(body.value("lines").toList(), "label", "amount"),
              (QStringList{"Gel manicure | $0.00", "Gel manicure | $45.00", "Gel manicure | $45.00", "Cuticle oil × 2 | $25.00",
                           "Cuticle oil | $12.50", "Ten cuts ×2 | $200.00", "Ten cuts | $100.00", "Gift Card Purchase | $50.00",
                           "Gift Card Top-up | $20.00", "Gift Card Purchase | $5.00", "Gift Card Purchase | $5.00"}));
    const QVariantList lines = body.value("lines").toList();
    EXPECT_EQ(lines[0].toMap().value("note").toString(), QStringLiteral("Redeemed via Use package · was $45.00"));
    EXPECT_EQ(lines[0].toMap().value("owner").toString(), QStringLiteral("For: Guest 1"));
    EXPECT_EQ(lines[1].toMap().value("note").toString(), QStringLiteral("Redeemed via Gift Certificate #GC-77 · was $30.00"));
    EXPECT_EQ(lines[1].toMap().value("owner").toString(), QStringLiteral("For: Ann Lee"));
    EXPECT_FALSE(lines[2].toMap().contains("owner")) << "a line without a customer has no owner";
    QStringList codes;
    // The gift cards start at index 7, after 3 services, 2 products and 2 package rows. Adding a
    // line of another kind to the ticket would shift these indexes.
    for (int i = 7; i < 11; ++i)
        codes << lines[i].toMap().value("code").toString();
    // The masked text keeps the length of the code, hides at least three characters and shows at
    // most the last four: 8 characters show 4, 5 show 2, 4 show 1 and 3 show none.
    EXPECT_EQ(codes, (QStringList{"••••5678", "•••45", "•••4", "•••"}));
    EXPECT_EQ(lines[7].toMap().value("promo").toString(), QStringLiteral("Promo Bonus +$10.00"));
    EXPECT_EQ(lines[7].toMap().value("value").toString(), QStringLiteral("Card value $60.00"));
    // A card without a bonus has no promo key at all, as opposed to an empty one.
    EXPECT_FALSE(lines[8].toMap().contains("promo"));

    EXPECT_EQ(visitTexts(body.value("breakdown").toList(), "label", "value"),
              (QStringList{"Subtotal | $120.00", "Tax | $8.40", "Surcharge | —", "Cash Discount | —", "Tip | —",
                           "Points applied | -$5.00"}))
        << "a discount of 0 is left out; unknown figures read —";
    EXPECT_EQ(body.value("total").toString(), QStringLiteral("$123.40"));
    EXPECT_EQ(body.value("pointsEarned").toString(), QStringLiteral("+45"));
    EXPECT_EQ(visitTexts(body.value("payments").toList(), "label", "amount"),
              (QStringList{"Card | $0.00", "Refund - Cash | -$20.00", "Venmo | $93.40"}))
        << "payments that moved no money are not listed";
    EXPECT_EQ(body.value("notes").toString(), QStringLiteral("Prefers the window seat"));

    setActiveLanguage(AppLanguage::TraditionalChinese);
    const QVariantMap zh = visitBodyView(visitTicket(j));
    // The same ticket again in Chinese: the date stays in English form, but the "at" between date
    // and time is gone.
    EXPECT_EQ(zh.value("when").toString(), QStringLiteral("Mar 5, 2025 2:30 PM"));
    EXPECT_EQ(zh.value("lines").toList()[0].toMap().value("note").toString(), QString::fromUtf8("透過 套票折抵 兌換 · 原價 $45.00"));
    EXPECT_EQ(zh.value("lines").toList()[0].toMap().value("owner").toString(), QString::fromUtf8("對象：客人 1"));
    EXPECT_EQ(visitTexts(zh.value("payments").toList(), "label", "amount")[1], QString::fromUtf8("退款 - 現金 | -$20.00"));
    setActiveLanguage(AppLanguage::English);
}

// The counterpart of the full ticket: a figure that is missing must read as unknown and never as
// $0.00, and the optional parts come out empty.
TEST(VisitDetailBody, ABareTicketShowsDashesAndNoOptionalSections) {
    setActiveLanguage(AppLanguage::English);
    models::Json j = test::minimalTicketJson();
    // Notes of nothing but spaces are trimmed to an empty string, the same result as having no
    // notes.
    j["notes"] = "   ";
    models::Json line = test::serviceLineJson(1, "completed");
    line["customer"] = models::Json{{"id", 9}, {"name", "Bo"}, {"isGuest", true}, {"guestIndex", 1}};
    line["preRedeemPrice"] = 20;
    // A named package replaces the general "Use package" wording in the note.
    line["packageName"] = "Blowout card";
    j["services"] = models::Json::array({line});
    j["payments"] = models::Json::parse(R"([{"id": 1, "method": "cash", "amount": 0, "adjustment": 0, "paidAt": "2025-03-05T14:00:00.000"}])");
    const QVariantMap body = visitBodyView(visitTicket(j));
    // Discount is listed here because it is unknown. Points applied has no dash row: it appears
    // only on a ticket that used points.
    EXPECT_EQ(visitTexts(body.value("breakdown").toList(), "label", "value"),
              (QStringList{"Subtotal | —", "Discount | —", "Tax | —", "Surcharge | —", "Cash Discount | —", "Tip | —"}));
    EXPECT_EQ(body.value("total").toString(), QStringLiteral("—"));
    EXPECT_EQ(body.value("pointsEarned").toString(), QString());
    EXPECT_TRUE(body.value("payments").toList().isEmpty());
    EXPECT_EQ(body.value("notes").toString(), QString());
    const QVariantMap first = body.value("lines").toList().front().toMap();
    EXPECT_FALSE(first.contains("owner")) << "owners only on a ticket that shows them";
    EXPECT_EQ(first.value("note").toString(), QStringLiteral("Redeemed via Blowout card · was $20.00"));
}

TEST(VisitLabels, PayByPayerAndStaffCells) {
    setActiveLanguage(AppLanguage::English);
    EXPECT_EQ(visitPayByLabel({}), QStringLiteral("—"));
    EXPECT_EQ(visitPayByLabel({QStringLiteral("credit_card")}), QStringLiteral("Card"));
    EXPECT_EQ(visitPayByLabel({QStringLiteral("custom:Venmo")}), QStringLiteral("Venmo"));
    EXPECT_EQ(visitPayByLabel({QStringLiteral("cash"), QStringLiteral("credit_card")}), QStringLiteral("Multi Payments"));
    // A visit without a payer's name is put down to a guest.
    EXPECT_EQ(visitPaidByLabel(std::nullopt), QStringLiteral("Paid by Guest"));
    EXPECT_EQ(visitPaidByLabel(QStringLiteral("Ann Lee")), QStringLiteral("Paid by Ann Lee"));
    // Blank names are dropped before joining, so a list holding only blanks reads the same as an
    // empty one.
    EXPECT_EQ(visitStaffLabel({QStringLiteral(" "), QString()}), QStringLiteral("—"));
    EXPECT_EQ(visitStaffLabel({QStringLiteral("Mia"), QStringLiteral(" "), QStringLiteral("Zoe")}), QStringLiteral("Mia, Zoe"));
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_EQ(visitPaidByLabel(std::nullopt), QString::fromUtf8("由 访客 付款"));
    // Two cash payments still count as several: the label goes by the number of entries and not by
    // how many different methods there are.
    EXPECT_EQ(visitPayByLabel({QStringLiteral("cash"), QStringLiteral("cash")}), QString::fromUtf8("多种付款"));
    setActiveLanguage(AppLanguage::English);
}

namespace {

// Stands in for the real source and ignores the customer id. Its public value can be changed
// between loads, and each load hands out a copy, so a later change reaches the view model only
// through another load.
class CardsSummarySource final : public CustomerOverviewSource {
public:
    QCoro::Task<CustomerOverviewSummary> summary(std::int64_t) override { co_return CustomerOverviewSummary(value); }
    QCoro::Task<std::vector<CustomerAppointment>> appointments(std::int64_t) override {
        co_return std::vector<CustomerAppointment>();
    }
    CustomerOverviewSummary value;
};

// The id is also the day in March 2025, so it has to stay between 1 and 31: id 1 gives "Mar 1,
// 2025".
OverviewVisit cardsVisit(std::int64_t id, bool guest, QStringList staff = {QStringLiteral("Mia")}) {
    OverviewVisit v;
    v.ticketId = id;
    v.visitDate = QDateTime(QDate(2025, 3, int(id)), QTime(11, 0));
    v.serviceNames = {QStringLiteral("Cut"), QStringLiteral("Colour")};
    v.staffNames = std::move(staff);
    v.totalAmount = Money::fromCents(4550);
    v.isGuestVisit = guest;
    return v;
}

} // namespace

TEST(OverviewCards, SummaryShareAndRecentVisits) {
    setActiveLanguage(AppLanguage::English);
    AppLocalizations catalogue(nullptr);
    // The inputs below hold references to this object, so it is declared before the view model and
    // outlives it.
    CustomerMembershipDto customer = cardsCustomer(0);
    ScreenServices s;
    // A fixed clock keeps the result independent of the day the test is run.
    s.clock = [] { return QDateTime(QDate(2025, 3, 12), QTime(9, 0)); };
    s.localizations = &catalogue;
    CustomerOverviewViewModel::Inputs in;
    in.customer = [&] { return &customer; };
    in.notes = [] { return std::optional(std::vector<CustomerNoteDto>{}); };
    in.packages = [] { return nullptr; };
    in.loyaltyEnabled = [] { return std::optional(true); };
    in.appointmentsEnabled = [] { return false; };
    CustomerOverviewViewModel vm(s, std::move(in));
    auto source = std::make_shared<CardsSummarySource>();
    // Returns the same shared source on every call, so whatever the test writes into its value is
    // what the next load reads.
    vm.setSource([source] { return source; });

    // Stores a breakdown, loads it and returns the three shares and the total as one line of text.
    // Going to no customer and back makes the view model ask for the summary again. Some calls are
    // made just for that reload.
    const auto shares = [&](std::int64_t services, std::int64_t products, std::int64_t packages) {
        source->value.spendBreakdown = SpendBreakdownDto{Money::fromCents(services), Money::fromCents(products), Money::fromCents(packages)};
        vm.showCustomer(std::nullopt);
        vm.showCustomer(customer.customerId);
        // The summary comes from a coroutine, so the test waits for it instead of reading the rows
        // at once.
        EXPECT_TRUE(test::waitUntil([&] { return vm.hasSummary(); }));
        QStringList out;
        for (const QVariant& v : vm.breakdown())
            out << v.toMap().value("amount").toString();
        return out.join(" / ") + " = " + vm.breakdownTotal();
    };
    EXPECT_EQ(shares(0, 2500, 0), QStringLiteral("$0 (0%) / $25 (100%) / $0 (0%) = $25"));
    // Each share is rounded on its own and not evened out to 100: 33.33, 33.33 and 33.34 percent
    // all read 33%, which adds up to 99.
    EXPECT_EQ(shares(3333, 3333, 3334), QStringLiteral("$33.33 (33%) / $33.33 (33%) / $33.34 (33%) = $100"));
    // Shows rounding to the nearest percent and not cutting off: 1250 / 2450 is 51.02% and 1200 /
    // 2450 is 48.98%, which reads 49%.
    EXPECT_EQ(shares(1250, 1200, 0), QStringLiteral("$12.50 (51%) / $12 (49%) / $0 (0%) = $24.50"));
    // With nothing spent there are no rows, so the text starts directly with the separator. It
    // also means no share is ever divided by a total of zero.
    EXPECT_TRUE(shares(0, 0, 0).startsWith(QStringLiteral(" = "))) << "nothing spent: no summary card";

    // Five visits are given so that the cut to three shows. The second one is a guest visit with a
    // blank staff name, to cover both fallbacks in one row.
    source->value.recentVisits = {cardsVisit(1, false), cardsVisit(2, true, {QStringLiteral(" ")}), cardsVisit(3, false),
                                  cardsVisit(4, false), cardsVisit(5, false)};
    FavoriteServiceDto favourite;
    favourite.name = QStringLiteral("Cut");
    favourite.count = 4;
    favourite.lastAt = QDateTime(QDate(2025, 2, 1), QTime(10, 0));
    favourite.lastPrice = Money::fromCents(4000);
    source->value.favoriteServiceDetails = {favourite};
    // Called for the reload alone, so that the visits and the favourite set above arrive. The
    // single cent puts the whole spend on services, which the 100% check at the end relies on.
    shares(1, 0, 0);
    const QVariantList visits = vm.visits();
    // ASSERT and not EXPECT, because the lines below index into the list and would read past its
    // end if it were shorter.
    ASSERT_EQ(visits.size(), 3) << "the first three of five";
    EXPECT_EQ(visits[0].toMap().value("services").toString(), QStringLiteral("Cut + Colour"));
    EXPECT_EQ(visits[0].toMap().value("date").toString(), QStringLiteral("Mar 1, 2025"));
    EXPECT_EQ(visits[0].toMap().value("total").toString(), QStringLiteral("$45.50"));
    // On a guest visit the payer text takes the place of the amount, although the visit carries
    // the same $45.50 as the others.
    EXPECT_EQ(visits[1].toMap().value("total").toString(), QStringLiteral("Paid by Guest"));
    EXPECT_EQ(visits[1].toMap().value("staff").toString(), QStringLiteral("—"));
    EXPECT_EQ(visits[2].toMap().value("last").toBool(), true) << "no divider under the third";
    EXPECT_EQ(vm.favorites().front().toMap().value("last").toString(), QStringLiteral("Last: Feb 1, 2025"));
    EXPECT_EQ(vm.favorites().front().toMap().value("price").toString(), QStringLiteral("$40"));
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    // No reload happens after the language change, so the texts are worded when they are read and
    // not when the summary arrives.
    EXPECT_EQ(vm.favorites().front().toMap().value("last").toString(), QString::fromUtf8("上次：Feb 1, 2025"));
    EXPECT_TRUE(vm.breakdown().front().toMap().value("amount").toString().contains(QString::fromUtf8("（100%）")));
    setActiveLanguage(AppLanguage::English);
}

namespace {

// A package as the primary lists it, with the members every reply carries filled in when left out.
CustomerPackageDto tabPackage(const char* json) {
    models::Json j = models::Json::parse(json);
    if (!j.contains("packageId"))
        j["packageId"] = 1;
    if (!j.contains("name"))
        j["name"] = "Package";
    if (!j.contains("paidAmount"))
        j["paidAmount"] = 0;
    return CustomerPackageDto::fromJson(glimmerpad::test::jsonView(j));
}

// Unlike tabPackage this fills nothing in, so each caller's text brings its own id, type and
// createdAt.
CustomerPackageTxnDto tabTxn(const char* json) { return CustomerPackageTxnDto::fromJson(glimmerpad::test::jsonView(models::Json::parse(json))); }

} // namespace

TEST(PackagesTab, OrdersRowsAndWordsTheirUse) {
    setActiveLanguage(AppLanguage::English);
    // A fixed time passed to the list and row functions. It lies after the expiry of package 1,
    // which is what makes that one past although its status is still "active".
    const QDateTime now(QDate(2025, 3, 12), QTime(9, 0));
    const std::vector<CustomerPackageDto> all{
        tabPackage(R"({"id": 1, "name": "Past", "status": "active", "totalSessions": 5, "remainingSessions": 2, "expiresAt": "2025-01-01T00:00:00.000"})"),
        tabPackage(R"({"id": 2, "name": "Done A", "status": "depleted", "totalSessions": 5, "remainingSessions": 0})"),
        tabPackage(R"({"id": 3, "name": "Use A", "status": "active", "totalSessions": 10})"),
        tabPackage(R"({"id": 4, "name": "Refunded", "status": "refunded", "totalSessions": 5, "remainingSessions": 5})"),
        tabPackage(R"({"id": 5, "name": "Done B", "status": "depleted", "type": "value", "faceValue": 100, "remainingValue": 0})"),
        tabPackage(R"({"id": 6, "name": "Card", "status": "active", "type": "value", "faceValue": 100, "remainingValue": 40})"),
    };
    QStringList order;
    for (const auto& p : listedPackages(all, now))
        order << QString::number(p.id);
    // Usable packages come first (3, 6), then the used-up ones (2, 5), then the expired and the
    // refunded (1, 4). Within each pair the order of the input is kept.
    EXPECT_EQ(order.join(','), QStringLiteral("3,6,2,5,1,4"));

    EXPECT_EQ(packageUsedText(all[5]), QStringLiteral("$60 of $100 used"));
    EXPECT_EQ(packageUsedText(all[2]), QStringLiteral("10 of 10 used")) << "no remaining count: all used";
    // More value left than the card was sold with, 140 against 100, counts as nothing used.
    // Without that floor the text would say -$40.
    EXPECT_EQ(packageUsedText(tabPackage(R"({"id": 7, "type": "value", "faceValue": 100, "remainingValue": 140, "status": "active"})")),
              QStringLiteral("$0 of $100 used"));
    // A package of zero sessions has no use to describe, so the text is empty and not "0 of 0
    // used".
    EXPECT_EQ(packageUsedText(tabPackage(R"({"id": 8, "totalSessions": 0, "status": "active"})")), QString());
    // The stored status is still "active"; the expiry date decides the label. This call isn't
    // handed the time, unlike the list and row functions.
    EXPECT_EQ(packageStatusLabel(all[0]), QStringLiteral("Expired"));
    EXPECT_EQ(packageStatusLabel(all[3]), QStringLiteral("Refunded"));
    EXPECT_EQ(packageStatusLabel(tabPackage(R"({"id": 9, "status": "void"})")), QStringLiteral("Voided"));

    const CustomerPackageDto period = tabPackage(R"({"id": 10, "name": "Month pass", "type": "period", "status": "active", "dailyLimit": 1, "weeklyLimit": 3})");
    EXPECT_EQ(periodCapsText(period), QStringLiteral("1/day · 3/week"));
    EXPECT_EQ(packageRowView(period, now, true).value("usage").toString(), QStringLiteral("1/day · 3/week"));
    // A period package with neither a daily nor a weekly limit says so in words, so the usage
    // column isn't left blank.
    EXPECT_EQ(periodCapsText(tabPackage(R"({"id": 11, "type": "period", "status": "active"})")), QStringLiteral("Unlimited during validity"));
    const QVariantMap row = packageRowView(all[5], now, true);
    // The fraction is the part already used, not the part left: (100 - 40) / 100 = 0.6.
    EXPECT_DOUBLE_EQ(row.value("fraction").toDouble(), 0.6);
    EXPECT_TRUE(row.value("bookable").toBool());
    EXPECT_FALSE(packageRowView(all[5], now, false).value("bookable").toBool()) << "appointments off: no booking";
    const QVariantMap past = packageRowView(all[0], now, true);
    // Appointments are on in this call, so it is the past expiry alone that prevents booking.
    EXPECT_FALSE(past.value("bookable").toBool());
    EXPECT_EQ(past.value("expiry").toString(), QStringLiteral("Expiry: Jan 1, 2025"));

    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_EQ(packageUsedText(all[5]), QString::fromUtf8("已使用 $60 / $100"));
    EXPECT_EQ(periodCapsText(period), QString::fromUtf8("每日 1 次 · 每周 3 次"));
    EXPECT_EQ(packageRowView(all[0], now, true).value("expiry").toString(), QString::fromUtf8("到期日：Jan 1, 2025"));
    setActiveLanguage(AppLanguage::English);
}

TEST(PackageLedger, WordsEachTransaction) {
    setActiveLanguage(AppLanguage::English);
    // Money amounts use the typographic minus sign U+2212, while session counts use the plain
    // hyphen. They look alike on screen but don't compare equal.
    const QString minus(QChar(0x2212));
    // A refund shows the money paid back, so 45 wins over the value change of -60, and it falls
    // back to the sessions when no refund amount is given. A change of 0 has no sign. An unknown
    // type shows its raw name, and its missing change gives an empty text.
    const struct {
        const char* json;
        const char* label;
        QString delta;
    } cases[] = {
        {R"({"id": 1, "type": "redeem", "sessionsDelta": -1, "createdAt": "2025-03-05T10:00:00"})", "Redeemed", QStringLiteral("-1")},
        {R"({"id": 2, "type": "purchase", "sessionsDelta": 10, "createdAt": "2025-03-05T10:00:00"})", "Purchased", QStringLiteral("+10")},
        {R"({"id": 3, "type": "refund", "refundAmount": 45, "valueDelta": -60, "createdAt": "2025-03-05T10:00:00"})", "Refunded",
         minus + QStringLiteral("$45.00")},
        {R"({"id": 4, "type": "refund", "sessionsDelta": -3, "createdAt": "2025-03-05T10:00:00"})", "Refunded", QStringLiteral("-3")},
        {R"({"id": 5, "type": "adjust", "valueDelta": 20, "createdAt": "2025-03-05T10:00:00"})", "Adjusted", QStringLiteral("+$20.00")},
        {R"({"id": 6, "type": "adjust", "valueDelta": -20, "createdAt": "2025-03-05T10:00:00"})", "Adjusted", minus + QStringLiteral("$20.00")},
        {R"({"id": 7, "type": "adjust", "sessionsDelta": 0, "createdAt": "2025-03-05T10:00:00"})", "Adjusted", QStringLiteral("0")},
        {R"({"id": 8, "type": "redeem_reversal", "sessionsDelta": 1, "createdAt": "2025-03-05T10:00:00"})", "Redemption reversed", QStringLiteral("+1")},
        {R"({"id": 9, "type": "transfer_in", "createdAt": "2025-03-05T10:00:00"})", "transfer_in", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const CustomerPackageTxnDto t = tabTxn(c.json);
        EXPECT_EQ(packageTxnLabel(t.type), QString::fromUtf8(c.label));
        EXPECT_EQ(packageTxnDelta(t), c.delta);
    }
    // Refund legs are stored as positive amounts but shown with a minus, since the money leaves
    // the store. The two legs, 30 and 15, make up the 45 refunded.
    const QVariantMap refund = packageTxnView(tabTxn(R"({"id": 3, "type": "refund", "refundAmount": 45, "createdAt": "2025-03-05T10:00:00",
        "refundLegs": [{"method": "credit_card", "amount": 30}, {"method": "cash", "amount": 15}]})"));
    EXPECT_EQ(refund.value("date").toString(), QStringLiteral("Mar 5, 2025"));
    EXPECT_EQ(visitTexts(refund.value("legs").toList(), "label", "amount"),
              (QStringList{"Card | " + minus + "$30.00", "Cash | " + minus + "$15.00"}));

    // "none" stands for a package that had no expiry and becomes a dash. The time of day is
    // dropped from the other side.
    EXPECT_EQ(extendNoteText(QStringLiteral("none -> 2026-03-05T23:59:59")), QString::fromUtf8("— → Mar 5, 2026"));
    EXPECT_EQ(extendNoteText(QStringLiteral("2025-12-01T10:00:00 -> 2026-03-05T10:00:00")), QString::fromUtf8("Dec 1, 2025 → Mar 5, 2026"));
    // If the two sides can't be read as dates, the note is returned unchanged, so free text
    // written by staff isn't lost.
    EXPECT_EQ(extendNoteText(QStringLiteral("soon -> later")), QStringLiteral("soon -> later"));
    EXPECT_EQ(extendNoteText(QStringLiteral("no arrow")), QStringLiteral("no arrow"));
    EXPECT_EQ(packageTxnView(tabTxn(R"({"id": 4, "type": "extend", "note": "none -> 2026-03-05T23:59:59", "createdAt": "2025-03-05T10:00:00"})"))
                  .value("note").toString(),
              QString::fromUtf8("— → Mar 5, 2026"));
    EXPECT_EQ(packageTxnView(tabTxn(R"({"id": 5, "type": "adjust", "note": "none -> 2026-03-05T23:59:59", "createdAt": "2025-03-05T10:00:00"})"))
                  .value("note").toString(),
              QStringLiteral("none -> 2026-03-05T23:59:59")) << "only an extension's note is read as dates";
}

// Checks which chips are offered, in order, and which note goes with them. Both come from the
// package's own state and from the facts about what is pending here.
TEST(PackageActionBar, ChipsFollowThePackageAndWhatIsPendingHere) {
    const char* fiveOfFive = R"({"id": 1, "status": "active", "totalSessions": 5, "remainingSessions": 5, "ticketId": 40})";
    // One session has been used, and that alone removes the void chip offered at 5 of 5.
    const char* fourOfFive = R"({"id": 1, "status": "active", "totalSessions": 5, "remainingSessions": 4, "ticketId": 40})";
    const char* period = R"({"id": 1, "status": "active", "type": "period", "ticketId": 40})";
    const char* usedUpValue = R"({"id": 1, "status": "depleted", "type": "value", "faceValue": 50, "remainingValue": 0, "ticketId": 40})";
    const char* refunded = R"({"id": 1, "status": "refunded", "totalSessions": 5, "remainingSessions": 5, "ticketId": 40})";
    // Without a ticketId there is no sale to wait for: the last case passes the still loading
    // facts and gets all four chips with no note.
    const char* noTicket = R"({"id": 1, "status": "active", "totalSessions": 5, "remainingSessions": 5})";
    const PackageBarFacts clear{false, false, false, false};
    // The last fact is optional, and empty means not known yet. It is treated like blocked, so
    // refund and void stay hidden until the answer is a clear no.
    const PackageBarFacts loading{false, false, false, std::nullopt};
    // A stored record takes extend and adjust away and leaves refund and void, even though the
    // blocked state is unknown. Once the package is no longer active, only the record chip is left
    // and the note goes too.
    const PackageBarFacts stored{true, false, false, std::nullopt};
    // The finish chip comes first and replaces extend and adjust. On a package that isn't active
    // it stands alone.
    const PackageBarFacts finish{false, true, true, false};
    const struct {
        const char* name;
        const char* package;
        PackageBarFacts facts;
        const char* chips;
        const char* note;
    } cases[] = {
        {"active 5 of 5", fiveOfFive, clear, "extend,adjust,refund,void", ""},
        {"active 4 of 5", fourOfFive, clear, "extend,adjust,refund", ""},
        {"period", period, clear, "extend,refund,void", ""},
        {"depleted value", usedUpValue, clear, "adjust", ""},
        {"blocked state still loading", fiveOfFive, loading, "extend,adjust", "blocked"},
        {"blocked", fiveOfFive, PackageBarFacts{false, false, false, true}, "extend,adjust", "blocked"},
        {"stored record, active", fiveOfFive, stored, "refund,void", "stored"},
        {"stored record, redeemed", fourOfFive, stored, "refund", "stored"},
        {"stored record, not active", refunded, stored, "record", ""},
        {"refunded", refunded, clear, "", ""},
        {"finish, not active", refunded, finish, "finish", ""},
        {"finish, active", fiveOfFive, finish, "finish,refund,void", ""},
        {"not sold on a ticket", noTicket, loading, "extend,adjust,refund,void", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PackageBar bar = packageBarOf(tabPackage(c.package), c.facts);
        EXPECT_EQ(bar.chips.join(','), QString::fromLatin1(c.chips));
        EXPECT_EQ(bar.note, QString::fromLatin1(c.note));
    }
}

// The second constructor argument picks the kind of sheet: true corrects a money value and false a
// number of sessions. The result fills only the matching change and leaves the other one empty.
TEST(PackageAdjustSheet, CollectsASignedCorrectionAndItsReason) {
    setActiveLanguage(AppLanguage::English);
    ScreenServices s;
    PackageAdjustSheetViewModel value(s, true);
    EXPECT_EQ(value.amountText(), QStringLiteral("$0.00"));
    EXPECT_TRUE(value.adding());
    // An amount of zero can't be confirmed, so a freshly opened sheet starts with OK unavailable.
    EXPECT_FALSE(value.canConfirm());
    value.setAmountCents(2500);
    value.setReason(QStringLiteral("  "));
    EXPECT_TRUE(value.reasonMissing()) << "a reason of spaces is none";
    EXPECT_FALSE(value.canConfirm());
    value.setReason(QStringLiteral(" Spill "));
    // The result is optional and is dereferenced below, so the test has to stop here if it is
    // empty.
    ASSERT_TRUE(value.result());
    EXPECT_EQ(value.result()->valueDelta, std::optional(Money::fromCents(2500)));
    EXPECT_FALSE(value.result()->sessionsDelta);
    EXPECT_EQ(value.result()->reason, QStringLiteral("Spill"));
    // The amount and its direction are kept apart, and the sign is applied when the result is
    // read. Switching direction turns 2500 into -2500 without entering the amount again.
    value.setAdding(false);
    EXPECT_EQ(value.result()->valueDelta, std::optional(Money::fromCents(-2500)));
    EXPECT_EQ(value.amountText(), QString(QChar(0x2212)) + QStringLiteral("$25.00"));
    // An invalid QVariant is what a cancelled keypad hands back. Taking it as 0 would wipe the
    // amount already entered.
    value.setAmountCents(QVariant());
    EXPECT_EQ(value.result()->valueDelta, std::optional(Money::fromCents(-2500))) << "a cancelled keypad keeps the amount";

    PackageAdjustSheetViewModel sessions(s, false);
    sessions.setAdding(false);
    sessions.setSessionsText(QStringLiteral("3"));
    sessions.setReason(QStringLiteral("Counted twice"));
    ASSERT_TRUE(sessions.result());
    EXPECT_EQ(sessions.result()->sessionsDelta, std::optional<std::int64_t>(-3));
    EXPECT_FALSE(sessions.result()->valueDelta);
    sessions.setSessionsText(QString());
    EXPECT_FALSE(sessions.canConfirm()) << "an empty field is no amount";
    // Twenty nines is above the 64-bit limit of about 9.2 × 10^18, so the text can't be held as a
    // number.
    sessions.setSessionsText(QStringLiteral("99999999999999999999"));
    EXPECT_FALSE(sessions.canConfirm()) << "a number beyond 64 bits counts as 0";
    // The spy records only what is emitted after it is created, so it has to be in place before
    // confirm and cancel are called.
    QSignalSpy closed(&sessions, &PackageAdjustSheetViewModel::closed);
    sessions.confirm();
    EXPECT_EQ(closed.size(), 0) << "OK does nothing while it cannot be confirmed";
    sessions.cancel();
    ASSERT_EQ(closed.size(), 1);
    // The first argument of the signal tells the two ways of closing apart, and cancelling sends
    // false.
    EXPECT_FALSE(closed[0][0].toBool());
}

TEST(PackageActionBar, RefusalsReadInTheStaffsWords) {
    setActiveLanguage(AppLanguage::English);
    EXPECT_EQ(packageRefusalText(QStringLiteral("negative_balance")), QStringLiteral("That would take the balance below zero."));
    EXPECT_EQ(packageRefusalText(QStringLiteral("card_conflict")),
              QStringLiteral("This package was just changed on another device. Nothing was changed here; refresh and try again."));
    // A code this build doesn't know gets the same general message as an empty one, so the raw
    // code never reaches the staff.
    EXPECT_EQ(packageRefusalText(QStringLiteral("something_new")), QStringLiteral("Action failed. Please try again."));
    EXPECT_EQ(packageRefusalText(QString()), QStringLiteral("Action failed. Please try again."));
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(packageRefusalText(QStringLiteral("reason_required")), QString::fromUtf8("請填寫原因。"));
    setActiveLanguage(AppLanguage::English);
}

TEST(PackageUsageDialog, WritesEachUseInEnglishWithDashesForTheUnknown) {
    // Chinese is set on purpose: the date below must come out in English all the same, which a run
    // in English couldn't show.
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    const CustomerPackageUsageDto full = CustomerPackageUsageDto::fromJson(glimmerpad::test::jsonView(models::Json::parse(
        R"({"id": 4, "redeemedAt": "2025-03-05T15:07:00", "packageName": "Ten cuts", "serviceName": "Haircut", "orderNumber": 12, "staffName": "Mia"})")));
    const QVariantMap row = packageUsageRowView(full);
    EXPECT_EQ(row.value("when").toString(), QStringLiteral("Mar 5, 2025  3:07 PM")) << "English in every language";
    EXPECT_EQ(row.value("service").toString(), QStringLiteral("Haircut"));
    EXPECT_EQ(row.value("order").toString(), QStringLiteral("#12"));
    const QVariantMap bare = packageUsageRowView(CustomerPackageUsageDto::fromJson(glimmerpad::test::jsonView(
        models::Json::parse(R"({"id": 5, "redeemedAt": "2025-03-05T15:07:00", "packageName": "Ten cuts"})"))));
    // A missing service is left empty, while a missing order number or staff name becomes a dash.
    // The two are handled differently, so the dash can't be assumed for every column.
    EXPECT_EQ(bare.value("service").toString(), QString());
    EXPECT_EQ(bare.value("package").toString(), QStringLiteral("Ten cuts"));
    EXPECT_EQ(bare.value("order").toString(), QStringLiteral("—"));
    EXPECT_EQ(bare.value("staff").toString(), QStringLiteral("—"));
    setActiveLanguage(AppLanguage::English);
}
