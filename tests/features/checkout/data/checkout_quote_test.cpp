/*
 * Checks the controller that decides which answer becomes the shown quote, and the JSON forms of
 * quotes and tender previews. The controller tests fire requests through GatedQuotes and settle
 * them by index, so answers can come late, out of order or as failures. State is read right after
 * each settling with no event loop turn between, so the controller has to react at once. The other
 * tests compare exact JSON text, where key order counts, and decode replies.
 */
#include "features/checkout/data/checkout_data_fixture.h"
#include "features/checkout/data/tender_preview.h"
#include "support/wait.h"
#include "json_view_of.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using namespace checkout;

// quotes comes before controller, because controller is built from quotes.fetch() and that
// function points back into quotes. The callbacks work on plain members: holding plays the running
// tender, and the counter and vectors show what was notified, logged or reported.
struct QuoteControllerFixture : ::testing::Test {
    GatedQuotes quotes;
    bool holding = false;
    std::vector<network::ClientEvent> events;
    std::vector<network::MoneyFailure> failures;
    int notified = 0;
    CheckoutQuoteController controller{quotes.fetch(), [this] { return holding; },
                                       [this](const network::ClientEvent& e) { events.push_back(e); },
                                       [this](const network::MoneyFailure& f) { failures.push_back(f); }};
    QuoteControllerFixture() { controller.onChanged = [this] { ++notified; }; }

    CheckoutQuoteRequest request(std::int64_t tipCents) {
        CheckoutQuoteRequest r;
        r.ticketId = 41;
        r.tip = CheckoutQuoteTip{-1, true, Money::fromCents(tipCents)};
        return r;
    }
    // A missing quote gives -1, so it cannot be mistaken for a total of 0.
    static std::int64_t totalOf(const std::shared_ptr<const CheckoutQuoteResult>& q) { return q ? q->total.cents() : -1; }
};

TEST_F(QuoteControllerFixture, AnOvertakenAnswerOrFailureChangesAndReportsNothing) {
    controller.fire(request(100));
    controller.fire(request(200));
    ASSERT_EQ(quotes.calls.size(), 2u);
    EXPECT_EQ(quotes.calls[1]->request.tip->customAmount, Money::fromCents(200));

    quotes.answer(1, 5200);
    EXPECT_EQ(totalOf(controller.quote()), 5200);
    EXPECT_FALSE(controller.loading());
    const int afterB = notified;

    // Call 0 was fired first and is answered last. The count taken above shows that a dropped
    // answer does not even notify.
    quotes.answer(0, 5100);
    EXPECT_EQ(totalOf(controller.quote()), 5200) << "A's late answer must not replace B's";
    EXPECT_EQ(notified, afterB);

    // The same with a failure of the overtaken request.
    controller.fire(request(300));
    // The indexes go on counting through the test, so these two requests are calls 2 and 3.
    controller.fire(request(400));
    quotes.answer(3, 5400);
    quotes.fail(2);
    EXPECT_EQ(totalOf(controller.quote()), 5400);
    EXPECT_FALSE(controller.error());
    EXPECT_TRUE(events.empty()) << "an overtaken failure is not logged";
    EXPECT_TRUE(failures.empty()) << "an overtaken failure is not reported";
}

TEST_F(QuoteControllerFixture, AHeldAnswerWaitsForFlushIfIdle) {
    controller.fire(request(0));
    quotes.answer(0, 5000);
    // Holding starts only after the first quote is shown, so there is an old value to keep.
    // flushIfIdle asks again on each call: while holding is true it leaves everything as it is,
    // and once false it moves the held quote into the shown one.
    holding = true;
    controller.fire(request(100));
    quotes.answer(1, 5100);
    EXPECT_EQ(totalOf(controller.quote()), 5000) << "held while a tender runs";
    EXPECT_EQ(totalOf(controller.heldQuote()), 5100);
    controller.flushIfIdle();
    EXPECT_EQ(totalOf(controller.quote()), 5000) << "still busy: stays held";
    holding = false;
    controller.flushIfIdle();
    EXPECT_EQ(totalOf(controller.quote()), 5100);
    EXPECT_FALSE(controller.heldQuote());
}

TEST_F(QuoteControllerFixture, AFailureAfterASavedChangeIsReportedSavedAnyway) {
    controller.fire(request(0));
    quotes.answer(0, 5000);
    // The quote of 5000 was fetched before this change was saved, so if this request fails the
    // screen keeps an outdated figure. The report has to carry both flags to tell that apart from
    // a plain failure.
    controller.fire(request(0), /*changeSaved=*/true, /*laterChangeDropped=*/true);
    quotes.fail(1);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].operation, "checkout.quote");
    EXPECT_EQ(failures[0].cause, network::MoneyFailureCause::timeout);
    EXPECT_TRUE(failures[0].changeSaved);
    EXPECT_TRUE(failures[0].laterChangeDropped);
    EXPECT_TRUE(controller.staleAfterSave()) << "the shown quote predates the saved change";
    EXPECT_EQ(totalOf(controller.quote()), 5000) << "the shown quote survives the failure";

    // Fired without flags: changeSaved is carried over from the failed request before it, while
    // laterChangeDropped belongs to one request and is false again.
    controller.fire(request(0));
    quotes.fail(2);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_TRUE(failures[1].changeSaved) << "still saved anyway until a request succeeds";
    EXPECT_FALSE(failures[1].laterChangeDropped);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].message, "checkout quote failed: receiveTimeout");
    EXPECT_EQ(events[0].context["reason"], "checkout_quote_failed");
    EXPECT_EQ(events[0].context["ticketId"], 41);

    controller.fire(request(0));
    quotes.answer(3, 5300);
    EXPECT_FALSE(controller.staleAfterSave());
    EXPECT_FALSE(controller.savedChangePending());
}

TEST_F(QuoteControllerFixture, AnAnswerAfterDisposeChangesNothing) {
    controller.fire(request(0));
    controller.dispose();
    // The fetch is still waiting when the controller is disposed and resumes only here, so the
    // controller has to drop the result itself.
    quotes.answer(0, 5000);
    EXPECT_FALSE(controller.quote());
}

TEST(CheckoutQuoteRequest, WritesItsKeysInOrderAndOnlyWhatIsSet) {
    models::CheckoutLines lines;
    models::CheckoutServiceLine cut;
    cut.price = Money::fromCents(4000);
    cut.isNew = true;
    lines.services.push_back(cut);
    // One certificate already is a line of the ticket and the other is not. The first is sent by
    // its line id alone, though it has a code and a package too; the second is sent with package
    // and code.
    models::CheckoutVoucherLine written;
    written.code = "GC1";
    written.ticketLineId = 7;
    written.newPackageId = 3;
    models::CheckoutVoucherLine staged;
    staged.code = "GC2";
    staged.newPackageId = 3;
    CheckoutQuoteRequest r;
    r.lines = lines;
    r.tip = CheckoutQuoteTip{};
    EXPECT_EQ(r.toJson().dump(),
              R"({"lines":{"services":[{"price":40.0,"serviceId":null,"isRedeemed":false,"unwritten":true}],)"
              R"("products":[],"giftCards":[],"packages":[]},"tip":{"rate":null,"isCustom":false,"customAmount":0.0},)"
              R"("redeemPointsRequested":0})");
    CheckoutQuoteRequest exempt = r;
    exempt.taxExempt = false;
    EXPECT_EQ(exempt, r) << "a false exemption is not written, so the requests are the same";

    r.lines->vouchers = {written, staged};
    const auto certificates = r.toJson()["lines"]["certificates"];
    EXPECT_EQ(certificates.dump(), R"([{"ticketLineId":7},{"packageId":3,"code":"GC2"}])");
}

TEST(CheckoutQuoteResult, ReadsOptionalMembersByTheirDefaults) {
    auto reply = quoteReply(50.0, 49.99);
    reply["depositCredit"] = nullptr;
    reply["valueCards"] = nullptr;
    // The 40.0 is dropped along with the null, so a caller sees either a full set of line prices
    // or none.
    reply["linePrices"] = {{"services", {40.0, nullptr}}, {"products", nlohmann::json::array()},
                           {"packages", nlohmann::json::array()}};
    const auto q = CheckoutQuoteResult::fromJson(glimmerpad::test::jsonView(reply));
    EXPECT_EQ(q.depositKind, CheckoutDepositKind::none);
    EXPECT_EQ(q.amountDueAfterDeposit, Money::fromCents(4999)) << "absent: the amount due";
    EXPECT_TRUE(q.valueCards.empty());
    EXPECT_FALSE(q.linePrices) << "a null price gives no line prices at all";

    auto broken = quoteReply(50.0);
    // A number written as text is refused, not converted.
    broken["total"] = "50";
    EXPECT_THROW(CheckoutQuoteResult::fromJson(glimmerpad::test::jsonView(broken)), models::JsonDecodeError);
}

TEST(TenderPreview, RequestAndReplyFollowTheWireForm) {
    CheckoutQuoteRequest q;
    q.ticketId = 9;
    TenderPreviewLeg leg{"egift_card", Money::fromCents(1000)};
    leg.egiftTicketId = 9;   // without a deduction id it is not written
    auto r = TenderPreviewRequest::fromQuote(q, {leg});
    EXPECT_EQ(r.toJson().dump(), R"({"ticketId":9,"redeemPointsRequested":0,"legs":[{"method":"egift_card","amount":10.0}]})");
    r.unbookedChargeIds = {7, 9};
    EXPECT_EQ(r.toJson()["unbookedChargeIds"].dump(), "[7,9]");

    // The unknown status and the absent quickAmounts both decode to empty without failing the
    // reply, and the leg is still read: a charge of 10 becomes 1000 cents.
    const auto reply = nlohmann::ordered_json::parse(
        R"({"mode":"none","rate":0,"legs":[{"method":"cash","applied":10,"adjustment":0,"charge":10}],)"
        R"("surcharge":0,"cashDiscount":0,"totalCharge":10,"amountDue":10,"remaining":0,"status":"paid"})");
    const auto result = TenderPreviewResult::fromJson(glimmerpad::test::jsonView(reply));
    EXPECT_FALSE(result.status) << "an unknown status name reads as none";
    EXPECT_FALSE(result.quickAmounts);
    EXPECT_EQ(result.legs.at(0).charge, Money::fromCents(1000));
}

} // namespace
} // namespace glimmerpad::test
