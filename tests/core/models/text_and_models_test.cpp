#include "core/models/checkout_models.h"
#include "core/models/customer_dto.h"
#include "core/models/staff_session.h"
#include "core/utils/booking_url.h"
#include "core/utils/color_utils.h"
#include "core/utils/contact_normalize.h"
#include "core/utils/display_name.h"
#include "core/utils/gift_card_mask.h"
#include "core/utils/name_utils.h"
#include "core/utils/phone.h"
#include "core/utils/store_address_format.h"
#include "core/utils/voucher_serial.h"
#include "json_view_of.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace glimmerpad::models;
using namespace glimmerpad::utils;
using glimmerpad::Money;

TEST(Contact, PhonesWithOddInput) {
    // A leading 1 is dropped only when eleven digits remain after cleaning; a lone "1" stays. Up
    // to ten digits are laid out as far as they go, so 5551 gives "(555) 1". With more than ten,
    // the formatted result is the input unchanged, separators included, as in "555-123-4567-89".
    // Input without an ASCII digit gives no number and an empty display text.
    const struct {
        const char* in;
        std::optional<QString> normal;
        const char* formatted;
    } cases[] = {
        {"+1 (555) 123-4567", QString("5551234567"), "(555) 123-4567"},
        {"555.123.4567", QString("5551234567"), "(555) 123-4567"},
        {"1", QString("1"), "(1"},
        {"5551", QString("5551"), "(555) 1"},
        {"5551234", QString("5551234"), "(555) 123-4"},
        {"25551234567", QString("25551234567"), "25551234567"}, // 11 digits not starting with 1: kept, too long
        {"555-123-4567-89", QString("555123456789"), "555-123-4567-89"},
        {"", std::nullopt, ""},
        {"call me", std::nullopt, ""},
        {"５５５１２３４５６７", std::nullopt, ""}, // full-width digits are not ASCII digits
        {"٥٥٥1", QString("1"), "(1"},            // Arabic-Indic digits are dropped too
        {"1 2", QString("12"), "(12"},
    };
    for (const auto& c : cases) {
        const QString in = QString::fromUtf8(c.in);
        SCOPED_TRACE(c.in);
        EXPECT_EQ(normalizePhone(in), c.normal);
        EXPECT_EQ(formatPhone(in), QString::fromUtf8(c.formatted));
    }
    EXPECT_EQ(normalizePhone(std::nullopt), std::nullopt);
    EXPECT_EQ(usDigits("abc"), "");
    EXPECT_EQ(normalizeEmail(QString("  Ann@Example.COM ")), "ann@example.com");
    EXPECT_EQ(normalizeEmail(QString("   ")), std::nullopt);
    EXPECT_EQ(normalizeEmail(std::nullopt), std::nullopt);
}

TEST(Contact, PhoneInputFormatterAsTheUserTypes) {
    const PhoneInputFormatter f;
    // Passes an empty old value and a caret at 0, so the result depends on the new text alone. In
    // the cases below the caret always ends up behind the last character, 14 for a full "(555)
    // 123-4567".
    auto type = [&](const char* text) { return f.formatEditUpdate({}, {QString::fromUtf8(text), 0}); };
    // While typing, a leading 1 cannot be told from an area code until the eleventh digit arrives.
    // At ten digits it is shown as a digit, and one more makes the whole number shift.
    EXPECT_EQ(type("1555123456"), (TextEditValue{"(155) 512-3456", 14})) << "ten digits: the 1 is a digit";
    EXPECT_EQ(type("15551234567"), (TextEditValue{"(555) 123-4567", 14})) << "the eleventh digit drops the 1";
    EXPECT_EQ(type("(555) 123-45678"), (TextEditValue{"(555) 123-4567", 14})) << "a digit after ten is ignored";
    EXPECT_EQ(type("(555"), (TextEditValue{"(555", 4}));
    EXPECT_EQ(type(""), (TextEditValue{"", 0}));
}

TEST(Identifiers, SerialsMasksInitialsAndNames) {
    // Full-width letters and digits become plain ones and letters are put in upper case, so a
    // serial typed with an Asian input method matches the printed one. The wide space U+3000 is
    // trimmed at the ends as well, and Chinese characters are kept as they are.
    EXPECT_EQ(canonicalVoucherSerial(QString::fromUtf8("ｇｃ－１２ ３４")), "GC-12 34");
    EXPECT_EQ(canonicalVoucherSerial(QString::fromUtf8("\u3000ab 12\u3000")), "AB 12");
    EXPECT_EQ(canonicalVoucherSerial(QString::fromUtf8("禮券ａ1")), QString::fromUtf8("禮券A1"));
    EXPECT_EQ(canonicalVoucherSerial(""), "");

    // Six characters or more show the last four behind four stars. Shorter codes show only what
    // follows the third character, so 12345 leaves 45, 1234 leaves 4 and 123 leaves nothing. An
    // empty code stays empty instead of turning into stars.
    const struct {
        const char* code;
        const char* masked;
    } masks[] = {{"1234567890123456", "****3456"}, {"123456", "****3456"}, {"12345", "***45"},
                 {"1234", "***4"},                 {"123", "***"},           {"", ""}};
    for (const auto& m : masks) {
        EXPECT_EQ(maskGiftCardCode(m.code), m.masked) << m.code;
    }
    EXPECT_EQ(maskGiftCardCode("12345678", QString::fromUtf8("•")), QString::fromUtf8("••••5678"));

    // Takes the first character of the first two words and puts it in upper case; a name without
    // spaces gives one. The emoji needs two UTF-16 units, so taking a single QChar would cut it in
    // half. A blank name gives "?".
    const struct {
        const char* name;
        const char* initials;
    } names[] = {{"   ", "?"},     {"", "?"},           {"mary", "M"},       {"Mary Ann Lee", "MA"},
                 {"王小明", "王"}, {"  ann\t lee ", "AL"}, {"😀 Bo", "😀B"},     {"émile zola", "ÉZ"}};
    for (const auto& n : names) {
        EXPECT_EQ(initialsOf(QString::fromUtf8(n.name)), QString::fromUtf8(n.initials)) << n.name;
    }

    // The second name is used only if the first two arguments are equal and that name is not
    // empty. Otherwise the first name is shown, also when the second argument is absent.
    EXPECT_EQ(menuDisplayName("zh", QString("zh"), "Manicure", QString::fromUtf8("美甲")), QString::fromUtf8("美甲"));
    EXPECT_EQ(menuDisplayName("en", QString("zh"), "Manicure", QString::fromUtf8("美甲")), "Manicure");
    EXPECT_EQ(menuDisplayName("zh", QString("zh"), "Manicure", QString("")), "Manicure");
    EXPECT_EQ(menuDisplayName("zh", std::nullopt, "Manicure", QString("x")), "Manicure");
}

TEST(Identifiers, AddressesLinksAndColours) {
    // From three parts on, the last two share the second line and everything before them forms the
    // first, so a suite stays with its street. Exactly two plain parts take a line each, and an
    // address of nothing but commas and blanks gives no lines.
    EXPECT_EQ(splitStoreAddressLines("12 Oak St, Suite 5, Springfield, IL 62704"),
              (QStringList{"12 Oak St, Suite 5", "Springfield, IL 62704"}));
    EXPECT_EQ(splitStoreAddressLines("A,,B"), (QStringList{"A, B"}));
    EXPECT_EQ(splitStoreAddressLines("City, ST"), (QStringList{"City", "ST"}));
    EXPECT_EQ(splitStoreAddressLines(" , ,, "), QStringList{});
    EXPECT_EQ(splitStoreAddressLines("  Main St  "), (QStringList{"Main St"}));
    EXPECT_EQ(splitStoreAddressLines("A, B, C"), (QStringList{"A", "B, C"}));

    // Both arguments are trimmed and all slashes at the end of the base are removed, so exactly
    // one slash joins them. If either is then empty there is no link at all, rather than a broken
    // one.
    EXPECT_EQ(buildBookingUrl(" https://book.example.com/// ", " my-salon "), "https://book.example.com/my-salon");
    EXPECT_EQ(buildBookingUrl("https://x", "  "), std::nullopt);
    EXPECT_EQ(buildBookingUrl("///", "s"), std::nullopt);

    const OpaqueColor gold{0xD4, 0xAF, 0x37};
    EXPECT_EQ(hexToColor("#D4AF37"), gold);
    EXPECT_EQ(hexToColor("d4af37"), gold);
    EXPECT_EQ(gold.name(), "#d4af37");
    EXPECT_EQ(gold.argb(), 0xFFD4AF37u);
    const OpaqueColor grey{158, 158, 158};
    // Anything but six hex digits with at most one "#" in front falls back to grey. The signed
    // entries are there because a number parser may accept a sign, and "-12345" does have six
    // characters.
    for (const char* bad : {"#FFF", "zzzzzz", "", "#-12345", "#+12345", "#1234567", "##123456"}) {
        EXPECT_EQ(hexToColor(bad), grey) << bad;
    }
}

TEST(Customer, ReadsWritesAndDisplays) {
    const CustomerDto bare = CustomerDto::fromJson(glimmerpad::test::jsonView(Json::parse(R"({"id": 3, "name": "ann lee"})")));
    // Only id and name are given, so everything else must take its default. Note that the output
    // below writes phone, email and birthday as null but leaves tags, tier and the guest members
    // out when they are not set.
    EXPECT_FALSE(bare.phone || bare.email || bare.alertNotes || bare.tags || bare.tier || bare.birthday ||
                 bare.guestIndex);
    EXPECT_TRUE(bare.allergyNotes.isEmpty());
    EXPECT_FALSE(bare.isBlacklisted || bare.isGuest);
    EXPECT_EQ(bare.storeCredit, Money::zero());
    EXPECT_EQ(bare.toJson().dump(), R"({"id":3,"name":"ann lee","phone":null,"email":null,"alertNotes":null,)"
                                     R"("allergyNotes":[],"isBlacklisted":false,"birthday":null,"storeCredit":0.0})");

    // Sets every member that the bare customer lacks. The amounts are given as 500 and 12.5, and
    // written back as "500.0" and "12.5", so money always goes out as a decimal number.
    const Json full = Json::parse(R"({"id": 4, "name": "Bo", "phone": "5551234567", "email": "b@x.io",
        "alertNotes": " ", "allergyNotes": ["latex"], "isBlacklisted": true, "tags": ["regular", "Vip"],
        "tier": {"id": 1, "name": "Gold", "minSpend": 500, "discountRate": 0.1, "colorHex": "#D4AF37",
                 "iconName": "star"},
        "birthday": "1990-05-17T00:00:00.000Z", "storeCredit": 12.5, "isGuest": true, "guestIndex": 2})");
    const CustomerDto c = CustomerDto::fromJson(glimmerpad::test::jsonView(full));
    EXPECT_EQ(CustomerDto::fromJson(glimmerpad::test::jsonView(c.toJson())), c) << "what toJson writes reads back the same";
    EXPECT_EQ(c.storeCredit, Money::fromCents(1250));
    EXPECT_EQ(c.toJson()["storeCredit"].dump(), "12.5");
    EXPECT_EQ(c.toJson()["tier"]["minSpend"].dump(), "500.0");
    EXPECT_EQ(c.toJson()["birthday"], "1990-05-17T00:00:00.000Z");
    // The tag is "Vip", so the match ignores case. An alert of a single blank still counts as an
    // alert, because the text is neither trimmed nor tested for content.
    const CustomerUiModel ui = CustomerUiModel::fromDto(c);
    EXPECT_TRUE(ui.isVip);
    EXPECT_TRUE(ui.hasAlert);
    EXPECT_EQ(ui.alertNotes, " ");
    EXPECT_EQ(ui.initials, "B");
    EXPECT_TRUE(ui.hasAllergy());
    EXPECT_EQ(CustomerUiModel::fromDto(bare).phone, "");
    EXPECT_FALSE(CustomerUiModel::fromDto(bare).isVip);

    // Tags are compared as they stand: with a blank in front, " vip" is not the VIP tag.
    Json leadingBlank = full;
    leadingBlank["tags"] = {" vip"};
    EXPECT_FALSE(CustomerUiModel::fromDto(CustomerDto::fromJson(glimmerpad::test::jsonView(leadingBlank))).isVip);

    // All three alert members are replaced together, so passing none clears them; name and tags
    // come from the original.
    const CustomerDto updated = c.withAlerts(std::nullopt, {}, false);
    EXPECT_EQ(updated.name, "Bo");
    EXPECT_FALSE(updated.alertNotes || updated.isBlacklisted);
    EXPECT_EQ(updated.tags, c.tags);

    // Each text has one fault: a tier without its icon name, an allergy list that is a text or
    // holds a number, a date in another format, a flag given as text, an amount out of range, an
    // id written as a decimal, and a missing name. Any of them must refuse the whole customer
    // instead of falling back to a default.
    for (const char* bad : {R"({"id": 4, "name": "Bo", "tier": {"id": 1, "name": "Gold", "minSpend": 500,
                                "discountRate": 0.1, "colorHex": "#D4AF37"}})",
                            R"({"id": 4, "name": "Bo", "allergyNotes": "latex"})",
                            R"({"id": 4, "name": "Bo", "allergyNotes": [1]})",
                            R"({"id": 4, "name": "Bo", "birthday": "17/05/1990"})",
                            R"({"id": 4, "name": "Bo", "isBlacklisted": "false"})",
                            R"({"id": 4, "name": "Bo", "storeCredit": -1e300})",
                            R"({"id": 4.0, "name": "Bo"})", R"({"id": 4})"}) {
        EXPECT_THROW(CustomerDto::fromJson(glimmerpad::test::jsonView(Json::parse(bad))), JsonDecodeError) << bad;
    }
}

TEST(Customer, AuditRowsAndTheirChanges) {
    // Builds an audit row in which only the action and the two snapshots vary, so each check below
    // shows how diff picks its three parts: old value, label, new value.
    auto row = [](const char* action, Json before, Json after) {
        Json j{{"id", 1}, {"action", action}, {"beforeJson", before}, {"afterJson", after},
               {"createdAt", "2025-03-05T10:00:00.000"}};
        return AuditEntryDto::fromJson(glimmerpad::test::jsonView(j));
    };
    // Reassigning and relinking take their old and new names from the two snapshots, and a name
    // missing before gives no old value.
    EXPECT_EQ(row("reassign_staff", {{"staffName", "Mia"}}, {{"staffName", "Lu"}}).diff(),
              (AuditChange{QString("Mia"), "staff", QString("Lu")}));
    EXPECT_EQ(row("relink_customer", Json::object(), {{"customerName", "Bo"}}).diff(),
              (AuditChange{std::nullopt, "customer", QString("Bo")}));
    // Here both parts come from the later snapshot: the amount, with two decimals, takes the old
    // value's place and the target the new one's. An exchange does the same with its net amount,
    // so -3 becomes "-3.00" and no new value follows.
    EXPECT_EQ(row("refund", Json::object(), {{"amount", 12.5}, {"target", "card"}}).diff(),
              (AuditChange{QString("12.50"), "refund", QString("card")}));
    EXPECT_EQ(row("exchange", Json::object(), {{"netAmount", -3}}).diff(),
              (AuditChange{QString("-3.00"), "exchange", std::nullopt}));
    EXPECT_EQ(row("void", Json::object(), Json::object()).diff(), (AuditChange{std::nullopt, "void", std::nullopt}));
    EXPECT_EQ(row("price_override", Json::object(), Json::object()).diff(),
              (AuditChange{std::nullopt, "price_override", std::nullopt}));

    // A snapshot may be an empty object but not null. It is repaired before entityId is set to a
    // text, so that the second throw can only come from the entityId.
    Json nullBefore{{"id", 1}, {"action", "void"}, {"beforeJson", nullptr}, {"afterJson", Json::object()},
                    {"createdAt", "2025-03-05T10:00:00.000"}};
    EXPECT_THROW(AuditEntryDto::fromJson(glimmerpad::test::jsonView(nullBefore)), JsonDecodeError);
    nullBefore["beforeJson"] = Json::object();
    nullBefore["entityId"] = "7";
    EXPECT_THROW(AuditEntryDto::fromJson(glimmerpad::test::jsonView(nullBefore)), JsonDecodeError);
}

TEST(Checkout, TenderMethodsAndPaymentEntries) {
    // The prefix is matched with its exact case, and an empty name after it differs from having no
    // prefix: the first gives an empty text, the second no value. The name is not trimmed in
    // either direction, so " Zelle  pay " keeps its blanks.
    EXPECT_EQ(customTenderName("custom:"), QString(""));
    EXPECT_EQ(customTenderName("Custom:Venmo"), std::nullopt);
    EXPECT_EQ(customTenderName("cash"), std::nullopt);
    EXPECT_EQ(customTenderMethod(" Zelle  pay "), "custom: Zelle  pay ");
    EXPECT_TRUE(isCustomTender("custom:x"));
    const auto& methods = kCheckoutTenderMethods();
    // The order is compared too, so moving a method fails here. A custom tender is not one of
    // these methods and has to be asked for with isCustomTender.
    EXPECT_EQ(methods, (std::vector<QString>{"credit_card", "cash", "gift_card", "package", "store_credit",
                                             "online_deposit", "egift_card"}));
    EXPECT_FALSE(isCheckoutTenderMethod("split"));
    EXPECT_FALSE(isCheckoutTenderMethod("custom:Venmo"));

    PaymentEntry cash;
    cash.method = "cash";
    cash.amount = Money::fromCents(1550);
    cash.tendered = Money::fromCents(2000);
    // This id is for use on the device only: it is set here and must be absent from the output.
    cash.egiftLookupId = QString("kept-on-device");
    EXPECT_EQ(cash.toJson().dump(), R"({"method":"cash","amount":15.5,"tendered":20.0})");
    PaymentEntry card;
    card.method = "credit_card";
    card.amount = Money::fromCents(3000);
    card.unbookedChargeId = 88;
    EXPECT_EQ(card.toJson().dump(), R"({"method":"credit_card","amount":30.0,"unbookedChargeId":88})");
    // Dumping to text also pins the order of the keys. It is not the order of assignment: tendered
    // is set before card here but written after customerPackageId.
    PaymentEntry all;
    all.method = "gift_card";
    all.amount = Money::fromCents(500);
    all.code = QString("GC1");
    all.tendered = Money::fromCents(600);
    all.card = Json{{"last4", "4242"}};
    all.customerPackageId = 3;
    all.egiftDeductionId = 4;
    EXPECT_EQ(all.toJson().dump(), R"({"method":"gift_card","amount":5.0,"code":"GC1","card":{"last4":"4242"},)"
                                   R"("customerPackageId":3,"tendered":6.0,"egiftDeductionId":4})");

    CheckoutServiceLine line;
    line.key = "ts:4";
    line.name = "Cut";
    line.price = Money::fromCents(3000);
    line.staffId = 2;
    line.serviceId = 9;
    // withPrice returns a changed copy, so the line's key and staff must come along unaltered.
    const CheckoutServiceLine quoted = line.withPrice(Money::fromCents(2750));
    EXPECT_EQ(quoted.price, Money::fromCents(2750));
    EXPECT_EQ(quoted.key, "ts:4");
    EXPECT_EQ(quoted.staffId, 2);
}

TEST(Checkout, RefundPayoutPreview) {
    auto preview = [](const char* text) { return RefundPayoutPreview::fromJson(glimmerpad::test::jsonView(Json::parse(text))); };
    // A reply that is no object gives no preview, whereas an object with a member of the wrong
    // kind throws. Callers have to handle both.
    EXPECT_FALSE(preview("[1]").has_value());
    // Entries that are not texts are dropped from the lists instead of failing them, and
    // customMethods also drops "cash" because it lacks the custom prefix. cardAvailable counts
    // only as the literal true, so the text "true" leaves it off.
    const auto p = preview(R"({"moneyTotal": 12, "methods": ["cash", 3, "custom:Venmo"], "cardAvailable": "true",
                               "customMethods": ["custom:Venmo", "cash", null]})");
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->methods, (std::vector<QString>{"cash", "custom:Venmo"}));
    EXPECT_FALSE(p->cardAvailable);
    EXPECT_EQ(p->customMethods, (std::vector<QString>{"custom:Venmo"}));
    EXPECT_THROW(preview(R"({"methods": "cash"})"), JsonDecodeError);
    EXPECT_THROW(preview(R"({"moneyTotal": "12"})"), JsonDecodeError);
    EXPECT_THROW(preview(R"({"moneyTotal": 1e300})"), JsonDecodeError);
    // The total is rounded to cents before it is judged: 0.004 becomes zero and offers nothing,
    // while 0.005 becomes one cent and is offered. A missing total or a missing preview offers
    // nothing either.
    EXPECT_FALSE(RefundPayoutPreview::offered(preview(R"({"moneyTotal": 0.004})")).has_value());
    EXPECT_TRUE(RefundPayoutPreview::offered(preview(R"({"moneyTotal": 0.005})")).has_value());
    EXPECT_FALSE(RefundPayoutPreview::offered(preview(R"({})")).has_value());
    EXPECT_FALSE(RefundPayoutPreview::offered(std::nullopt).has_value());
}

namespace {

// A permission type of the test's own, which shows that the session template does not depend on
// the application's permission list.
enum class Perm { voidTicket, refundOrder, overridePrice };

struct Staff {
    int id = 0;
    QSet<Perm> permissions;
    bool operator==(const Staff&) const = default;
};

// Holds only what a renewal brings anew. Login time, shift mode and elevated grants are absent, so
// the session has to carry those over itself.
struct Renewal {
    Staff staff;
    QString actionToken;
    QDateTime actionTokenExpiresAt;
};

using Session = BasicStaffSession<Staff, Perm>;

} // namespace

TEST(StaffSessionModel, GrantsAndRenewal) {
    const QDateTime now(QDate(2025, 3, 5), QTime(12, 0), Qt::LocalTime);
    const Session base(Staff{7, {Perm::voidTicket}}, now.addSecs(-600), true, "tok-1", now.addSecs(3600));
    // can looks at the staff member's own permissions and ignores grants, while canWithElevation
    // accepts either. A grant is valid strictly before its end: at exactly 60 seconds it is over.
    // A permission the staff member owns has no end, hence the check nine days later.
    const Session elevated = base.withElevatedGrant(Perm::refundOrder, now.addSecs(60));
    EXPECT_FALSE(elevated.can(Perm::refundOrder));
    EXPECT_TRUE(elevated.canWithElevation(Perm::refundOrder, now));
    EXPECT_FALSE(elevated.canWithElevation(Perm::refundOrder, now.addSecs(60))) << "the end instant is past";
    EXPECT_TRUE(elevated.canWithElevation(Perm::voidTicket, now.addDays(9)));
    EXPECT_FALSE(base.canWithElevation(Perm::refundOrder, now));

    // Granting the same permission again replaces its end instead of adding a second entry, and
    // the other grant keeps its own.
    const Session two = elevated.withElevatedGrant(Perm::overridePrice, now.addSecs(30));
    const Session replaced = two.withElevatedGrant(Perm::refundOrder, now.addSecs(300));
    EXPECT_EQ(replaced.elevatedGrants().at(Perm::refundOrder), now.addSecs(300));
    EXPECT_EQ(replaced.elevatedGrants().at(Perm::overridePrice), now.addSecs(30));

    // A grant is removed only if both permission and end match. If it was extended from 60 to 300
    // seconds in the meantime, clearing the old one must leave the extended one alone.
    EXPECT_EQ(replaced.withoutElevatedGrants({{Perm::refundOrder, now.addSecs(60)}}), replaced)
        << "a grant with another end survives";
    EXPECT_EQ(replaced.withoutElevatedGrants({{Perm::voidTicket, now}}), replaced);
    const Session ended = replaced.withoutElevatedGrants({{Perm::overridePrice, now.addSecs(30)}});
    EXPECT_EQ(ended.elevatedGrants().size(), 1u);

    // The new staff data and token take effect, while login time, shift mode and running grants
    // stay. refundOrder is now the staff member's own right, so can accepts it without the grant.
    const Session renewed = replaced.renewed(Renewal{Staff{7, {Perm::voidTicket, Perm::refundOrder}}, "tok-2",
                                                     now.addSecs(7200)});
    EXPECT_EQ(renewed.actionToken(), "tok-2");
    EXPECT_EQ(renewed.loginAt(), base.loginAt());
    EXPECT_TRUE(renewed.shiftMode());
    EXPECT_EQ(renewed.elevatedGrants(), replaced.elevatedGrants());
    EXPECT_TRUE(renewed.can(Perm::refundOrder));
}
