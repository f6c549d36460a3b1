/*
 * Lets checkout tests run without a server, at two depths. RecordingTransport replaces the HTTP
 * layer under an ApiClient, while GatedQuotes replaces the fetch function of a
 * CheckoutQuoteController and leaves each call pending until the test settles it by index.
 * quoteReply builds the JSON for decoding tests and, through quoteOf, for the gated answers.
 */
#pragma once

// A transport that records each request and answers what the test says, and a quote reply of the
// primary's shape with the figures a test sets.

#include "core/network/client/api_client.h"
#include "features/checkout/data/checkout_quote.h"
#include "features/checkout/data/pending_answer.h"
#include "json_view_of.h"

#include <functional>
#include <vector>

namespace glimmerpad::test {

struct RecordingTransport : network::HttpTransport {
    std::vector<network::ApiRequest> requests;
    std::function<network::ApiReply(const network::ApiRequest&)> answer = [](const network::ApiRequest&) {
        return network::ApiReply{200, {}, "{}", {}};
    };
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        // Stored before answer runs, so the request is on record even when answer throws.
        requests.push_back(request);
        co_return answer(request);
    }
};

// A due below 0 means the same as total, while a due of 0 is kept. So quoteReply(50.0) owes 50 and
// quoteReply(50.0, 49.99) owes 49.99. The figures in the list start at 0, and a test may overwrite
// them in the returned object.
inline nlohmann::ordered_json quoteReply(double total, double due = -1) {
    nlohmann::ordered_json o;
    for (const char* key : {"rawSubtotal", "discountBase", "tierDiscountAmount", "manualDiscountAmount",
                            "effectiveDiscountAmount", "tipBase", "tipAmount", "serviceTax", "productTax",
                            "maxRedeemablePoints", "appliedRedeemPoints", "pointsValue", "rawServicesSubtotal",
                            "rawProductsSubtotal", "giftCardSubtotal", "packageSubtotal", "discountedServicesSubtotal",
                            "discountedProductsSubtotal", "tax", "surcharge"})
        o[key] = 0;
    o["total"] = total;
    o["amountDue"] = due < 0 ? total : due;
    return o;
}

inline checkout::CheckoutQuoteResult quoteOf(std::int64_t totalCents) {
    return checkout::CheckoutQuoteResult::fromJson(glimmerpad::test::jsonView(quoteReply(static_cast<double>(totalCents) / 100.0)));
}

// A quote fetch whose answers the test lets through one by one, in any order.
struct GatedQuotes {
    struct Call {
        checkout::CheckoutQuoteRequest request;
        std::shared_ptr<checkout::PendingAnswer<std::optional<checkout::CheckoutQuoteResult>>> answer =
            std::make_shared<checkout::PendingAnswer<std::optional<checkout::CheckoutQuoteResult>>>();
    };
    std::vector<std::shared_ptr<Call>> calls;
    checkout::CheckoutQuoteController::Fetch fetch() {
        // This lambda is not a coroutine, so the call is in calls as soon as the fetch is invoked.
        // The waiting happens in answered, which holds its own share of the answer. The lambda
        // captures this, so the GatedQuotes must outlive it.
        return [this](checkout::CheckoutQuoteRequest r) -> QCoro::Task<checkout::CheckoutQuoteResult> {
            auto call = std::make_shared<Call>();
            call->request = std::move(r);
            calls.push_back(call);
            return answered(call->answer);
        };
    }
    static QCoro::Task<checkout::CheckoutQuoteResult>
    answered(std::shared_ptr<checkout::PendingAnswer<std::optional<checkout::CheckoutQuoteResult>>> answer) {
        // An empty value marks a failed request and becomes a time-out error, which is how fail(i)
        // works.
        auto value = co_await answer;
        if (!value)
            throw network::ApiError(network::ApiErrorKind::receiveTimeout, {}, std::nullopt, "receive time-out");
        co_return *value;
    }
    void answer(std::size_t i, std::int64_t totalCents) { calls.at(i)->answer->complete(quoteOf(totalCents)); }
    void fail(std::size_t i) { calls.at(i)->answer->complete(std::nullopt); }
};

} // namespace glimmerpad::test
