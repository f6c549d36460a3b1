/*
 * Closes a ticket that needs no payment by quoting it and then posting a checkout with an empty
 * payment list and the quoted total. If the checkout gets no clear answer, complete() keeps the
 * exact request in unanswered_, and a later call with the same ticket and key sends it again. The
 * other two methods only request quotes and decide whether a ticket can skip the dialog, leaving
 * that stored request alone.
 */
#include "features/cart/data/cart_zero_due.h"

#include "core/models/json_read.h"
#include "core/network/client/api_client.h"

#include <QDebug>

namespace glimmerpad::checkin {

namespace {

// A reply below 500 settles the request. A 500, a missing reply or any other exception leaves open
// whether the checkout was applied, so complete() keeps the request.
bool answered(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const network::ApiError& e) {
        return e.reply && e.reply->status < 500;
    } catch (...) {
        return false;
    }
}

// A quote of the whole ticket as it stands: no points, taxed.
nlohmann::ordered_json zeroDueQuoteBody(std::int64_t ticketId) {
    return {{"ticketId", ticketId}, {"redeemPointsRequested", 0}, {"taxExempt", false}};
}

// With every inner list a string and a value, nlohmann builds an object here and not an array of
// arrays.
nlohmann::ordered_json zeroDueNoTip() { return {{"isCustom", false}, {"customAmount", 0}}; }

} // namespace

QCoro::Task<> CartZeroDueCompleter::complete(std::int64_t ticketId, std::string key,
                                             std::optional<std::int64_t> checkoutStaffId, bool neverBuffer) {
    std::optional<Sent> resend;
    // Both ticket and key must match. The same ticket under a new key is a new attempt and gets a
    // fresh quote.
    if (unanswered_ && unanswered_->ticketId == ticketId && unanswered_->key == key)
        resend = unanswered_;
    Sent sent;
    if (resend) {
        // The stored request is used whole, so the checkoutStaffId and neverBuffer passed to this
        // call have no effect on a resend.
        sent = *resend;
    } else {
        nlohmann::ordered_json quoteBody = zeroDueQuoteBody(ticketId);
        auto q = network::ApiClient::make("POST", "/api/checkout/quote", std::move(quoteBody));
        q.setFlag("noEmergencyBuffer");
        const auto reply = co_await client_()->send(std::move(q));
        const CartQuote quote = models::json::readBody<CartQuote>(reply.body);
        // Voucher issues take precedence over sale issues. The refusal still carries the first
        // sale issue's order number when there is one. Either way it is thrown before the checkout
        // is sent and before unanswered_ changes.
        if (!quote.voucherIssues.empty())
            throw ZeroDueRefusal(quote.voucherIssues.front(),
                                 quote.voucherSaleIssues.empty() ? std::nullopt : quote.voucherSaleIssues.front().orderNumber);
        if (!quote.voucherSaleIssues.empty())
            throw ZeroDueRefusal(quote.voucherSaleIssues.front().error, quote.voucherSaleIssues.front().orderNumber);
        nlohmann::ordered_json body;
        // An explicit array makes the field an empty list. A default value would be sent as null.
        body["payments"] = nlohmann::ordered_json::array();
        body["tip"] = zeroDueNoTip();
        body["quotedTotal"] = quote.total.dollars();
        if (checkoutStaffId)
            body["checkoutStaffId"] = *checkoutStaffId;
        sent = Sent{ticketId, key, std::move(body), neverBuffer};
    }
    // The body is not moved out of sent, because the handler below may have to store it for a
    // resend.
    auto r = network::ApiClient::make("POST", "/api/tickets/" + std::to_string(ticketId) + "/checkout", sent.body);
    r.headers.set("Idempotency-Key", sent.key);
    if (sent.neverBuffer)
        r.setFlag("neverBuffer");
    try {
        co_await client_()->send(std::move(r));
    } catch (...) {
        const auto error = std::current_exception();
        // Kept only while the primary may have applied it.
        if (answered(error))
            unanswered_.reset();
        else
            unanswered_ = sent;
        // The caller gets the original error in both cases. Only unanswered_ tells whether the
        // same request should be repeated.
        throw;
    }
    unanswered_.reset();
}

QCoro::Task<bool> CartZeroDueCompleter::appendTargetNeedsCheckoutDialog(std::int64_t ticketId) {
    try {
        nlohmann::ordered_json body = zeroDueQuoteBody(ticketId);
        auto q = network::ApiClient::make("POST", "/api/checkout/quote", std::move(body));
        q.setFlag("noEmergencyBuffer");
        const auto reply = co_await client_()->send(std::move(q));
        const auto document = models::JsonDocument::tryParse(reply.body);
        if (!document || !document->root().isObject())
            co_return true;
        const models::JsonView quote = document->root();
        if (models::json::flag(quote, "depositRefundInProgress"))
            co_return true;
        // A missing credit, one that is not an object, or one whose kind is absent or not text
        // does not call for the dialog. Only a text kind other than none does.
        if (const auto credit = models::json::member(quote, "depositCredit"); credit && credit->isObject()) {
            const auto kind = credit->find("kind");
            if (kind && kind->isText() && kind->asText() != "none")
                co_return true;
        }
        co_return false;
    } catch (...) {
        // The error is logged and not passed on. Control then reaches the final co_return, so a
        // ticket that could not be checked goes to the dialog.
        qWarning() << "[CartZeroDue] the deposit check of the ticket failed";
    }
    co_return true;
}

QCoro::Task<std::optional<Money>> CartZeroDueCompleter::dueWithoutDialog(std::int64_t ticketId) {
    nlohmann::ordered_json body = zeroDueQuoteBody(ticketId);
    auto q = network::ApiClient::make("POST", "/api/checkout/quote", std::move(body));
    q.setFlag("noEmergencyBuffer");
    const auto reply = co_await client_()->send(std::move(q));
    const CartQuote quote = models::json::readBody<CartQuote>(reply.body);
    if (!quote.voucherIssues.empty() || !quote.voucherSaleIssues.empty() || quote.depositRefundInProgress)
        co_return std::nullopt;
    // The same reply is read a second time as raw JSON to look at the kind of depositCredit, with
    // the same test as in appendTargetNeedsCheckoutDialog. The two must stay in step.
    const auto document = models::JsonDocument::tryParse(reply.body);
    if (document && document->root().isObject())
        if (const auto credit = models::json::member(document->root(), "depositCredit"); credit && credit->isObject()) {
            const auto kind = credit->find("kind");
            if (kind && kind->isText() && kind->asText() != "none")
                co_return std::nullopt;
        }
    // The amount is returned as quoted and may be above zero. Whether it allows completion without
    // payment is left to the caller.
    co_return quote.amountDue;
}

} // namespace glimmerpad::checkin
