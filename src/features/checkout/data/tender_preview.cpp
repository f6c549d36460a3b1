/*
 * Writes the tender preview request, reads its reply and keeps the newest answer for whoever
 * listens to the controller. A request is the checkout quote's own JSON with the legs added to it.
 * The repository sends it and parses the body, and fireRequest runs that through preview_ and
 * stores the outcome in the shared state. Answers may arrive out of order, so each request takes a
 * generation number and only the latest one may change the result or the error.
 */
#include "features/checkout/data/tender_preview.h"

#include "core/models/json_read.h"
#include "core/network/client/api_client.h"

namespace glimmerpad::checkout {

namespace js = models::json;

// Optional members are left out when unset, not sent as null, and storeCredit appears only when
// true. Amounts travel in dollars.
Json TenderPreviewLeg::toJson() const {
    Json o = Json::object();
    o["method"] = method;
    o["amount"] = amount.dollars();
    if (tendered)
        o["tendered"] = tendered->dollars();
    if (giftCardId)
        o["giftCardId"] = *giftCardId;
    if (valueCardId)
        o["valueCardId"] = *valueCardId;
    if (storeCredit)
        o["storeCredit"] = true;
    if (egiftLookupId)
        o["egiftLookupId"] = *egiftLookupId;
    // The ticket id goes along only with a deduction id; alone it is dropped.
    if (egiftDeductionId) {
        o["egiftDeductionId"] = *egiftDeductionId;
        if (egiftTicketId)
            o["egiftTicketId"] = *egiftTicketId;
    }
    return o;
}

TenderPreviewRequest TenderPreviewRequest::fromQuote(CheckoutQuoteRequest quote, std::vector<TenderPreviewLeg> legs,
                                                     std::vector<std::int64_t> unbookedChargeIds) {
    return {std::move(quote), std::move(legs), std::move(unbookedChargeIds)};
}

// The legs become a member beside the quote's own members, and unbookedChargeIds is left out when
// there are none.
Json TenderPreviewRequest::toJson() const {
    Json o = quote.toJson();
    Json list = Json::array();
    for (const auto& leg : legs)
        list.push_back(leg.toJson());
    o["legs"] = std::move(list);
    if (!unbookedChargeIds.empty())
        o["unbookedChargeIds"] = unbookedChargeIds;
    return o;
}

TenderPreviewLegResult TenderPreviewLegResult::fromJson(models::JsonView o) {
    TenderPreviewLegResult r;
    r.method = js::text(o, "method");
    // The type is checked, but the value is not kept.
    js::checkNumber(o, "applied");
    r.adjustment = js::money(o, "adjustment");
    r.charge = js::money(o, "charge");
    r.recorded = js::optMoney(o, "recorded");
    r.tendered = js::optMoney(o, "tendered");
    // A capped that is present must be a boolean; its value is not stored either.
    if (const auto capped = js::member(o, "capped"); capped && !capped->isBoolean())
        js::fail("capped", "must be a boolean");
    r.balanceAfter = js::optMoney(o, "balanceAfter");
    return r;
}

TenderPreviewResult TenderPreviewResult::fromJson(models::JsonView o) {
    js::requireObject(o, "tender preview reply");
    TenderPreviewResult r;
    js::checkText(o, "mode");
    r.rate = js::decimal(o, "rate");
    r.legs = js::list<TenderPreviewLegResult>(o, "legs", true);
    r.surcharge = js::money(o, "surcharge");
    r.cashDiscount = js::money(o, "cashDiscount");
    r.totalCharge = js::money(o, "totalCharge");
    r.amountDue = js::optMoney(o, "amountDue");
    r.remaining = js::optMoney(o, "remaining");
    // A missing or unknown status leaves r.status empty and does not fail the reply.
    // confirmableSplit refuses a result without a status.
    const QString status = js::optText(o, "status").value_or(QString());
    if (status == QLatin1String("underpaid"))
        r.status = PaymentStatus::underpaid;
    else if (status == QLatin1String("exact"))
        r.status = PaymentStatus::exact;
    else if (status == QLatin1String("overpaidCash"))
        r.status = PaymentStatus::overpaidCash;
    else if (status == QLatin1String("overpaidBlocked"))
        r.status = PaymentStatus::overpaidBlocked;
    r.changeDue = js::optMoney(o, "changeDue");
    // Without this member r.quickAmounts keeps its default. The amounts are gathered in a local
    // list first, and one entry that is not a number rejects the whole reply.
    if (const auto quick = js::member(o, "quickAmounts")) {
        if (!quick->isList())
            js::fail("quickAmounts", "must be a list");
        std::vector<Money> amounts;
        for (const models::JsonView v : quick->elements()) {
            if (!v.isNumber())
                js::fail("quickAmounts", "must hold numbers");
            amounts.push_back(Money::fromDollarsChecked(v.asDouble()));
        }
        r.quickAmounts = std::move(amounts);
    }
    return r;
}

QCoro::Task<TenderPreviewResult> TenderPreviewRepository::previewRequest(TenderPreviewRequest request,
                                                                        std::chrono::milliseconds timeout) {
    auto r = network::ApiClient::make("POST", "/api/checkout/tender-preview", request.toJson());
    // Sending and receiving each get the full timeout, so the call as a whole can take longer than
    // that.
    r.sendTimeout = timeout;
    r.receiveTimeout = timeout;
    r.setFlag("noEmergencyBuffer");
    const auto reply = co_await client_()->send(std::move(r));
    co_return models::json::readBody<TenderPreviewResult>(reply.body);
}

QCoro::Task<> TenderPreviewController::fireRequest(TenderPreviewRequest request) {
    // The state is reached through a local copy after the await, so that disposed can be tested
    // before any member of the controller is used.
    auto state = state_;
    // If request A takes 5 and request B then takes 6, A finds 6 when it resumes and is dropped,
    // whether it succeeded or failed.
    const std::int64_t generation = ++state->generation;
    notify();
    // Read now because the request is moved into the preview call, and the failure report still
    // needs the id.
    const std::optional<std::int64_t> ticketId = request.quote.ticketId;
    auto preview = preview_;
    std::optional<TenderPreviewResult> answer;
    std::exception_ptr failure;
    try {
        answer = co_await preview(std::move(request));
    } catch (...) {
        failure = std::current_exception();
    }
    // A dropped request neither notifies nor reports.
    if (state->disposed || state->generation != generation)
        co_return;
    if (answer) {
        state->result = std::move(answer);
        state->error = nullptr;
    } else {
        // Only the error is set: the last good result stays in the state beside it until a later
        // answer replaces it and clears the error.
        state->error = failure;
        if (report_) {
            network::ClientEvent event{"error", "error", "tender preview failed: " + loggableFailure(failure)};
            event.context["reason"] = "tender_preview_failed";
            // A quote without a ticket is reported with a null ticketId, so the key is present
            // either way.
            event.context["ticketId"] = ticketId ? Json(*ticketId) : Json();
            report_(event);
        }
    }
    notify();
}

} // namespace glimmerpad::checkout
