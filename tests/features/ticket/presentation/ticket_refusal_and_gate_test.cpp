/*
 * Checks how failed ticket requests become user messages and when a paid ticket may be voided.
 * Failures are built as exception pointers holding an HTTP status and a raw body, then given to
 * the message functions, which choose a text from the status, the error code and sometimes further
 * fields. The gate tests change a completed ticket step by step and compare both the enabled flag
 * and the reason. The approval test counts how often the user is asked. Message texts depend on
 * the global active language.
 */
#include "core/network/http/api_error.h"
#include "features/checkout/presentation/ticket_refusal_messages.h"
#include "features/ticket/presentation/paid_void_gate.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "wait.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::ticket;

namespace {

// Wraps the error the way a failed call would deliver it. The body is raw text, so a test can also
// pass something that is not JSON or not an object.
std::exception_ptr refused(int status, std::string body) {
    network::ApiRequest req;
    return std::make_exception_ptr(network::ApiError(network::ApiErrorKind::badResponse, req,
                                                     network::ApiReply{status, {}, std::move(body), {}}, "refused"));
}

// A time-out has no reply at all, hence the nullopt: there is neither a status nor a code to
// choose a message from.
std::exception_ptr timedOut() {
    return std::make_exception_ptr(
        network::ApiError(network::ApiErrorKind::receiveTimeout, network::ApiRequest{}, std::nullopt, "timeout"));
}

const QString kGeneric = "Couldn't save this change. Please try again.";

// Aliases below give this fixture two suite names. Both need English at the start, and the
// teardown undoes any switch to Chinese made inside a test.
struct English : ::testing::Test {
    void SetUp() override { setActiveLanguage(AppLanguage::English); }
    void TearDown() override { setActiveLanguage(AppLanguage::English); }
};

} // namespace

using TicketRefusalMessages = English;

TEST_F(TicketRefusalMessages, EditMessageByStatusAndCode) {
    struct Case {
        const char* name;
        std::exception_ptr failure;
        bool voucherSale;
        QString text;
    };
    // The same code can lead to different texts, because the status counts too: package_used is
    // explained on 409 but falls back to the generic text on 400. On 409 an unknown code, or a
    // body that is not an object, falls back to the closed-ticket text instead.
    const Case cases[] = {
        {"time-out", timedOut(), false, kGeneric},
        {"server fault", refused(500, R"({"error":"over_refund"})"), false, kGeneric},
        {"not a request failure", std::make_exception_ptr(std::runtime_error("bug")), false, kGeneric},
        {"role", refused(403, R"({"error":"permission_denied"})"), false,
         "Your role can't edit this order. Ask a manager to approve it."},
        {"400 listed", refused(400, R"({"error":"nothing_to_split"})"), false,
         "No guest has anything left to split off this ticket."},
        {"400 not listed", refused(400, R"({"error":"package_used"})"), false, kGeneric},
        {"409 not listed", refused(409, R"({"error":"whatever"})"), false, "Ticket is closed and can't be edited"},
        {"409 body not an object", refused(409, "[1]"), false, "Ticket is closed and can't be edited"},
        {"package used, certificate sale", refused(409, R"({"error":"package_used"})"), true,
         "This ticket can't be voided because at least one Gift Certificate on it has already been redeemed."},
        {"package used", refused(409, R"({"error":"package_used"})"), false,
         "This ticket can't be voided because its package has been used or is no longer active."},
        {"missing", refused(404, R"({"error":"not_found"})"), false,
         "This ticket no longer exists. Close it and refresh the list."},
    };
    for (const auto& c : cases) {
        // Names the failing case in the output, since all cases share one expectation.
        SCOPED_TRACE(c.name);
        // Built anew for each case, so the certificate flag can't carry over to the next one.
        RefusalOptions o;
        o.voucherSale = c.voucherSale;
        EXPECT_EQ(ticketEditErrorMessage(c.failure, o), c.text);
    }
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    // The same over_refund code got only the generic text with status 500 above; on 409 it has its
    // own.
    EXPECT_EQ(ticketEditErrorMessage(refused(409, R"({"error":"over_refund"})")), QString("金额超过此订单剩余可退款金额。未退款。"));
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(ticketEditErrorMessage(timedOut()), QString("無法儲存這項變更，請再試一次。"));
}

TEST_F(TicketRefusalMessages, VoidMergeAndExchangeRefusals) {
    EXPECT_TRUE(isFinalVoidRefusal(refused(409, R"({"error":"package_used"})")));
    EXPECT_TRUE(isFinalVoidRefusal(refused(409, R"({"error":"ticket_merged"})")));
    EXPECT_FALSE(isFinalVoidRefusal(refused(400, R"({"error":"package_used"})"))) << "final only on 409";
    EXPECT_FALSE(isFinalVoidRefusal(refused(409, R"({"error":"over_refund"})")));
    EXPECT_FALSE(isFinalVoidRefusal(timedOut()));

    EXPECT_EQ(voidDepositRefusalMessage(refused(409, R"({"error":"deposit_refund_over_remaining"})")),
              QString("The deposit changed while you were voiding. Close this and try again."));
    // An empty result means that this function has nothing specific to say, so a caller must check
    // it before use.
    EXPECT_FALSE(voidDepositRefusalMessage(refused(400, R"({"error":"deposit_refund_over_remaining"})")));

    // The id is taken only from a JSON number. The string "17" gives no id, even though it looks
    // like one.
    EXPECT_EQ(ticketMergeFailedTicketId(refused(409, R"({"error":"x","ticketId":17})")), 17);
    EXPECT_FALSE(ticketMergeFailedTicketId(refused(409, R"({"error":"x","ticketId":"17"})")));
    // A 404 has two meanings here. A plain-text body means the merge request itself is unknown to
    // the main device, while a not_found code means the ticket is gone.
    EXPECT_EQ(ticketMergeErrorMessage(refused(404, "Not Found")),
              QString("The main device needs to be updated before it can merge several tickets at once."));
    EXPECT_EQ(ticketMergeErrorMessage(refused(404, R"({"error":"not_found"})")),
              QString("This ticket no longer exists. Close it and refresh the list."));
    EXPECT_EQ(ticketMergeErrorMessage(refused(409, R"({"error":"ticket_has_checkout_data"})")),
              QString("One of these tickets already has a payment or discount. Remove it before merging."));
    // The code is the same as in the merge check above, but the advice here is about splitting, so
    // the two functions can't share one text for it.
    EXPECT_EQ(ticketEditErrorMessage(refused(409, R"({"error":"ticket_has_checkout_data"})")),
              QString("This ticket already has a payment or discount. Remove it before splitting."));

    EXPECT_EQ(exchangeRefusalMessage(refused(409, R"({"error":"over_return"})")),
              QString("Some of these items were already returned or refunded on another device. Close this and open it again. Nothing was changed."));
    EXPECT_EQ(exchangeRefusalMessage(refused(409, R"({"error":"over_refund"})")),
              QString("This is more than is left to refund on this order. Nothing was refunded."));
    // An unknown 409 gives no preview message, unlike the edit function, which falls back to the
    // closed-ticket text.
    EXPECT_FALSE(refundPreviewRefusalMessage(refused(409, R"({"error":"whatever"})")));
    // A refund preview of a certificate sale says why, not that the ticket is closed.
    const auto locked = refundPreviewRefusalMessage(refused(409, R"({"error":"voucher_sale_locked"})"));
    // The check must stop the test when the result is empty, because the next line dereferences
    // it.
    ASSERT_TRUE(locked);
    EXPECT_TRUE(locked->startsWith("Not allowed on a ticket with a Gift Certificate")) << locked->toStdString();
    EXPECT_FALSE(refundPreviewRefusalMessage(refused(400, R"({"error":"over_refund"})")));
    EXPECT_TRUE(cardReversalRecordRefusal(refused(409, R"({"error":"card_ref_mismatch"})")));
    EXPECT_FALSE(cardReversalRecordRefusal(refused(400, R"({"error":"card_ref_mismatch"})")));
}

namespace {

// The common starting point: completed, with no certificates, packages or refunds, so each test
// adds only what it is about.
models::TicketWithDetails completedTicket() {
    models::TicketWithDetails t;
    t.ticket.id = 5;
    t.ticket.status = "completed";
    return t;
}

// The state is present and holds its defaults, which means loaded with nothing pending. A
// default-built value has no such state and counts as still loading.
CardReversalBlockValue loadedClear() {
    return CardReversalBlockValue{false, CardReversalBlockState{}};
}

} // namespace

using PaidVoidGate = English;

TEST_F(PaidVoidGate, OffersVoidOnlyWhenNothingStandsInTheWay) {
    const QString g1 = "A gift card on this ticket was refunded, so this ticket can no longer be voided";
    const QString g5 = "This ticket can't be voided because its package has been used or is no longer active.";
    const QString g6 = "The main device can't be reached, so a Gift Certificate sale can't be voided right now.";
    const QString g7 = "A package on this ticket was already refunded, so the ticket can't be voided.";

    auto plain = completedTicket();
    // Being completed is not enough. With neither a certificate nor package void information the
    // gate stays shut, and it gives no reason.
    EXPECT_EQ(paidVoidGate(plain, false, loadedClear()), (VoidGate{false, std::nullopt})) << "no void scope";

    auto certificate = completedTicket();
    certificate.vouchers.push_back({});
    EXPECT_EQ(paidVoidGate(certificate, false, loadedClear()), (VoidGate{true, std::nullopt}));
    // While the state is loading the void is withheld without a reason, so no message is shown for
    // something that may soon clear.
    EXPECT_EQ(paidVoidGate(certificate, false, CardReversalBlockValue{}), (VoidGate{false, std::nullopt}))
        << "pending state still loading";
    // The second argument reports that the main device can't be reached. It blocks a certificate
    // sale even though the loaded state is clear.
    EXPECT_EQ(paidVoidGate(certificate, true, loadedClear()), (VoidGate{false, g6}));

    auto voided = completedTicket();
    voided.ticket.status = "voided";
    // An already voided ticket offers nothing and explains nothing, until the gift card refund
    // added below supplies a reason.
    EXPECT_EQ(paidVoidGate(voided, false, loadedClear(), true), (VoidGate{false, std::nullopt}));
    models::RefundDto giftCardRefund;
    giftCardRefund.kind = "gift_card";
    voided.refunds.push_back(giftCardRefund);
    EXPECT_EQ(paidVoidGate(voided, false, loadedClear(), true), (VoidGate{false, g1}));

    auto refusedPackage = completedTicket();
    refusedPackage.packageSaleVoid = "package_used";
    EXPECT_EQ(paidVoidGate(refusedPackage, false, loadedClear()), (VoidGate{false, g5}));
    models::RefundDto packageRefund;
    packageRefund.kind = "package";
    // Now both reasons apply, the refused package and the refunded one. The order of the gate's
    // checks decides which is shown, so changing that order changes the message.
    refusedPackage.refunds.push_back(packageRefund);
    EXPECT_EQ(paidVoidGate(refusedPackage, false, loadedClear()), (VoidGate{false, g7})) << "G7 before G5";

    auto held = certificate;
    CardReversalBlockValue withHold = loadedClear();
    // This works only because loadedClear() fills the state. The certificate ticket passed the
    // gate above with the same arguments, so the hold alone shuts it.
    withHold.state->hasHold = true;
    EXPECT_FALSE(paidVoidGate(held, false, withHold).enabled);
}

// No fixture sets the language here, so the English reason expected below relies on English being
// active.
TEST(VoidPrompts, ApprovalsAndReasons) {
    int asked = 0;
    // Counts each prompt and agrees only if refundOrder is among the permissions asked for. A
    // request that left it out would be turned down and fail the test.
    auto ask = [&](ticket::PermissionSet needed) -> QCoro::Task<bool> {
        ++asked;
        return test::ready<bool>(needed.count(Permission::refundOrder) == 1);
    };
    auto cannot = [](Permission) { return false; };
    auto onlyVoid = [](Permission p) { return p == Permission::voidTicket; };
    EXPECT_TRUE(test::waitFor(approveVoidRequest(0, ask, onlyVoid, {})));
    EXPECT_EQ(asked, 0) << "deposit kept needs only voidTicket";
    // The user holds voidTicket but not refundOrder, so refunding 500 cents leads to one prompt,
    // which is granted.
    EXPECT_TRUE(test::waitFor(approveVoidRequest(500, ask, onlyVoid, {})));
    EXPECT_EQ(asked, 1) << "a refunded deposit needs refundOrder too";
    // This user holds neither permission, but the approvals passed in cover both, so the count
    // stays at 1.
    EXPECT_TRUE(test::waitFor(approveVoidRequest(500, ask, cannot, {Permission::voidTicket, Permission::refundOrder})));
    EXPECT_EQ(asked, 1) << "an earlier approval of both lets it go ahead";

    // Without a configured list there are four built-in reasons.
    EXPECT_EQ(voidReasonChoices(false, std::nullopt).size(), 4);
    // With the flag set, the first choice is a built-in reason and not the configured "A".
    EXPECT_EQ(voidReasonChoices(true, QStringList{"A"}).first(), "Customer cancelled");
    // An empty list is not the same as no list: it stays empty and does not bring the built-in
    // reasons back.
    EXPECT_TRUE(voidReasonChoices(false, QStringList{}).isEmpty());
    // The flag selects the typed text, which is trimmed. Without it only the picked reason counts,
    // so typed text is ignored and no pick gives an empty string.
    EXPECT_EQ(resolveVoidReason(true, std::nullopt, "  late  "), "late");
    EXPECT_EQ(resolveVoidReason(false, QString("Wrong price"), "typed"), "Wrong price");
    EXPECT_EQ(resolveVoidReason(false, std::nullopt, "typed"), "");
}

TEST_F(TicketRefusalMessages, BillReversalGivesDepositRefusalsTheirOwnTexts) {
    struct Case {
        const char* name;
        std::exception_ptr failure;
        QString text;
    };
    // Extra fields in the body refine the text, and each has a fallback when absent. An
    // amountCents of 1250 becomes $12.50 in both places. A wait of 61 seconds is rounded up to 2
    // minutes, since 1 minute would be too short, and a missing wait reads as 1 minute. The
    // deposit codes count only on 409.
    const Case cases[] = {
        {"refund code", refused(409, R"({"error":"over_refund"})"),
         "This is more than is left to refund on this order. Nothing was refunded."},
        {"deposit share", refused(409, R"({"error":"deposit_share_unavailable"})"),
         "Another guest's bill already used this booking's one online refund, so this bill's deposit share can't come back here."},
        {"pending with its amount", refused(409, R"({"error":"deposit_reversal_pending","amountCents":1250})"),
         "A deposit refund of $12.50 is already in progress for this bill. Redo the refund for exactly $12.50, or check Online Transactions."},
        {"pending without an amount", refused(409, R"({"error":"deposit_reversal_pending"})"),
         "Another refund of this bill is waiting to finish. Finish it first."},
        {"too recent rounds the minutes up", refused(409, R"({"error":"deposit_proof_too_recent","retryAfterSeconds":61})"),
         "The deposit refund started moments ago and may still go through. Try again in 2 min."},
        {"too recent without a wait", refused(409, R"({"error":"deposit_proof_too_recent"})"),
         "The deposit refund started moments ago and may still go through. Try again in 1 min."},
        {"unresolved with a status", refused(409, R"({"error":"deposit_proof_unresolved","depositStatus":"refunding"})"),
         "The online service can't confirm whether the deposit part was refunded (the deposit shows: refunding). Check Online Transactions or contact support before trying again."},
        {"a deposit code on 400 is no deposit refusal", refused(400, R"({"error":"wrong_state"})"), kGeneric},
        {"no reply", timedOut(), kGeneric},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(billReversalErrorMessage(c.failure), c.text);
    }
    // A refund preview explains the deposit refusals too, and nothing else it does not know.
    EXPECT_EQ(refundPreviewRefusalMessage(refused(409, R"({"error":"deposit_refund_in_progress"})")),
              "A deposit refund for this booking is running or waiting to finish. Finish or check it first.");
    // Stays empty so that the preview does not show a misleading text for a code it can't explain.
    EXPECT_FALSE(refundPreviewRefusalMessage(refused(409, R"({"error":"something_else"})")));
    setActiveLanguage(AppLanguage::SimplifiedChinese);
    // The amount keeps its decimals here, 500 cents as $5.00, unlike the short form that drops
    // them. The translation must also name it twice.
    EXPECT_EQ(billReversalErrorMessage(refused(409, R"({"error":"deposit_reversal_pending","amountCents":500})")),
              "这张账单已有一笔 $5.00 的定金退款正在处理。请以刚好 $5.00 重新退款，或查看线上交易。");
}
