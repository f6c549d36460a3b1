/*
 * Prices a stored ticket or a posted cart and answers with the figures needed before payment. Both
 * endpoints start the same way: sourceFromBody turns the request into a Source, priceFromBody
 * turns that into a quote, and certificateRefusal may still stop it; a response coming out of one
 * of these steps is returned at once. The quote then adds deposit credit, unbooked terminal sales,
 * stored value and tender prices. The preview instead reads the proposed legs, attaches to
 * stored-value legs the balance they draw on, and evaluates them together. What is due is narrowed
 * in a fixed order, deposit first and unbooked sales second.
 */
#include "core/checkout/checkout_quote_handler.h"

#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/egift_deductions_table.h"
#include "core/database/tables/gift_cards_table.h"
#include "core/database/tables/service_packages_table.h"
#include "core/database/tables/store_settings_table.h"
#include "core/database/tables/ticket_gift_cards_table.h"
#include "core/database/tables/ticket_packages_table.h"
#include "core/database/tables/ticket_products_table.h"
#include "core/database/tables/ticket_services_table.h"
#include "core/database/tables/ticket_vouchers_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/sales/commission_preview.h"
#include "core/network/server/route_deps.h"
#include "core/sales/membership_tier_lookup.h"
#include "core/network/server/request_values.h"
#include "core/pricing/payment_evaluation.h"
#include "core/pricing/tender_adjustment.h"
#include "core/sales/request_readers.h"
#include "core/sales/unbooked_charges.h"
#include "core/utils/ticket_status.h"

#include <QDateTime>

#include <cmath>
#include <stdexcept>
#include <map>

namespace glimmerpad::network {

namespace {

using Json = nlohmann::json;
using OJson = nlohmann::ordered_json;

// A missing flag means not exempt. Pricing and the certificate check both read it through here, so
// they judge the same body alike.
bool quoteTaxExempt(const JsonBody& body) {
    return body.optionalBool("taxExempt").value_or(false);
}

// True as soon as a gift card or a package, taxable or not, is being sold. The quote and the
// preview both pass this on when working out what stored value may pay, so they have to share one
// definition.
bool quoteSellsPrepaid(const pricing::CheckoutQuote& q) {
    return q.giftCardSubtotal.isPositive() || q.packageSubtotal.isPositive() || q.taxablePackageSubtotal.isPositive();
}

} // namespace

// The database and the action tokens are kept as references and must outlive the handler. The
// certificate and e-gift callbacks may be empty and are tested before each call; without a clock
// in the deps the system clock is used.
CheckoutQuoteHandler::CheckoutQuoteHandler(const RouteDeps& deps, CertificateQuoteIssues certificateIssues,
                                           std::shared_ptr<TicketVoucherService> vouchers,
                                           EgiftLookupBalance egiftLookups, DepositRefundUnderWay depositRefundUnderWay)
    : certificateIssues_(std::move(certificateIssues)), vouchers_(std::move(vouchers)),
      egiftLookups_(std::move(egiftLookups)), depositRefundUnderWay_(std::move(depositRefundUnderWay)), db_(*deps.database),
      tokens_(*deps.actionTokens), clock_(deps.clock ? deps.clock : systemClock()) {
    // Tests the member, since the parameter has already been moved from. Cart pricing dereferences
    // this service, so its absence stops construction instead of the first cart quote.
    if (!vouchers_)
        throw std::logic_error("the checkout quote needs the certificate service");
}

// Whole seconds, the unit in which card expiry is held; the division drops the rest, so 1999 ms
// gives 1.
std::int64_t CheckoutQuoteHandler::nowSeconds() const {
    return instantOf(clock_).msSinceEpoch() / 1000;
}

// The routes capture `this`, so the handler has to live as long as the router can call them.
void CheckoutQuoteHandler::mount(Router& router) {
    router.post("/api/checkout/quote", [this](HttpRequest& q) { return guarded(q, [&] { return quote(q); }); });
    router.post("/api/checkout/tender-preview",
                [this](HttpRequest& q) { return guarded(q, [&] { return tenderPreview(q); }); });
}

// Resolves the body to a Source, or to the response that refuses it. A `ticketId` wins over
// `lines`, which are then not read. `keepTicket` matters for stored tickets only: it makes the
// ticket itself the one whose collected amounts count, even if the body names another.
std::variant<HttpResponse, CheckoutQuoteHandler::Source>
CheckoutQuoteHandler::sourceFromBody(const HttpRequest& request, const JsonBody& body, bool keepTicket) {
    Source source;
    const auto collectedFrom = body.optionalInt("collectedFromTicketId");
    if (const auto ticketId = body.optionalInt("ticketId")) {
        const auto ticket = db_.tickets().selectOne(db::Where("id = ?", {*ticketId}));
        if (!ticket)
            return HttpResponse::error(404, "not_found");
        const bool editable = utils::isEditableTicketStatus(QString::fromStdString(ticket->status));
        // Counts package lines on the ticket whose package is flagged as a certificate; a single
        // one refuses the quote. A ticket that is no longer editable skips this check and can
        // still be quoted.
        if (editable && db_.selectValue("SELECT COUNT(*) FROM ticket_packages tp JOIN service_packages sp ON sp.id = "
                                        "tp.package_id WHERE tp.ticket_id = ? AND sp.is_certificate = 1",
                                        {*ticketId}) != db::SqlValue(std::int64_t{0}))
            return HttpResponse::error(409, "certificate_not_a_package");
        source.buckets = bucketsFromTicket(db_, *ticketId);
        source.customerId = primaryCustomerOf(db_, *ticketId);
        for (const auto& s : db_.ticketServices().select(db::Where("ticket_id = ?", {*ticketId}), "ORDER BY id")) {
            // A line counts as redeemed when a customer package or a voucher covers it. The two
            // lists below are filled from the same rows in id order: the first feeds value card
            // eligibility, the second the package credit shown in the quote.
            const bool redeemed = s.customerPackageId.has_value() || s.voucherId.has_value();
            source.serviceRedemptions.push_back({redeemed, s.price, s.serviceId});
            source.redeemedPrices.push_back(
                {redeemed, s.preRedeemPrice ? std::optional(*s.preRedeemPrice) : std::nullopt,
                 s.price});
        }
        // For ticket 7 with `collectedFromTicketId` 5, the quote reads collected amounts and
        // deposit from 5 and the preview from 7. Without that field both use 7.
        source.collectedTicketId = collectedFrom && !keepTicket ? collectedFrom : ticketId;
        // Stays the ticket's own id whatever was chosen above, because unbooked sales and
        // certificate issues belong to the ticket being quoted.
        source.savedTicketId = ticketId;
        source.certificateShape = certificateTicketShape(db_, *ticketId);
        if (source.certificateShape.hasCertificates) {
            const auto& shape = source.certificateShape;
            source.sellsCertificate = true;
            // Set when anything else is sold beside the certificates. It is only reported in the
            // quote; the refusal is decided later from the shape itself.
            source.mixesCertificate = shape.hasServices || shape.hasProducts || shape.hasGiftCards || shape.hasPackages;
            source.certificateChecked = editable;
        }
        return source;
    }
    // Tested before requiredObject so that a body with neither a ticket nor a lines object gets
    // this specific error code.
    if (!body.has("lines") || !body.json().at("lines").is_object())
        return HttpResponse::error(400, "missing_ticket_or_lines");
    const JsonBody lines = body.requiredObject("lines");
    // The ticket a cart collects from is held to the same package rule as a stored one. An unknown
    // ticket or one past editing is let through at this point.
    if (collectedFrom) {
        const auto open = db_.tickets().selectOne(db::Where("id = ?", {*collectedFrom}));
        if (open && utils::isEditableTicketStatus(QString::fromStdString(open->status)) &&
            db_.selectValue("SELECT COUNT(*) FROM ticket_packages tp JOIN service_packages sp ON sp.id = "
                            "tp.package_id WHERE tp.ticket_id = ? AND sp.is_certificate = 1",
                            {*collectedFrom}) != db::SqlValue(std::int64_t{0}))
            return HttpResponse::error(409, "certificate_not_a_package");
    }
    // Pricing a cart reports bad lines and unusable vouchers by throwing; both kinds become
    // ordinary error responses here, and no half-filled source leaves the method.
    try {
        CartPricing cart = bucketsFromRequest(db_, tokens_, *vouchers_, request, lines);
        source.buckets = std::move(cart.buckets);
        source.linePrices = std::move(cart.linePrices);
        source.serviceRedemptions = std::move(cart.serviceRedemptions);
        source.redeemedPrices = std::move(cart.redeemedPrices);
        source.commission = std::move(cart.commission);
        source.redemptions = std::move(cart.redemptions);
    } catch (const CartLineRefusal& refusal) {
        return HttpResponse::error(refusal.status(), refusal.code());
    } catch (const VoucherRefusal& refusal) {
        OJson answer{{"error", refusal.code}};
        // The ticket is added only if the refusal names one. `orderNumber` then always accompanies
        // it, as null when there is none.
        if (refusal.ticketId) {
            answer["ticketId"] = *refusal.ticketId;
            answer["orderNumber"] = refusal.orderNumber ? OJson(*refusal.orderNumber) : OJson();
        }
        return HttpResponse::json(refusal.status, answer);
    }
    // A cart takes its customer from the body and never sets `savedTicketId`, so the quote skips
    // unbooked charges and certificate issues for it.
    source.customerId = body.optionalInt("customerId");
    source.collectedTicketId = collectedFrom;
    return source;
}

// Collects settings, earlier payments, the customer's standing and the manual discount into one
// pricing input. The collected amounts are returned beside the quote because the reply shows them
// too. The one response it builds itself is for a bad discount type.
std::variant<HttpResponse, std::pair<pricing::CheckoutQuote, CollectedAmounts>>
CheckoutQuoteHandler::priceFromBody(const JsonBody& body, const Source& source) {
    const db::StoreSetting settings = db::readStoreSettings(db_);
    const CollectedAmounts collected = alreadyCollected(db_, source.collectedTicketId);
    // These defaults also hold for a customer id that matches no row: pricing goes on with zero
    // points and no known spend instead of failing.
    std::int64_t points = 0;
    std::optional<Money> totalSpend;
    if (source.customerId) {
        if (const auto customer = db_.customers().selectOne(db::Where("id = ?", {*source.customerId}))) {
            points = customer->pointsBalance;
            totalSpend = customer->totalSpend;
        }
    }
    Money manualDiscount;
    if (const auto discount = body.optionalObject("discount")) {
        // Looked up by hand so that a missing type, one that is not a string and an unknown word
        // all end in the same `invalid_discount_type` answer.
        const auto typeIt = discount->json().find("type");
        const auto type = typeIt != discount->json().end() && typeIt->is_string()
                              ? pricing::discountTypeFromWire(typeIt->get<std::string>())
                              : std::nullopt;
        if (!type)
            return HttpResponse::error(400, "invalid_discount_type");
        // Only service and product lines form the base. Services of 40.00 and 60.00 with a product
        // of 20.00 give 120.00, whatever gift cards or packages are sold alongside. A discount
        // without a value is computed with zero.
        Money base;
        for (Money p : source.buckets.serviceLinePrices)
            base += p;
        for (Money p : source.buckets.productLinePrices)
            base += p;
        manualDiscount = *type == pricing::DiscountType::percent
                             ? pricing::percentDiscountAmount(base, optionalRate(*discount, "value").value_or(0))
                             : pricing::fixedDiscountAmount(base, discount->optionalMoney("value").value_or(Money()));
    }
    const CheckoutCashierChoices choices = parseCheckoutCashierChoices(body, points, settings);
    // The tier rate asked for in the body is checked against the customer's spend, and only the
    // rate that comes back enters the pricing.
    const auto tierRate = verifiedTierDiscountRate(db_, choices.tierDiscountRate, totalSpend);
    const auto input =
        pricingInputFrom(source.buckets, settings, choices, collected, manualDiscount, tierRate, quoteTaxExempt(body));
    return std::make_pair(pricing::priceCheckout(input), collected);
}

// Applies to sales marked `certificateChecked`, that is, stored editable tickets selling
// certificates; others pass. It runs after pricing because the tip and the discount are judged by
// their priced amounts.
std::optional<HttpResponse> CheckoutQuoteHandler::certificateRefusal(const JsonBody& body, const Source& source,
                                                                     const pricing::CheckoutQuote& quote) {
    if (!source.certificateChecked)
        return std::nullopt;
    // A discount counts as asked if it priced above zero or if the body carries a value above
    // zero. The second test catches a discount that came to nothing, as one of 10 may when the
    // ticket has no service or product lines to take it from.
    bool discountAsked = quote.manualDiscountAmount.isPositive();
    if (const auto discount = body.optionalObject("discount"))
        discountAsked = discountAsked || optionalRate(*discount, "value").value_or(0) > 0;
    if (const auto code = certificateCheckoutRefusal(source.certificateShape, discountAsked, quoteTaxExempt(body),
                                                     quote.tipAmount.isPositive()))
        return HttpResponse::error(409, *code);
    return std::nullopt;
}

HttpResponse CheckoutQuoteHandler::quote(HttpRequest& request) {
    const JsonBody body = readSaleBody(request.body);
    auto resolved = sourceFromBody(request, body, false);
    if (auto* answer = std::get_if<HttpResponse>(&resolved))
        return *answer;
    // `source` refers into `resolved`, and `q` and `collected` below refer into `priced`, so both
    // variants must stay in scope and unchanged until the reply is built.
    const Source& source = std::get<Source>(resolved);
    auto priced = priceFromBody(body, source);
    if (auto* answer = std::get_if<HttpResponse>(&priced))
        return *answer;
    const auto& [q, collected] = std::get<1>(priced);
    if (auto refusal = certificateRefusal(body, source, q))
        return *refusal;

    const db::StoreSetting settings = db::readStoreSettings(db_);
    const auto deposit = readDepositCredit(db_, source.collectedTicketId, q.amountDue);
    OJson reply = pricing::checkoutQuoteJson(q);
    const OJson depositFields = depositQuoteFields(deposit.credit, q.amountDue);
    // The deposit fields are merged into the top level of the reply, and replace a pricing field
    // of the same name.
    for (auto it = depositFields.begin(); it != depositFields.end(); ++it)
        reply[it.key()] = it.value();
    if (depositCreditBlockedByRefund(db_, deposit, depositRefundUnderWay_))
        reply["depositRefundInProgress"] = true;
    // Read back from the field just sent, so that tender prices, store credit and value cards rest
    // on the same figure the caller sees as due after the deposit.
    const Money due = Money::fromDollarsChecked(depositFields["amountDueAfterDeposit"].get<double>());
    const auto choice = pricing::storeAdjustmentChoice(settings.pricingAdjustmentMode, settings.surchargeRate,
                                                       settings.cashDiscountRate);
    reply["tenderPrices"] =
        pricing::tenderPricesJson(pricing::tenderPricesFor(choice, q, due));
    // Terminal sales of the ticket that never reached its bill are offered as its card payments.
    if (source.savedTicketId) {
        // Fits the ticket's open terminal sales into what is due. With 80.00 due and 50.00
        // applied, `left` is 30.00 and gets its own set of tender prices, while `tenderPrices`
        // still describes the full 80.00. The three extra fields appear only when something fits.
        const auto fits = sales::fitUnbookedCharges(sales::openUnbookedSalesOf(db_, *source.savedTicketId), due.cents());
        if (!fits.empty()) {
            OJson offers = OJson::array();
            for (const auto& fit : fits)
                offers.push_back(sales::unbookedChargeOfferJson(fit));
            const Money left = Money::fromCents(due.cents() - sales::appliedUnbookedCents(fits));
            reply["unbookedCharges"] = std::move(offers);
            reply["amountDueAfterUnbooked"] = left.dollars();
            reply["tenderPricesAfterUnbooked"] = pricing::tenderPricesJson(pricing::tenderPricesFor(choice, q, left));
        }
    }
    if (source.linePrices)
        reply["linePrices"] = *source.linePrices;
    if (source.commission)
        reply["commissionPreview"] = commissionPreview(db_, *source.commission, q.effectiveDiscountAmount);
    reply["netCollected"] = collected.netCollected.dollars();
    reply["pointsAlreadyApplied"] = collected.pointsAlreadyApplied.dollars();
    // A stored ticket leaves this as JSON null, which the array test keeps out of the reply, as it
    // does an empty list.
    if (source.redemptions.is_array() && !source.redemptions.empty())
        reply["redemptions"] = source.redemptions;
    if (source.sellsCertificate)
        reply["sellsCertificate"] = true;
    if (source.mixesCertificate)
        reply["mixesCertificate"] = true;
    // Adds the credit for redeemed lines back on top for display: a raw subtotal of 60.00 with
    // 40.00 of package credit shows as 100.00. What is due does not change.
    const Money packageCredit = pricing::packageCreditShown(source.redeemedPrices);
    reply["packageCredit"] = packageCredit.dollars();
    reply["displaySubtotal"] = (q.rawSubtotal + packageCredit).dollars();
    const bool sellsPrepaid = quoteSellsPrepaid(q);
    if (const auto credit = customerStoreCredit(db_, source.customerId))
        reply["storeCredit"] = {{"balance", credit->dollars()},
                                {"payableNow", pricing::storedValuePayable(sellsPrepaid, *credit, due).dollars()}};
    else
        reply["storeCredit"] = nullptr;
    OJson cards = OJson::array();
    for (const auto& card : customerValueCards(db_, source.customerId, source.buckets.productLinePrices,
                                               source.serviceRedemptions, nowSeconds())) {
        // A card limited to certain lines can use no more than its eligible amount: 100.00 left
        // with 30.00 eligible gives 30.00. The balance afterwards is taken from the whole
        // remaining value, so paying that 30.00 leaves 70.00.
        const Money usable =
            card.eligibleAmount ? min(card.remainingValue, *card.eligibleAmount) : card.remainingValue;
        // Each card is measured against the full amount due on its own, so the payable figures of
        // several cards are alternatives and must not be added up.
        const Money payable = pricing::storedValuePayable(sellsPrepaid, usable, due);
        cards.push_back(
            {{"id", card.id},
             {"name", card.name},
             {"remainingValue", card.remainingValue.dollars()},
             {"eligibleAmount", card.eligibleAmount ? OJson(card.eligibleAmount->dollars()) : OJson()},
             {"payableNow", payable.dollars()},
             {"balanceAfter", (card.remainingValue - payable).dollars()},
             {"expiresAt",
              card.expiresAt ? OJson(QDateTime::fromSecsSinceEpoch(*card.expiresAt).toString(Qt::ISODate).toStdString())
                             : OJson()}});
    }
    reply["valueCards"] = cards;
    // Runs last, when the reply already holds the other fields, since the callback adds its
    // findings to it.
    if (source.savedTicketId && certificateIssues_)
        certificateIssues_(db_, *source.savedTicketId, reply);
    return HttpResponse::json(200, reply);
}

// Evaluates a proposed set of legs against the priced sale. It passes `keepTicket` as true, so the
// deposit and the collected amounts of a stored ticket come from that ticket.
HttpResponse CheckoutQuoteHandler::tenderPreview(HttpRequest& request) {
    const JsonBody body = readSaleBody(request.body);
    auto resolved = sourceFromBody(request, body, true);
    if (auto* answer = std::get_if<HttpResponse>(&resolved))
        return *answer;
    const Source& source = std::get<Source>(resolved);
    auto priced = priceFromBody(body, source);
    if (auto* answer = std::get_if<HttpResponse>(&priced))
        return *answer;
    const pricing::CheckoutQuote& q = std::get<1>(priced).first;
    if (auto refusal = certificateRefusal(body, source, q))
        return *refusal;

    const db::StoreSetting settings = db::readStoreSettings(db_);
    const auto choice = pricing::storeAdjustmentChoice(settings.pricingAdjustmentMode, settings.surchargeRate,
                                                       settings.cashDiscountRate);
    // The legs as sent; each is read whole before any is priced.
    struct PreviewLeg {
        std::string method;
        Money amount;
        std::optional<Money> tendered;
        std::optional<std::int64_t> giftCardId;
        std::optional<std::int64_t> valueCardId;
        std::optional<std::int64_t> egiftDeductionId;
        // Names the ticket that owns the deduction when the source itself has no ticket to collect
        // from.
        std::optional<std::int64_t> egiftTicketId;
        std::optional<std::string> egiftLookupId;
        bool storeCredit = false;
    };
    std::vector<PreviewLeg> legs;
    // A body without legs is valid: the evaluation then runs on an empty list and still reports
    // what is due.
    if (const auto list = body.optionalArray("legs")) {
        for (std::size_t i = 0; i < list->size(); ++i) {
            const JsonBody leg = list->object(i);
            PreviewLeg in;
            in.method = leg.requiredText("method");
            in.amount = leg.money("amount");
            in.tendered = leg.optionalMoney("tendered");
            in.giftCardId = leg.optionalInt("giftCardId");
            in.valueCardId = leg.optionalInt("valueCardId");
            in.egiftDeductionId = leg.optionalInt("egiftDeductionId");
            in.egiftTicketId = leg.optionalInt("egiftTicketId");
            in.egiftLookupId = leg.optionalText("egiftLookupId");
            in.storeCredit = leg.optionalBool("storeCredit").value_or(false);
            legs.push_back(std::move(in));
        }
    }
    const auto deposit = readDepositCredit(db_, source.collectedTicketId, q.amountDue);
    const std::int64_t afterDeposit = amountDueAfterDepositCents(deposit.credit, q.amountDue);
    // Terminal sales the device means to take as card payments pay their bills off what is due.
    std::vector<std::int64_t> unbookedIds;
    if (const auto ids = body.optionalArray("unbookedChargeIds"))
        for (std::size_t i = 0; i < ids->size(); ++i)
            unbookedIds.push_back(ids->integer(i));
    std::int64_t unbookedCents = 0;
    // The ids sent are only candidates; what counts is the list that comes back for the amount
    // left after the deposit. A charge without a bill amount adds zero.
    for (const auto& charge : sales::unbookedChargesToApply(db_, unbookedIds, afterDeposit, source.savedTicketId))
        unbookedCents += charge.billCents.value_or(0);

    // Gathered over all legs first, so that value cards and store credit are looked up at most
    // once, and only if some leg uses them.
    bool depositLeg = false, anyValueCard = false, anyStoreCredit = false;
    for (const auto& leg : legs) {
        depositLeg = depositLeg || leg.method == "online_deposit";
        anyValueCard = anyValueCard || leg.valueCardId.has_value();
        anyStoreCredit = anyStoreCredit || leg.storeCredit;
    }
    // An `online_deposit` leg pays the deposit itself, so the credit must not come off beforehand
    // as well. With 100.00 due, a 20.00 credit and 30.00 of unbooked sales, the legs face 70.00
    // with such a leg and 50.00 without.
    const Money amountDue = Money::fromCents((depositLeg ? q.amountDue.cents() : afterDeposit) - unbookedCents);

    std::map<std::int64_t, pricing::CheckoutValueCard> cards;
    if (anyValueCard)
        for (const auto& card : customerValueCards(db_, source.customerId, source.buckets.productLinePrices,
                                                   source.serviceRedemptions, nowSeconds()))
            cards.emplace(card.id, card);
    const std::optional<Money> storeCredit =
        anyStoreCredit ? customerStoreCredit(db_, source.customerId) : std::nullopt;

    std::vector<pricing::TenderLegInput> inputs;
    for (const auto& leg : legs) {
        pricing::TenderLegInput in;
        in.method = leg.method;
        in.amount = leg.amount;
        in.tendered = leg.tendered;
        // If a leg carries several ids, the order of these branches decides: the e-gift method
        // first, then gift card, value card and store credit.
        if (in.method == "egift_card") {
            pricing::StoredValueCard card;
            card.kind = pricing::StoredValueTender::giftCard;
            if (leg.egiftDeductionId) {
                std::optional<std::int64_t> owner =
                    source.collectedTicketId ? source.collectedTicketId : leg.egiftTicketId;
                // A leg naming a different ticket than the one collected from loses its owner, and
                // the deduction is not read. With 7 collected and 9 named there is no owner; with
                // none collected and 9 named the owner is 9.
                if (source.collectedTicketId && leg.egiftTicketId && leg.egiftTicketId != source.collectedTicketId)
                    owner.reset();
                if (owner) {
                    const auto row = db_.egiftDeductions().selectOne(db::Where("id = ?", {*leg.egiftDeductionId}));
                    // The deduction must belong to the owner and be pending or succeeded. Its
                    // amount then serves as the balance, because that is what this leg can cover.
                    if (row && row->ticketId == *owner && (row->status == "pending" || row->status == "succeeded"))
                        card.balance = Money::fromCents(row->amountCents);
                }
            } else if (leg.egiftLookupId && egiftLookups_) {
                // A card looked up for a new deduction: what the cloud said it holds.
                if (const auto cents = egiftLookups_(*leg.egiftLookupId))
                    card.balance = Money::fromCents(*cents);
            }
            // Set even when no balance was found, so the leg is still evaluated as stored value
            // and reported with `capped` and `balanceAfter`.
            in.card = card;
        } else if (leg.giftCardId) {
            pricing::StoredValueCard card;
            card.kind = pricing::StoredValueTender::giftCard;
            card.id = leg.giftCardId;
            // An unknown or inactive card leaves the balance at its default, and the leg remains a
            // gift card leg.
            if (const auto row = db_.giftCards().selectOne(db::Where("id = ? AND active = 1", {*leg.giftCardId})))
                card.balance = row->balance;
            in.card = card;
        } else if (!leg.valueCardId) {
            // Without the store credit flag `in.card` stays empty, which marks a leg that draws on
            // no stored balance.
            if (leg.storeCredit) {
                pricing::StoredValueCard card;
                card.kind = pricing::StoredValueTender::storeCredit;
                if (storeCredit)
                    card.balance = *storeCredit;
                in.card = card;
            }
        } else {
            pricing::StoredValueCard card;
            card.kind = pricing::StoredValueTender::valueCard;
            card.id = leg.valueCardId;
            // The map holds only cards returned for the sale's customer; an id outside it gets
            // neither a balance nor an eligible amount.
            if (auto it = cards.find(*leg.valueCardId); it != cards.end()) {
                card.balance = it->second.remainingValue;
                card.eligibleAmount = it->second.eligibleAmount;
            }
            in.card = card;
        }
        inputs.push_back(std::move(in));
    }

    // All legs are evaluated in one call, in the order sent, against the amount due worked out
    // above.
    const auto evaluation = pricing::evaluateTender(inputs, choice.mode, quoteSellsPrepaid(q), q.adjustableBase,
                                                    amountDue, choice.rate, q.tipAmount, q.total);
    OJson reply;
    reply["mode"] = std::string(pricing::wireName(choice.mode));
    reply["rate"] = choice.rate;
    OJson legsOut = OJson::array();
    for (std::size_t i = 0; i < evaluation.legs.size(); ++i) {
        const auto& e = evaluation.legs[i];
        OJson leg;
        leg["method"] = e.adjusted.method;
        leg["applied"] = e.adjusted.applied.dollars();
        leg["adjustment"] = e.adjusted.adjustment.dollars();
        leg["charge"] = e.adjusted.charge.dollars();
        leg["recorded"] = e.recorded.dollars();
        leg["tendered"] = e.tendered ? OJson(e.tendered->dollars()) : OJson();
        // Relies on evaluated legs standing at the same index as their inputs. The two fields are
        // present for stored-value legs only, and `balanceAfter` may be null.
        if (inputs[i].card) {
            leg["capped"] = e.capped.value_or(false);
            leg["balanceAfter"] = e.balanceAfter ? OJson(e.balanceAfter->dollars()) : OJson();
        }
        legsOut.push_back(leg);
    }
    reply["legs"] = legsOut;
    reply["surcharge"] = evaluation.adjustment.surcharge.dollars();
    reply["cashDiscount"] = evaluation.adjustment.cashDiscount.dollars();
    reply["totalCharge"] = evaluation.adjustment.totalCharge.dollars();
    reply["amountDue"] = evaluation.amountDue.dollars();
    reply["remaining"] = evaluation.remaining.dollars();
    reply["status"] = std::string(pricing::wireName(evaluation.status));
    reply["changeDue"] = evaluation.changeDue.dollars();
    OJson quickAmounts = OJson::array();
    for (const Money quick : evaluation.quickAmounts)
        quickAmounts.push_back(quick.dollars());
    reply["quickAmounts"] = quickAmounts;
    return HttpResponse::json(200, reply);
}

} // namespace glimmerpad::network
