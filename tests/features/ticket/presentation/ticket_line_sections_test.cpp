/*
 * Builds ticket data by hand, passes it to the section builders, and checks the text and fields in
 * the variant maps they return. A section holds a title and a list of rows, and its second
 * argument says whether the ticket can still be edited. Exchanges are added to a ticket between
 * calls, so later expectations depend on the earlier steps of the same test. The smaller text
 * helpers for money, package kinds, certificate people and status chips are checked directly.
 * Expected texts are in the active language, which is global state.
 */
#include "features/ticket/presentation/ticket_line_sections.h"
#include "shared/l10n/app_localizations.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::ticket;

namespace {

// The active language outlives a test, so it is set before and restored after each one. Without
// the restore, a test that ends in Chinese would change the texts seen by whatever runs next.
struct TicketLineSections : ::testing::Test {
    void SetUp() override { setActiveLanguage(AppLanguage::English); }
    void TearDown() override { setActiveLanguage(AppLanguage::English); }
};

// A seller name also brings a staff id, while a line built without one has neither, so the two
// fields stay consistent. The price is for one unit, not for the whole quantity.
models::TicketProductLine product(models::Id id, QString name, std::int64_t cents, std::int64_t quantity,
                                  std::optional<QString> seller = std::nullopt) {
    models::TicketProductLine p;
    p.id = id;
    p.name = std::move(name);
    p.price = Money::fromCents(cents);
    p.quantity = quantity;
    p.sellerName = seller;
    if (seller)
        p.sellerStaffId = 7;
    return p;
}

// The package id, name and session count are fixed, so two results differ only in what the caller
// passes. The grouping test needs this to show which differences split a row.
models::TicketPackageDto package(models::Id id, std::int64_t cents, std::optional<models::Id> sellerId,
                                 std::optional<QString> seller, QString type = "sessions") {
    models::TicketPackageDto p;
    p.id = id;
    p.packageId = 3;
    p.name = "Ten Blowouts";
    p.type = std::move(type);
    p.price = Money::fromCents(cents);
    p.totalSessions = 10;
    p.sellerStaffId = sellerId;
    p.sellerName = std::move(seller);
    return p;
}

// The index must exist, because at() does not accept one out of range; check the row count first
// when it is in doubt. A missing key reads as an empty string or false, so such expectations can't
// tell absent from empty.
QVariantMap row(const QVariantMap& section, int index) {
    return section.value("rows").toList().at(index).toMap();
}

// Each call appends a further exchange instead of changing an earlier one, so returns of the same
// line add up.
void returnProducts(models::TicketWithDetails& t, models::Id line, std::int64_t quantity) {
    models::ExchangeDto e;
    e.lines.push_back(models::ExchangeLineDto{"return", "product", line, {}, quantity, 0});
    t.exchanges.push_back(e);
}

} // namespace

TEST_F(TicketLineSections, ShortMoneyDropsCentsOnlyForWholeDollarsAndNeverGroups) {
    // Amounts are in cents. Exactly 4500 loses its decimals, 4550 keeps both digits as $45.50, and
    // 5 is padded to $0.05. The minus sign goes before the dollar sign.
    const std::vector<std::pair<std::int64_t, QString>> cases{
        {4500, "$45"}, {4550, "$45.50"}, {4999, "$49.99"}, {5, "$0.05"}, {123456700, "$1234567"}, {-1250, "-$12.50"}};
    for (const auto& [cents, text] : cases)
        EXPECT_EQ(shortMoneyText(Money::fromCents(cents)), text) << cents;
}

TEST_F(TicketLineSections, ProductsShowWhatIsLeftAfterExchangesAndTheSellerOnlyWhereItCanBeSet) {
    models::TicketWithDetails t;
    t.products = {product(1, "Argan Oil", 1250, 3), product(2, "Comb <b>", 800, 1, QString("Mia"))};
    auto open = productSection(t, true);
    EXPECT_EQ(open.value("title").toString(), "PRODUCTS (2)");
    EXPECT_EQ(row(open, 0).value("name").toString(), "Argan Oil ×3");
    // The row shows the line total: 3 × 1250 = 3750 cents.
    EXPECT_EQ(row(open, 0).value("price").toString(), "$37.50");
    EXPECT_EQ(row(open, 0).value("seller").toString(), "Assign staff");
    EXPECT_EQ(row(open, 1).value("name").toString(), "Comb <b>");
    EXPECT_EQ(row(open, 1).value("seller").toString(), "Sold by Mia");

    auto closed = productSection(t, false);
    EXPECT_EQ(row(closed, 0).value("seller").toString(), "") << "a closed ticket offers no assignment";
    EXPECT_FALSE(row(closed, 0).value("editable").toBool());

    // Two of the three bottles go back, leaving 1 × 1250 cents. A single remaining unit is written
    // without the ×N suffix.
    returnProducts(t, 1, 2);
    auto afterExchange = productSection(t, true);
    EXPECT_EQ(row(afterExchange, 0).value("name").toString(), "Argan Oil");
    EXPECT_EQ(row(afterExchange, 0).value("price").toString(), "$12.50");

    // Together with the earlier exchange this returns 2 + 1 = 3 of 3 bottles, and the comb goes
    // back as well. Lines with nothing left vanish from both the rows and the count in the title.
    returnProducts(t, 1, 1);
    returnProducts(t, 2, 1);
    auto allAway = productSection(t, true);
    EXPECT_EQ(allAway.value("title").toString(), "PRODUCTS (0)");
    EXPECT_TRUE(allAway.value("rows").toList().isEmpty());
}

TEST_F(TicketLineSections, IdenticalPackagesShareARowThatRemovesItsLastLine) {
    models::TicketWithDetails t;
    t.packages = {package(10, 9000, 4, QString("Ava")), package(11, 9000, 4, QString("Ava")),
                  package(12, 9000, 5, QString("Ben")), package(13, 8000, 4, QString("Ava"))};
    auto s = packageSection(t, true);
    EXPECT_EQ(s.value("title").toString(), "PACKAGES (4)") << "the count is of lines, not rows";
    ASSERT_EQ(s.value("rows").toList().size(), 3);
    EXPECT_EQ(row(s, 0).value("name").toString(), "Ten Blowouts ×2");
    // The grouped price is the sum, 2 × 9000 = 18000 cents, in the short form without decimals.
    EXPECT_EQ(row(s, 0).value("price").toString(), "$180");
    // The shared row carries the id of its later line, so removing by this id takes away 11 and
    // leaves 10.
    EXPECT_EQ(row(s, 0).value("id").toLongLong(), 11);
    EXPECT_EQ(row(s, 0).value("details").toStringList(), QStringList{"10 sessions · Sold by Ava"});
    EXPECT_EQ(row(s, 1).value("name").toString(), "Ten Blowouts");

    auto card = package(20, 9000, 4, QString("Ava"), "value");
    // The kind text uses the face value of 10000 cents, not the sale price of 9000.
    card.faceValue = Money::fromCents(10000);
    auto pass = package(21, 5000, std::nullopt, std::nullopt, "period");
    EXPECT_EQ(packageKindText(card), "Stored value $100");
    // The kind comes first, and the fallback text stands in only when there is no seller text.
    EXPECT_EQ(packageRowSubtitle("No seller recorded", std::nullopt, packageKindText(pass)), "Period pass · No seller recorded");
    auto one = pass;
    one.type = "sessions";
    one.totalSessions = 1;
    EXPECT_EQ(packageKindText(one), "1 session");
    // With no session count there is no kind text, so the subtitle is the seller alone, without a
    // separator.
    one.totalSessions.reset();
    EXPECT_EQ(packageRowSubtitle("No seller recorded", QString("Sold by Ava"), packageKindText(one)), "Sold by Ava");
    setActiveLanguage(AppLanguage::TraditionalChinese);
    one.totalSessions = 1;
    EXPECT_EQ(packageKindText(one), "1 次");
}

TEST_F(TicketLineSections, GiftCardsMaskTheCodeAndShowTheBonusOnlyWhenThereIsOne) {
    models::TicketWithDetails t;
    // The last amount is the bonus. The card value adds it to the price: 5000 + 500 = 5500 cents,
    // while the row's price stays at $50.00.
    models::TicketGiftCardDto topup{1, "GC12345678", Money::fromCents(5000), "topup", Money::fromCents(500)};
    models::TicketGiftCardDto issue{2, "GC99990000", Money::fromCents(5000), "issue", Money()};
    t.giftCards = {topup, issue};
    auto s = giftCardSection(t, false);
    EXPECT_EQ(s.value("title").toString(), "GIFT CARD (2)");
    EXPECT_EQ(row(s, 0).value("name").toString(), "Gift Card Top-up");
    EXPECT_EQ(row(s, 0).value("details").toStringList(),
              (QStringList{"••••5678", "Promo Bonus +$5.00", "Card value $55.00"}));
    EXPECT_EQ(row(s, 0).value("price").toString(), "$50.00");
    EXPECT_EQ(row(s, 1).value("name").toString(), "Gift Card Purchase");
    // A zero bonus leaves out both the bonus and the card value, so only the masked code remains.
    EXPECT_EQ(row(s, 1).value("details").toStringList(), QStringList{"••••0000"});
}

TEST_F(TicketLineSections, CertificatesListTheirPeopleAndStatus) {
    // Names are trimmed, and a blank one counts as absent. The recipient line can therefore
    // consist of the phone number alone.
    EXPECT_EQ(voucherLineDetailTexts(QString("Jo"), QString("Kim"), QString("5551234567"), QString(" Mia ")),
              (QStringList{"Sold by Mia", "Presented by Jo", "Recipient: Kim · (555) 123-4567"}));
    EXPECT_EQ(voucherLineDetailTexts(std::nullopt, QString("   "), QString("5551234567")),
              QStringList{"Recipient: (555) 123-4567"});
    EXPECT_TRUE(voucherLineDetailTexts(QString(" "), std::nullopt, std::nullopt).isEmpty());

    // The refunded flag separates the two texts for "void". A status without a text of its own,
    // here "expired", is shown as it came, in amber.
    const std::vector<std::tuple<QString, bool, QString, QString>> chips{
        {"unused", false, "Unused", "amber"}, {"redeemed", false, "Redeemed", "green"},
        {"void", true, "Refunded", "red"},    {"void", false, "Void", "red"},
        {"expired", false, "expired", "amber"}};
    for (const auto& [status, refunded, text, tone] : chips) {
        const auto chip = voucherStatusChip(status, refunded);
        EXPECT_EQ(chip.value("text").toString(), text) << status.toStdString();
        EXPECT_EQ(chip.value("tone").toString(), tone) << status.toStdString();
    }

    EXPECT_EQ(voucherStatusChip("void", true).value("textColor").toString(), "#C2413A");
    // The colour is written as #AARRGGBB: 0x29 is 41, and 41 / 255 is about 16 %.
    EXPECT_EQ(voucherStatusChip("redeemed", false).value("fillColorDark").toString(), "#296BAF7A") << "the text at 16 %";

    models::TicketWithDetails t;
    models::TicketVoucherDto a;
    a.id = 1; a.code = "C-100"; a.name = "Facial"; a.price = Money::fromCents(5000); a.status = "void"; a.refunded = true;
    models::TicketVoucherDto b = a;
    // The copy keeps refunded set, so the missing chip below comes from the missing status alone.
    b.id = 2; b.code = "C-101"; b.price = Money::fromCents(4999); b.status.reset();
    t.vouchers = {a, b};
    auto s = voucherSection(t, true);
    EXPECT_EQ(s.value("title").toString(), "GIFT CERTIFICATES (2)");
    EXPECT_EQ(row(s, 0).value("key").toString(), "ticketVoucherRow-C-100");
    EXPECT_EQ(row(s, 0).value("name").toString(), "Facial #C-100");
    EXPECT_EQ(row(s, 0).value("chip").toMap().value("text").toString(), "Refunded");
    EXPECT_EQ(row(s, 0).value("price").toString(), "$50");
    EXPECT_FALSE(row(s, 1).contains("chip"));
    EXPECT_EQ(row(s, 1).value("price").toString(), "$49.99");
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    EXPECT_EQ(voucherSection(t, true).value("title").toString(), "服务券 (2)");
}
