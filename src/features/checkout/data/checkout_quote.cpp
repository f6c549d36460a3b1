/*
 * Asks the server to price the sale and keeps the answer the dialog works with.
 * CheckoutQuoteRequest is turned to JSON, posted by CheckoutQuoteRepository and read back through
 * the fromJson functions. CheckoutQuoteController runs the fetches: fire numbers its requests so
 * that only the newest may change the state, and it applies the answer or holds it while
 * shouldHold_ says so. flushIfIdle applies a held answer later. The state is shared with running
 * coroutines, so dispose can tell them to stop before they touch the controller.
 */
#include "features/checkout/data/checkout_quote.h"

#include "core/models/json_read.h"
#include "core/network/client/api_client.h"

namespace glimmerpad::checkout {

namespace js = models::json;

// The rate key is present even without a rate, as null.
Json CheckoutQuoteTip::toJson() const {
    Json o = Json::object();
    o["rate"] = rate ? Json(*rate) : Json();
    o["isCustom"] = isCustom;
    o["customAmount"] = customAmount.dollars();
    return o;
}

Json CheckoutQuoteDiscount::toJson() const {
    return Json{{"type", type}, {"value", value}};
}

// True for a certificate redeemed on a line that has no ticket line id yet.
bool isCartRedemption(const models::CheckoutServiceLine& line) {
    return line.voucherId.has_value() && !line.ticketLineId.has_value();
}

// The services, products, giftCards and packages lists are sent even when empty; certificates is
// left out when it has no entries.
Json quoteLinesJson(const models::CheckoutLines& lines) {
    Json services = Json::array();
    for (const auto& s : lines.services) {
        const bool staged = isCartRedemption(s);
        const bool redeemed = s.customerPackageId.has_value() || s.voucherId.has_value();
        Json o = Json::object();
        // A cart redemption goes out at its price before redemption: price 0 with preRedeemPrice
        // 60 sends 60, with isRedeemed true. A line covered by a package sends its current price,
        // and the earlier one travels as preRedeemPrice.
        o["price"] = (staged && s.preRedeemPrice ? *s.preRedeemPrice : s.price).dollars();
        // Service id 0 stands for no service and is sent as null.
        o["serviceId"] = s.serviceId != 0 ? Json(s.serviceId) : Json();
        o["isRedeemed"] = redeemed;
        if (s.preRedeemPrice)
            o["preRedeemPrice"] = s.preRedeemPrice->dollars();
        if (s.ticketLineId)
            o["ticketLineId"] = *s.ticketLineId;
        if (s.isNew)
            o["unwritten"] = true;
        if (s.customPrice)
            o["customPrice"] = s.customPrice->dollars();
        if (s.staffId)
            o["staffId"] = *s.staffId;
        if (s.customerPackageId)
            o["customerPackageId"] = *s.customerPackageId;
        // The code is sent for cart redemptions only; a redemption on a ticket line goes without
        // it and carries its ticketLineId.
        if (staged && s.voucherCode)
            o["voucherCode"] = s.voucherCode->toStdString();
        services.push_back(std::move(o));
    }
    Json products = Json::array();
    for (const auto& p : lines.products) {
        Json o = Json::object();
        o["price"] = p.price.dollars();
        o["quantity"] = p.quantity;
        if (p.productId)
            o["productId"] = *p.productId;
        if (p.staffId)
            o["staffId"] = *p.staffId;
        if (p.ticketLineId)
            o["ticketLineId"] = *p.ticketLineId;
        if (p.isNew)
            o["unwritten"] = true;
        if (p.customPrice)
            o["customPrice"] = p.customPrice->dollars();
        products.push_back(std::move(o));
    }
    Json giftCards = Json::array();
    for (const auto& g : lines.giftCards)
        giftCards.push_back(Json{{"amount", g.amount.dollars()}});
    Json packages = Json::array();
    for (const auto& p : lines.packages) {
        // A ticket line id takes precedence over the package id. A line with no ticket line and
        // package id 0 sends its price and type alone.
        Json o = Json::object();
        o["price"] = p.price.dollars();
        o["type"] = p.packageType.toStdString();
        if (p.ticketLineId)
            o["ticketLineId"] = *p.ticketLineId;
        else if (p.packageId != 0)
            o["packageId"] = p.packageId;
        packages.push_back(std::move(o));
    }
    Json certificates = Json::array();
    // A certificate on a ticket line is named by that line, a new one by its package and code. One
    // with neither id is left out.
    for (const auto& v : lines.vouchers) {
        if (v.ticketLineId)
            certificates.push_back(Json{{"ticketLineId", *v.ticketLineId}});
        else if (v.newPackageId)
            certificates.push_back(Json{{"packageId", *v.newPackageId}, {"code", v.code.toStdString()}});
    }
    Json o = Json::object();
    o["services"] = std::move(services);
    o["products"] = std::move(products);
    o["giftCards"] = std::move(giftCards);
    o["packages"] = std::move(packages);
    if (!certificates.empty())
        o["certificates"] = std::move(certificates);
    return o;
}

// Unset options are omitted rather than sent as null, and taxExempt appears only when true.
// redeemPointsRequested is sent in every request.
Json CheckoutQuoteRequest::toJson() const {
    Json o = Json::object();
    if (ticketId)
        o["ticketId"] = *ticketId;
    if (lines)
        o["lines"] = quoteLinesJson(*lines);
    if (customerId)
        o["customerId"] = *customerId;
    if (collectedFromTicketId)
        o["collectedFromTicketId"] = *collectedFromTicketId;
    if (discount)
        o["discount"] = discount->toJson();
    if (tierDiscountRate)
        o["tierDiscountRate"] = *tierDiscountRate;
    if (tip)
        o["tip"] = tip->toJson();
    o["redeemPointsRequested"] = redeemPointsRequested;
    if (taxExempt)
        o["taxExempt"] = true;
    return o;
}

namespace {

Money moneyOrZero(models::JsonView o, const char* key) {
    return js::optMoney(o, key).value_or(Money());
}

// All or nothing: [12.5, "x"] gives none rather than a list of one, so positions in a returned
// list match those in the reply.
std::optional<std::vector<Money>> numberList(models::JsonView o, const char* key) {
    const auto list = js::member(o, key);
    if (!list || !list->isList())
        return std::nullopt;
    std::vector<Money> out;
    for (const models::JsonView v : list->elements()) {
        if (!v.isNumber())
            return std::nullopt;
        auto m = Money::fromDollars(v.asDouble());
        if (!m)
            return std::nullopt;
        out.push_back(*m);
    }
    return out;
}

// The three lists must all be readable, or the line prices are dropped as a whole while the rest
// of the quote is still used. A certificates list may be missing, but one that is present must
// hold numbers; its values are not kept.
std::optional<QuotedLinePrices> readLinePrices(models::JsonView o) {
    const auto prices = js::member(o, "linePrices");
    if (!prices || !prices->isObject())
        return std::nullopt;
    auto services = numberList(*prices, "services");
    auto products = numberList(*prices, "products");
    auto packages = numberList(*prices, "packages");
    if (!services || !products || !packages)
        return std::nullopt;
    if (prices->find("certificates") && !numberList(*prices, "certificates"))
        return std::nullopt;
    return QuotedLinePrices{std::move(*services), std::move(*products), std::move(*packages)};
}

// Stricter than the line prices: a missing list gives no codes, but a list of the wrong shape goes
// to js::fail.
std::vector<QString> errorCodes(models::JsonView o, const char* key) {
    std::vector<QString> out;
    const auto list = js::member(o, key);
    if (!list)
        return out;
    if (!list->isList())
        js::fail(key, "must be a list");
    for (const models::JsonView e : list->elements()) {
        if (!e.isObject())
            js::fail(key, "must hold objects");
        out.push_back(js::text(e, "error"));
    }
    return out;
}

} // namespace

QuotedValueCard QuotedValueCard::fromJson(models::JsonView o) {
    QuotedValueCard c;
    c.id = js::integer(o, "id");
    c.name = js::text(o, "name");
    c.remainingValue = js::money(o, "remainingValue");
    c.eligibleAmount = js::optMoney(o, "eligibleAmount");
    // Checked but not stored, as are the fields passed to checkNumber in the quote itself.
    js::checkNumber(o, "payableNow");
    return c;
}

QuotedVoucherSaleIssue QuotedVoucherSaleIssue::fromJson(models::JsonView o) {
    QuotedVoucherSaleIssue i;
    i.code = js::text(o, "code");
    i.error = js::text(o, "error");
    i.ticketId = js::optInteger(o, "ticketId");
    i.orderNumber = js::optInteger(o, "orderNumber");
    return i;
}

QuotedUnbookedCharge QuotedUnbookedCharge::fromJson(models::JsonView o) {
    QuotedUnbookedCharge c;
    c.id = js::integer(o, "id");
    c.merchantOrderNo = js::text(o, "merchantOrderNo");
    c.bill = js::money(o, "bill");
    c.charged = js::money(o, "charged");
    c.applicable = js::flag(o, "applicable");
    c.cardLast4 = js::optText(o, "cardLast4");
    c.reason = js::optText(o, "reason");
    return c;
}

// Fields read through an optional reader or moneyOrZero may be missing, and several then fall back
// to another value. Keep the order where one field is the fallback of another.
CheckoutQuoteResult CheckoutQuoteResult::fromJson(models::JsonView o) {
    js::requireObject(o, "quote reply");
    CheckoutQuoteResult r;
    r.rawSubtotal = js::money(o, "rawSubtotal");
    r.discountBase = js::money(o, "discountBase");
    r.packageTax = moneyOrZero(o, "packageTax");
    r.tierDiscountAmount = js::money(o, "tierDiscountAmount");
    r.manualDiscountAmount = js::money(o, "manualDiscountAmount");
    r.effectiveDiscountAmount = js::money(o, "effectiveDiscountAmount");
    r.tipBase = js::money(o, "tipBase");
    r.tipAmount = js::money(o, "tipAmount");
    r.serviceTax = js::money(o, "serviceTax");
    r.productTax = js::money(o, "productTax");
    r.total = js::money(o, "total");
    r.maxRedeemablePoints = js::whole(o, "maxRedeemablePoints");
    r.appliedRedeemPoints = js::whole(o, "appliedRedeemPoints");
    r.pointsValue = js::money(o, "pointsValue");
    r.amountDue = js::money(o, "amountDue");
    for (const char* key : {"rawServicesSubtotal", "rawProductsSubtotal", "giftCardSubtotal", "packageSubtotal",
                            "discountedServicesSubtotal", "discountedProductsSubtotal", "tax", "surcharge"})
        js::checkNumber(o, key);
    if (const auto d = js::member(o, "depositCredit"); d && d->isObject()) {
        const auto kind = js::optText(*d, "kind").value_or(QString());
        // A kind other than these two, or a missing one, reads as none, though amount and surplus
        // are still taken over.
        r.depositKind = kind == QLatin1String("credit")         ? CheckoutDepositKind::credit
                        : kind == QLatin1String("not_captured") ? CheckoutDepositKind::notCaptured
                                                                : CheckoutDepositKind::none;
        r.depositAmount = moneyOrZero(*d, "amount");
        r.depositSurplus = moneyOrZero(*d, "surplus");
    }
    // Falls back to amountDue, which must therefore be read first: with 80 due and no such field,
    // 80 is still due after the deposit.
    r.amountDueAfterDeposit = js::optMoney(o, "amountDueAfterDeposit").value_or(r.amountDue);
    r.depositRemaining = moneyOrZero(o, "depositRemaining");
    r.depositRefundInProgress = js::flag(o, "depositRefundInProgress");
    r.depositHeldElsewhere = js::flag(o, "depositHeldElsewhere");
    r.valueCards = js::list<QuotedValueCard>(o, "valueCards");
    if (const auto t = js::member(o, "tenderPrices"); t && t->isObject()) {
        js::checkNumber(*t, "rate");
        r.tenderPrices = QuotedTenderPrices{js::text(*t, "mode"), js::money(*t, "card"), js::money(*t, "cash")};
    }
    r.netCollected = js::optMoney(o, "netCollected");
    r.pointsAlreadyApplied = js::optMoney(o, "pointsAlreadyApplied");
    r.packageCredit = js::optMoney(o, "packageCredit");
    r.displaySubtotal = js::optMoney(o, "displaySubtotal");
    if (const auto c = js::member(o, "storeCredit"); c && c->isObject()) {
        r.storeCreditBalance = js::money(*c, "balance");
        r.storeCreditPayableNow = js::money(*c, "payableNow");
    }
    r.linePrices = readLinePrices(o);
    r.voucherIssues = errorCodes(o, "voucherIssues");
    // The same list is read twice: here for the bare error codes, then as full entries with the
    // code, ticket and order number.
    r.voucherSaleIssues = errorCodes(o, "voucherSaleIssues");
    r.voucherSaleIssueDetails = js::list<QuotedVoucherSaleIssue>(o, "voucherSaleIssues");
    r.sellsCertificate = js::flag(o, "sellsCertificate");
    r.mixesCertificate = js::flag(o, "mixesCertificate");
    r.unbookedCharges = js::list<QuotedUnbookedCharge>(o, "unbookedCharges");
    r.amountDueAfterUnbooked = js::optMoney(o, "amountDueAfterUnbooked");
    return r;
}

// Sums what the cards hold, whatever part of it is eligible for this order.
Money heldStoredValue(const std::vector<QuotedValueCard>& cards) {
    Money sum;
    for (const auto& c : cards)
        sum += c.remainingValue;
    return sum;
}

// The timeout applies to sending and to receiving separately, so a call may take longer than one
// timeout in all. client_ is asked on every call, so a client replaced in between is picked up.
QCoro::Task<CheckoutQuoteResult> CheckoutQuoteRepository::quoteRequest(CheckoutQuoteRequest request,
                                                                      std::chrono::milliseconds timeout) {
    auto r = network::ApiClient::make("POST", "/api/checkout/quote", request.toJson());
    r.sendTimeout = timeout;
    r.receiveTimeout = timeout;
    r.setFlag("noEmergencyBuffer");
    const auto reply = co_await client_()->send(std::move(r));
    co_return models::json::readBody<CheckoutQuoteResult>(reply.body);
}

CheckoutQuoteController::CheckoutQuoteController(Fetch fetch, std::function<bool()> shouldHold, EventSink report,
                                                 FailureSink reportFailure)
    : fetch_(std::move(fetch)), shouldHold_(std::move(shouldHold)), report_(std::move(report)),
      reportFailure_(std::move(reportFailure)) {}

// The disposed test comes first, so no listener runs after dispose.
void CheckoutQuoteController::notify() {
    if (!state_->disposed && onChanged)
        onChanged();
}

// Returns superseded, without touching the state or reporting, when a newer fire or dispose came
// during the wait. Otherwise the result is applied, held or failed.
QCoro::Task<CheckoutQuoteOutcome> CheckoutQuoteController::fire(CheckoutQuoteRequest request, bool changeSaved,
                                                               bool laterChangeDropped) {
    // This copy keeps the state alive across the wait, even if the controller is destroyed
    // meanwhile.
    auto state = state_;
    // With requests 1 and 2 both running, request 1 finds generation 2 on its return and gives up,
    // even if it answers last.
    const std::int64_t generation = ++state->generation;
    // Stays set until some quote succeeds. If this request is superseded or fails, a later failing
    // one still knows that a saved change has not been priced.
    if (changeSaved)
        state->savedChangePending = true;
    state->loading = true;
    notify();
    // Must be read before request is moved into the fetch below.
    const std::optional<std::int64_t> ticketId = request.ticketId ? request.ticketId : request.collectedFromTicketId;
    // A local copy, so the callable outlives the controller if that goes away during the wait.
    auto fetch = fetch_;
    std::exception_ptr failure;
    std::optional<CheckoutQuoteResult> answer;
    try {
        answer = co_await fetch(std::move(request));
    } catch (...) {
        // Kept rather than handled here, so the failure of a superseded request is dropped without
        // a report.
        failure = std::current_exception();
    }
    // The controller may be gone: only the shared state is read before this check.
    if (state->disposed || state->generation != generation)
        co_return CheckoutQuoteOutcome::superseded;
    if (answer) {
        auto result = std::make_shared<const CheckoutQuoteResult>(std::move(*answer));
        CheckoutQuoteOutcome outcome = CheckoutQuoteOutcome::applied;
        // While held, the old quote stays in place and the new one waits for flushIfIdle. The
        // error and stale marks below are cleared in both cases, because the sale has been priced.
        if (shouldHold_ && shouldHold_()) {
            state->held = result;
            outcome = CheckoutQuoteOutcome::held;
        } else {
            state->quote = result;
            // An older held quote must go, or flushIfIdle would later put it over this newer one.
            state->held.reset();
        }
        state->error = nullptr;
        state->staleAfterSave = false;
        state->savedChangePending = false;
        state->loading = false;
        notify();
        co_return outcome;
    }
    state->error = failure;
    if (report_) {
        network::ClientEvent event{"error", "error", "checkout quote failed: " + loggableFailure(failure)};
        event.context["reason"] = "checkout_quote_failed";
        if (ticketId)
            event.context["ticketId"] = *ticketId;
        report_(event);
    }
    // The last quote is kept on failure, but it no longer matches the saved change, so it is
    // marked stale. Without a quote there is nothing to mark.
    if (state->savedChangePending && state->quote)
        state->staleAfterSave = true;
    network::MoneyFailure classified = network::classifyMoneyFailure(failure, "checkout.quote");
    // Lets the failure say that the change itself was saved and only the pricing after it went
    // wrong.
    if (state->savedChangePending)
        classified = classified.withChangeSaved(laterChangeDropped);
    if (reportFailure_)
        reportFailure_(classified);
    // A held answer belongs to an earlier request, so flushIfIdle must not apply it after this
    // failure.
    state->held.reset();
    state->loading = false;
    notify();
    co_return CheckoutQuoteOutcome::failed;
}

// Has to be called once the reason for holding has passed, as fire does not come back to a held
// quote by itself. Does nothing while shouldHold_ is still true.
void CheckoutQuoteController::flushIfIdle() {
    if (state_->disposed || !state_->held || (shouldHold_ && shouldHold_()))
        return;
    state_->quote = std::move(state_->held);
    state_->held.reset();
    notify();
}

// Does not cancel a running fetch; its fire ends as superseded when it returns. It must run before
// the controller is destroyed, since a fire that does not see the flag goes on to use the
// controller's members.
void CheckoutQuoteController::dispose() {
    state_->disposed = true;
    onChanged = nullptr;
}

} // namespace glimmerpad::checkout
