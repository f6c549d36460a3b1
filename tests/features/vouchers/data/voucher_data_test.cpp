/*
 * Checks the voucher data code without a network, a disk or a screen. Replies are JSON literals:
 * soldVoucher() is the base that several tests copy and alter, and ScriptedTransport feeds
 * scripted bodies through a real ApiClient into VoucherRepository. The pending refund tests work
 * on a store over in-memory preferences, often writing the raw text first so the store has to
 * judge it. The last tests turn a decoded voucher into screen cells and then into CSV text.
 */
#include "core/device/device_preferences.h"
#include "core/network/client/api_client.h"
#include "core/network/http/api_error.h"
#include "core/observability/obs_test_logger.h"
#include "core/utils/voucher_messages.h"
#include "features/card_transactions/data/pending_card_reversal_store.h"
#include "features/vouchers/data/voucher_columns.h"
#include "features/vouchers/data/voucher_dto.h"
#include "features/vouchers/data/voucher_repository.h"
#include "wait.h"
#include "json_view_of.h"

#include <gtest/gtest.h>

namespace glimmerpad::vouchers {
namespace {

using OJson = nlohmann::ordered_json;

// A key must depend on the selection alone, not on the order in which statuses were picked, and it
// must survive the way back through fromKey(). The statuses come out sorted: void and unused give
// "unused,void", with the comma percent-encoded.
TEST(VoucherFilters, KeysAreOneFormForOneSelection) {
    VoucherFilters a;
    a.statuses = {QStringLiteral("void"), QStringLiteral("unused")};
    VoucherFilters b;
    b.statuses = {QStringLiteral("unused"), QStringLiteral("void")};
    EXPECT_EQ(a.toKey(), b.toKey());
    EXPECT_EQ(a.toKey(), QStringLiteral("status=unused%2Cvoid"));

    VoucherFilters blank;
    // Three spaces trim to nothing, so the key is empty and the query has no entries at all.
    blank.q = QStringLiteral("   ");
    EXPECT_EQ(blank.toKey(), QString());
    EXPECT_TRUE(blank.toQuery().empty()) << "no q for blank text";

    VoucherFilters full;
    full.statuses = {QStringLiteral("redeemed")};
    full.from = QDate(2026, 3, 1);
    full.to = QDate(2026, 3, 31);
    full.q = QStringLiteral(" Ann & Bo ");
    EXPECT_EQ(full.toKey(), QStringLiteral("status=redeemed&from=2026-03-01&to=2026-03-31&q=Ann+%26+Bo"));
    // The outer spaces are gone after the round trip because the key already holds the trimmed
    // text; the ampersand survives because it was written as %26 and not taken for a separator.
    EXPECT_EQ(VoucherFilters::fromKey(full.toKey()).q, QStringLiteral("Ann & Bo"));
    EXPECT_EQ(VoucherFilters::fromKey(full.toKey()).from, QDate(2026, 3, 1));

    // This decodes to ",unused,", which splits into an empty piece, "unused" and another empty
    // piece. Only the middle one may remain.
    const VoucherFilters back = VoucherFilters::fromKey(QStringLiteral("status=%2Cunused%2C"));
    EXPECT_EQ(back.statuses, std::vector<QString>{QStringLiteral("unused")}) << "empty statuses dropped";
    EXPECT_FALSE(back.from);
    EXPECT_FALSE(back.to);
    EXPECT_EQ(back.q, QString());
    EXPECT_FALSE(VoucherFilters::fromKey(QStringLiteral("from=soon")).from) << "an unparsable date reads as none";
}

// Each call parses a fresh object, so a test can change or erase fields without touching another
// test. Several values are odd on purpose: taxExempt is 1 instead of true, redeemedAt is no date,
// and orderNumber is 12.0 instead of 12.
OJson soldVoucher() {
    return OJson::parse(R"({"id":5,"code":"GC-5","packageId":2,"serviceId":3,"name":null,"redemptionBase":null,
        "price":50,"tax":null,"taxExempt":1,"ticketId":9,"sellerStaffId":null,"sellerName":"Ann","presentedBy":null,
        "recipientName":"Bo","recipientPhone":"5551234567","status":"void","soldAt":"2026-03-05T10:15:00",
        "saleTicketNumber":12,"redeemedAt":"never","redeemedTicketId":null,"redeemedTicketNumber":null,
        "redeemedCustomerName":null,"stagedOnTicketNumber":null,"refunded":true,
        "history":[{"type":"sale","createdAt":"2026-03-05T10:15:00","staffName":"Ann","orderNumber":12.0}]})");
}

// Shows where decoding is lenient and where it refuses: optional fields fall back to zero, empty
// or none, while a bad soldAt or a missing status throws.
TEST(VoucherDto, DecodesTheRepliesByTheirRules) {
    const VoucherDetailDto d = VoucherDetailDto::fromJson(glimmerpad::test::jsonView(soldVoucher()));
    EXPECT_EQ(d.voucher.tax, Money()) << "null tax reads 0";
    EXPECT_EQ(d.voucher.name, QString()) << "null name reads empty";
    EXPECT_FALSE(d.voucher.taxExempt) << "only the literal true";
    EXPECT_FALSE(d.voucher.redeemedAt) << "a redeemedAt that does not parse is none";
    EXPECT_TRUE(d.voucher.isVoid());
    EXPECT_TRUE(d.voucher.refunded);
    ASSERT_EQ(d.history.size(), 1u);
    EXPECT_EQ(d.history[0].orderNumber, 12);

    // A shorter reply, without refunded, stagedOnTicketNumber or history. Missing keys must read
    // like absent values and not fail the decode.
    const OJson byCode = OJson::parse(R"({"id":5,"code":"GC-5","status":"unused","packageId":2,"serviceId":3,
        "name":"Cut","redemptionBase":40,"price":50,"tax":2.5,"taxExempt":false,"ticketId":9,"soldAt":"2026-03-05T10:15:00"})");
    const VoucherDto v = VoucherDto::fromJson(glimmerpad::test::jsonView(byCode));
    EXPECT_FALSE(v.refunded);
    EXPECT_FALSE(v.stagedOnTicketNumber);
    EXPECT_EQ(v.redemptionBase, Money::fromCents(4000));

    // Unlike redeemedAt, which reads as none when it does not parse, soldAt is required, so the
    // same kind of bad text has to throw.
    OJson badSold = soldVoucher();
    badSold["soldAt"] = "yesterday";
    EXPECT_THROW(VoucherDto::fromJson(glimmerpad::test::jsonView(badSold)), models::JsonDecodeError);
    OJson noStatus = soldVoucher();
    noStatus.erase("status");
    EXPECT_THROW(VoucherDto::fromJson(glimmerpad::test::jsonView(noStatus)), models::JsonDecodeError);

    // The id 7.9 is cut to 7, not rounded to 8. For the tickets the order number is preferred and
    // the id is the fallback, so {7, 31} gives 31 and {8} gives 8.
    const VoucherLineAdded added = VoucherLineAdded::fromJson(glimmerpad::test::jsonView(
        OJson::parse(R"({"lineId":4,"stagedOnTicketIds":[7.9],"stagedOnTickets":[{"id":7,"orderNumber":31},{"id":8}]})")));
    EXPECT_EQ(added.stagedOnTicketIds, std::vector<std::int64_t>{7});
    EXPECT_EQ(added.stagedOnTickets, (std::vector<std::int64_t>{31, 8}));
    // A reply without the list leaves the optional unset, which stays distinct from a list that is
    // present but empty.
    EXPECT_FALSE(VoucherLineAdded::fromJson(glimmerpad::test::jsonView(OJson::parse(R"({"lineId":4})"))).stagedOnTickets);
}

// Records the requests and answers each with the next scripted reply.
class ScriptedTransport : public network::HttpTransport {
public:
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        requests.push_back(request);
        // The body is copied before the erase below, which destroys the front element. Once the
        // script has run out, an empty object is answered; the status is 200 in either case.
        const std::string body = replies.empty() ? std::string("{}") : replies.front();
        if (!replies.empty())
            replies.erase(replies.begin());
        co_return network::ApiReply{200, {}, body, {}};
    }
    std::vector<network::ApiRequest> requests;
    std::vector<std::string> replies;
};

TEST(VoucherRepository, RefundCarriesOneKeyAndReadsTheRefundedAmount) {
    auto transport = std::make_shared<ScriptedTransport>();
    auto client = std::make_shared<network::ApiClient>(transport);
    VoucherRepository repo([client] { return client; });
    // The replies are used up in this order: a first refund, one that names no amount and so
    // yields nullopt, and a replay, whose amount is still read as 25 dollars, or 2500 cents.
    transport->replies = {R"({"ok":true,"refunded":25})", R"({"ok":true})", R"({"ok":true,"refunded":25,"replay":true})"};
    const OJson body = OJson::object();
    EXPECT_EQ(test::waitFor(repo.refund(5, std::nullopt, body, QStringLiteral("key-1"))), Money::fromCents(2500));
    EXPECT_EQ(test::waitFor(repo.refund(5, std::nullopt, body, QStringLiteral("key-1"))), std::nullopt);
    EXPECT_EQ(test::waitFor(repo.refund(5, std::nullopt, body, QStringLiteral("key-1"))), Money::fromCents(2500));
    // This refers to an element of the transport's vector, so it has to be read before the next
    // request is appended, which may move the elements.
    const network::ApiRequest& sent = transport->requests.front();
    EXPECT_EQ(sent.path, "/api/vouchers/5/refund");
    EXPECT_EQ(sent.headers.get("Idempotency-Key"), std::optional<std::string>("key-1"));
    EXPECT_EQ(sent.headers.get("X-Card-Reversal-Hold"), std::optional<std::string>("key-1"));
    EXPECT_TRUE(sent.flag("noEmergencyBuffer"));

    transport->replies = {"[]"};
    VoucherFilters f;
    f.statuses = {QStringLiteral("void"), QStringLiteral("unused")};
    test::waitFor(repo.list(f));
    // The query carries the same sorted order as the filter key, although void was set first.
    EXPECT_EQ(transport->requests.back().queryParameters.value("status", ""), "unused,void");
    transport->replies = {R"({"id":5,"code":"A B","status":"unused","packageId":2,"serviceId":3,"price":50,
        "ticketId":9,"soldAt":"2026-03-05T10:15:00"})"};
    // The slash has to be encoded, or the code would split into two path segments. Only the path
    // is checked, so the reply's own code does not need to match.
    test::waitFor(repo.byCode(QStringLiteral("A/B")));
    EXPECT_EQ(transport->requests.back().path, "/api/vouchers/by-code/A%2FB");
}

// Known error codes give a sentence, and unknown ones give nullopt so that the caller can choose
// its own fallback text.
TEST(VoucherMessages, OrderNumbersAndFallThrough) {
    using utils::voucherErrorMessage;
    const auto en = AppLanguage::English;
    EXPECT_EQ(voucherErrorMessage(en, std::string("voucher_code_taken"), 12),
              QStringLiteral("This serial number is already used on ticket #12."));
    EXPECT_EQ(voucherErrorMessage(en, std::string("voucher_code_taken")), QStringLiteral("This serial number is already used."));
    EXPECT_FALSE(voucherErrorMessage(en, std::string("nothing_like_it")));
    EXPECT_FALSE(utils::certificateRefundRefusalMessage(en, std::string("nothing_like_it")));
    // A whole number written as 12.0 counts as an order number. The text "12" does not, and
    // neither does a reply that is an array instead of an object.
    EXPECT_EQ(utils::voucherOrderNumber(OJson::parse(R"({"orderNumber":12.0})")), 12);
    EXPECT_FALSE(utils::voucherOrderNumber(OJson::parse(R"({"orderNumber":"12"})")));
    EXPECT_FALSE(utils::voucherOrderNumber(OJson::parse(R"([12])")));
    EXPECT_EQ(utils::certificateRefundRefusalMessage(en, std::string("voucher_in_use"), 17),
              QStringLiteral("This Gift Certificate is on open ticket #17. Remove it from that ticket before refunding it."));
    EXPECT_EQ(utils::voucherLineLabel(en, std::nullopt, QString()), QStringLiteral("Gift Certificate #"));
    EXPECT_EQ(utils::redeemedViaLabel(AppLanguage::SimplifiedChinese, std::nullopt, false, std::nullopt, std::nullopt),
              QStringLiteral("套票折抵"));
}

using card_transactions::CardRefundKind;
using card_transactions::PendingCardRefund;

// Builds a readable record whose ids the caller picks. The time is local, which the stored form
// has to turn into UTC, and the body names the reversal that reference() later returns.
PendingCardRefund pendingRecord(std::int64_t voucherId, std::int64_t ticketId) {
    PendingCardRefund r;
    r.kind = CardRefundKind::certificate;
    r.id = voucherId;
    r.ticketId = ticketId;
    r.idempotencyKey = "k-1";
    r.body = OJson{{"cardReversal", OJson{{"merchantOrderNo", "M-77"}, {"amount", 30}}}};
    r.savedAt = QDateTime(QDate(2026, 3, 5), QTime(14, 5));
    return r;
}

// The store works on prefs and the logger, so both are declared before it and are destroyed after
// it. Its callback captures this, so a rig must stay where it was built.
struct CertificateStoreRig {
    test::ObsTestLogger obs;
    device::InMemoryDevicePreferences prefs;
    int changes = 0;
    card_transactions::PendingCardRefundStore store{prefs, obs.logger, [this] { ++changes; }};
};

TEST(PendingCertificateRefund, StoredFormAndReadingRules) {
    const PendingCardRefund r = pendingRecord(57, 900);
    const OJson stored = r.toJson();
    std::vector<std::string> keys;
    // An ordered_json iterates in insertion order, so the comparison below fixes the order of the
    // keys as well as their names. Neither a cash amount nor a refusal is written when the record
    // has none.
    for (auto it = stored.begin(); it != stored.end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"v", "voucherId", "ticketId", "idempotencyKey", "body", "savedAt"}));
    EXPECT_TRUE(QString::fromStdString(stored["savedAt"].get<std::string>()).endsWith(u'Z'));
    EXPECT_EQ(PendingCardRefund::fromJson(CardRefundKind::certificate, stored).savedAt, r.savedAt)
        << "the same instant in local time";
    // withRefusal() returns a changed copy. Time, key and body have to stay the same, since a
    // later retry must send the identical refund.
    const PendingCardRefund refused = r.withRefusal("no_open_session");
    EXPECT_EQ(refused.savedAt, r.savedAt);
    EXPECT_EQ(refused.idempotencyKey, r.idempotencyKey);
    EXPECT_EQ(refused.body, r.body);
    EXPECT_EQ(refused.reference(), QStringLiteral("M-77"));

    OJson five = stored;
    five["cashAmount"] = 5;
    EXPECT_EQ(PendingCardRefund::fromJson(CardRefundKind::certificate, five).cashAmount, Money::fromCents(500));

    CertificateStoreRig rig;
    OJson floating = stored;
    // The dump keeps the ".0", so the value parses back as a floating number. The record is
    // stricter than the replies, where 12.0 passes as an order number.
    floating["voucherId"] = 57.0;
    rig.prefs.set("certificate_pending_refund_57", floating.dump());
    EXPECT_FALSE(rig.store.read(CardRefundKind::certificate, 57)) << "a voucherId of 57.0 is no integer";
    ASSERT_EQ(rig.obs.events().size(), 1u);
    EXPECT_EQ(rig.obs.events()[0]["context"]["reason"], "pending_certificate_refund_unreadable");
    EXPECT_EQ(rig.obs.events()[0]["context"]["voucherId"], 57);
    OJson v2 = stored;
    v2["v"] = 2;
    rig.prefs.set("certificate_pending_refund_58", v2.dump());
    EXPECT_FALSE(rig.store.peek(CardRefundKind::certificate, 58));
    EXPECT_TRUE(rig.store.hasUnreadable(CardRefundKind::certificate, 58)) << "another version";
    EXPECT_EQ(rig.obs.events().size(), 1u) << "peek and hasUnreadable never report";
}

// The id in the preference key and the one inside the record have to agree. Here key 57 holds the
// record of 58, so it cannot be read, but 57 is still listed because the ids come from the keys;
// "x1" is no number and is left out.
TEST(PendingCertificateRefundStore, AnotherCertificatesRecordIsUnreadableYetListed) {
    CertificateStoreRig rig;
    rig.prefs.set("certificate_pending_refund_57", pendingRecord(58, 900).toJson().dump());
    rig.prefs.set("certificate_pending_refund_x1", "{}");
    const CardRefundKind kind = CardRefundKind::certificate;
    EXPECT_FALSE(rig.store.read(kind, 57));
    EXPECT_FALSE(rig.store.peek(kind, 57));
    EXPECT_TRUE(rig.store.hasUnreadable(kind, 57));
    EXPECT_EQ(rig.store.storedIds(kind), std::vector<std::int64_t>{57});
    EXPECT_FALSE(rig.store.pendingForTicket(kind, 900)) << "an unreadable record never counts";

    rig.store.save(pendingRecord(61, 900));
    // Only the store's own writes run the callback. The two direct writes to prefs above did not,
    // so the first save makes the count 1 and the clear makes it 2.
    EXPECT_EQ(rig.changes, 1);
    EXPECT_TRUE(rig.store.pendingForTicket(kind, 900));
    EXPECT_FALSE(rig.store.pendingForTicket(kind, 901));
    rig.store.clear(kind, 61);
    EXPECT_EQ(rig.changes, 2);
    EXPECT_FALSE(rig.store.pendingForTicket(kind, 900));
}

// Starts from the sold voucher and sets what the column tests need: a thousands separator, two
// texts that a spreadsheet could take for formulas, and a redeeming ticket without a customer
// name.
VoucherDto csvVoucher() {
    VoucherDto v = VoucherDto::fromJson(glimmerpad::test::jsonView(soldVoucher()));
    v.status = QStringLiteral("redeemed");
    v.refunded = false;
    v.price = Money::fromCents(125000);
    v.presentedBy = QStringLiteral("=HYPERLINK(\"x\")");
    v.sellerName = QStringLiteral("-Ann");
    v.redeemedTicketNumber = 31;
    return v;
}

TEST(VoucherColumns, CellsAndTheCsvGuard) {
    const auto en = AppLanguage::English;
    const QStringList cells = voucherListCells(en, csvVoucher());
    ASSERT_EQ(cells.size(), kVoucherColumnCount);
    EXPECT_EQ(cells[int(VoucherCol::recipient)], QStringLiteral("Bo · (555) 123-4567"));
    EXPECT_EQ(cells[int(VoucherCol::redeemedBy)], QStringLiteral("Walk-in")) << "a ticket number, no name";
    EXPECT_EQ(cells[int(VoucherCol::ticket)], QStringLiteral("#31"));
    EXPECT_EQ(cells[int(VoucherCol::sold)], QStringLiteral("03/05/2026"));
    EXPECT_EQ(cells[int(VoucherCol::presentedBy)], QStringLiteral("=HYPERLINK(\"x\")")) << "on screen as typed";

    const QString csv = buildVoucherListCsv(en, {csvVoucher()});
    const QStringList lines = csv.split(u'\n');
    // Each line ends in a line feed, so the split leaves an empty third piece.
    ASSERT_EQ(lines.size(), 3) << "header, one row, the final line feed";
    EXPECT_EQ(lines[0], QStringLiteral("Serial,Service,Price,Tax,Sold,Presented by,Recipient,Status,Redeemed by,Redeemed "
                                       "on,Ticket,Sale ticket,Sold by"));
    // The serial is written as the formula ="GC-5", which CSV quoting turns into doubled quotes
    // and which keeps a spreadsheet from reinterpreting it. The price is quoted for its comma.
    // Typed texts starting with = or - get a leading apostrophe. The service is empty because the
    // name was null, and the redeemed date because "never" did not parse.
    EXPECT_EQ(lines[1], QStringLiteral("\"=\"\"GC-5\"\"\",,\"$1,250.00\",$0.00,03/05/2026,\"'=HYPERLINK(\"\"x\"\")\",Bo · (555) "
                                       "123-4567,Redeemed,Walk-in,,#31,#12,'-Ann"));
    EXPECT_EQ(buildVoucherListCsv(en, {}), lines[0] + u'\n') << "an empty list is the header alone";

    // The list starts with one empty string per column, and only two are filled. The minus sign in
    // the tax column stays, because a computed amount is not guarded like typed text.
    QStringList typedMinus(kVoucherColumnCount);
    typedMinus[int(VoucherCol::tax)] = QStringLiteral("-$1.00");
    typedMinus[int(VoucherCol::service)] = QStringLiteral("+Cut");
    const QStringList guarded = voucherCsvRow(typedMinus);
    EXPECT_EQ(guarded[int(VoucherCol::tax)], QStringLiteral("-$1.00")) << "not a typed column";
    EXPECT_EQ(guarded[int(VoucherCol::service)], QStringLiteral("'+Cut"));
    EXPECT_EQ(guarded[int(VoucherCol::serial)], QString()) << "an empty serial stays empty";

    // The refunded flag changes the label of a void voucher, and a status without a label is shown
    // as it came.
    EXPECT_EQ(voucherStatusLabel(en, QStringLiteral("void"), true), QStringLiteral("Refunded"));
    EXPECT_EQ(voucherStatusLabel(en, QStringLiteral("void")), QStringLiteral("Void"));
    EXPECT_EQ(voucherStatusLabel(en, QStringLiteral("odd")), QStringLiteral("odd"));
    // This text has 12 digits, so it is reduced to them and gets no punctuation, unlike the
    // ten-digit number shown as (555) 123-4567 above.
    EXPECT_EQ(voucherPhoneText(QStringLiteral("+1 555 123 45678")), QStringLiteral("155512345678"));
}

} // namespace
} // namespace glimmerpad::vouchers
