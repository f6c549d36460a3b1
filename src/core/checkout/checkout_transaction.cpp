/*
 * Settles a ticket over HTTP, or rehearses the settlement and keeps nothing. A post goes through
 * the idempotent command wrapper into checkout, which refuses what it can from the request, then
 * prices the stored lines, books the tender legs, issues and draws stored value, completes the
 * ticket and counts points inside one transaction. Refusals inside it are thrown, so whatever was
 * written before them is undone. A dry run ends by throwing its own marker, and checkoutPreflight
 * wraps the same code in an outer transaction that is undone as well. Warnings and error events
 * wait until the transaction is over.
 */
#include "core/checkout/checkout_transaction.h"

#include "core/checkout/checkout_request.h"
#include "core/checkout/checkout_rules.h"
#include "core/checkout/checkout_steps.h"
#include "core/checkout/tip_routes.h"
#include "core/database/app_database.h"
#include "core/database/ops/row_operations.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/store_settings_table.h"
#include "core/database/tables/ticket_vouchers_table.h"
#include "core/database/tables/tickets_table.h"
#include "core/models/checkout_models.h"
#include "core/network/http/server_errors.h"
#include "core/network/server/action_tokens.h"
#include "core/network/server/request_values.h"
#include "core/network/server/command_identity.h"
#include "core/network/server/route_deps.h"
#include "core/observability/obs_logger.h"
#include "core/pricing/loyalty_redemption.h"
#include "core/sales/catalog_line_lookup.h"
#include "core/sales/customer_spend_reversal.h"
#include "core/sales/idempotent_command.h"
#include "core/sales/membership_tier_lookup.h"
#include "core/sales/replay_approvals.h"
#include "core/sales/request_readers.h"
#include "core/sales/sale_session.h"
#include "core/sales/unbooked_charges.h"
#include "core/utils/ticket_status.h"

#include <QDebug>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace glimmerpad::network {

namespace {

// Thrown after a dry run did all its work, so the transaction rolls back whole.
struct CheckoutDryRunDone {};

// Leaves by exception because a plain return from inside the transaction body would keep the rows
// written so far. The extra members travel with the error next to its code.
[[noreturn]] void checkoutRefuse(int status, const std::string& code,
                                 nlohmann::ordered_json extra = nlohmann::ordered_json::object()) {
    throw HttpError(status, code, std::move(extra));
}

// Takes the result of a rule check directly: an empty refusal falls through and the checkout goes
// on, a filled one throws through the overload above.
void checkoutRefuse(const std::optional<CheckoutRefusal>& refusal) {
    if (refusal)
        checkoutRefuse(refusal->status, refusal->code);
}

// No value and a value that is not an integer both count as 0, so callers can read the result as
// "none found" without handling null.
std::int64_t checkoutCount(db::AppDatabase& db, const std::string& sql, const std::vector<db::SqlValue>& binds) {
    const auto value = db.selectValue(sql, binds);
    if (!value)
        return 0;
    if (const auto* n = std::get_if<std::int64_t>(&*value))
        return *n;
    return 0;
}

} // namespace

// The database and the token service are kept by reference and must outlive this route. A missing
// clock is replaced by the system clock.
CheckoutTransactionRoute::CheckoutTransactionRoute(const RouteDeps& deps,
                                                   std::shared_ptr<TicketVoucherService> vouchers,
                                                   SessionSource sessions, DepositRefundUnderWay depositRefundUnderWay)
    : db_(*deps.database), tokens_(*deps.actionTokens), clock_(deps.clock ? deps.clock : systemClock()),
      logger_(deps.obsLogger), syncNow_(deps.syncNow), vouchers_(std::move(vouchers)), sessions_(std::move(sessions)),
      depositRefundUnderWay_(std::move(depositRefundUnderWay)) {
    // Tests the member, because the parameter was moved from in the initialiser list and is null
    // by now. Failing here keeps a null service from being dereferenced in the middle of a sale.
    if (!vouchers_)
        throw std::logic_error("the checkout needs the certificate service");
}

void CheckoutTransactionRoute::mount(Router& router) {
    // The handlers capture this, so the route object has to stay alive as long as the router can
    // call them.
    router.post("/api/tickets/<id>/checkout", synced([this](HttpRequest& q) {
        return guarded(q, [&] {
            IdempotentCommandOptions options;
            options.replayApproval = recordedReplayApproval(db_, ReplayApprovalScope::checkout, q.params.at(0));
            options.targetIds = {"ticket:" + q.params.at(0)};
            return runIdempotentCommand(
                db_, tokens_, q, [this](HttpRequest& r) { return checkout(r); }, options);
        });
    }, syncNow_));
}

std::optional<HttpResponse> CheckoutTransactionRoute::checkoutPreflight(const HttpRequest& request,
                                                                       std::int64_t ticketId,
                                                                       const nlohmann::json& body) {
    // Declared outside the transaction body so that the answer survives the throw that undoes the
    // writes.
    std::optional<HttpResponse> refusal;
    try {
        db_.transaction([&] {
            // Works on a copy: the headers stay, so the caller's tokens are the ones checked,
            // while the body and the path id are replaced by the ones passed in.
            HttpRequest dryRun = request;
            dryRun.body = body.dump();
            dryRun.params = {std::to_string(ticketId)};
            HttpResponse answer = guarded(dryRun, [&] { return checkout(dryRun, true); });
            // A dry run that reaches its end is answered with 200, so any other status is the
            // refusal to hand back.
            if (answer.status != 200)
                refusal = std::move(answer);
            // Thrown for a pass and for a refusal alike, since ending the body normally would
            // commit it.
            throw CheckoutDryRunDone{};
        });
    } catch (const CheckoutDryRunDone&) {
    }
    return refusal;
}

// Runs in stages: request checks, then one transaction that reads, prices, checks approvals, books
// tenders, moves stored value, completes the ticket and settles points. The order matters, because
// later stages read rows the earlier ones wrote, and counts that must describe the time before
// this sale are taken first.
HttpResponse CheckoutTransactionRoute::checkout(HttpRequest& request, bool preflight) {
    // Before the transaction: the request, and the refusals that need no rows.
    const std::int64_t ticketId = ticketPathId(request);
    CheckoutRequest asked = readCheckoutRequest(request.body);
    if (const auto refusal = checkoutRequestRefusal(asked, preflight))
        return HttpResponse::error(refusal->status, refusal->code);
    const auto egiftIds = egiftDeductionsNamed(asked);
    const db::DateTime now = instantOf(clock_);
    // Stored value is not bought with stored value.
    const bool storedValue = paysWithStoredValue(asked);
    // The database is asked only when a leg pays with stored value. These refusals can be returned
    // instead of thrown because nothing has been written yet.
    if (storedValue && checkoutCount(db_, "SELECT COUNT(*) FROM ticket_gift_cards WHERE ticket_id = ?", {ticketId}))
        return HttpResponse::error(400, "gift_card_pay_for_card");
    if (storedValue && checkoutCount(db_, "SELECT COUNT(*) FROM ticket_packages WHERE ticket_id = ?", {ticketId}))
        return HttpResponse::error(400, "package_pay_for_card");

    const db::StoreSetting settings = db::readStoreSettings(db_);

    std::optional<QString> depositWarning; // reported once the sale is kept
    std::vector<db::UnbookedCardCharge> bookedAfterClose; // likewise
    try {
        // Everything from reading the ticket to the last check shares this transaction. A refusal
        // in here must throw, and what is needed afterwards is kept in the variables declared
        // outside.
        db_.transaction([&] {
            // The ticket and what may stop it before any money moves.
            const auto ticket = db_.tickets().selectOne(db::Where("id = ?", {ticketId}));
            if (!ticket)
                checkoutRefuse(404, "ticket_not_found");
            if (!utils::isEditableTicketStatus(QString::fromStdString(ticket->status)))
                checkoutRefuse(409, "ticket_closed");
            // An open deduction the checkout does not settle locks the ticket's money.
            if (const auto open = openEgiftDeduction(db_, ticketId);
                open && std::find(egiftIds.begin(), egiftIds.end(), open) == egiftIds.end())
                checkoutRefuse(409, "egift_lock", {{"ticketId", ticketId}});
            // A method for which customTenderName gives a name must have that name in
            // payment_types; the others pass this loop.
            for (const auto& leg : asked.legs) {
                const auto name = models::customTenderName(QString::fromStdString(leg.method));
                if (name && !checkoutCount(db_, "SELECT COUNT(*) FROM payment_types WHERE name = ?",
                                           {db::SqlValue(name->toStdString())}))
                    checkoutRefuse(400, "invalid_payment_method");
            }
            // The till session every row of this sale is booked to.
            const CheckoutScope at{ticketId, sessions_(db_, now.toLocalTime()), now};

            // Has to be read before the legs are written, since this sale's own payments would
            // otherwise make it false. Rows of zero or negative amount do not count as an earlier
            // checkout.
            const bool firstCheckout =
                checkoutCount(db_, "SELECT COUNT(*) FROM payments WHERE ticket_id = ? AND amount > 0", {ticketId}) == 0;
            const bool sellsGiftCards =
                checkoutCount(db_, "SELECT COUNT(*) FROM ticket_gift_cards WHERE ticket_id = ?", {ticketId}) > 0;
            const bool sellsPackages =
                checkoutCount(db_, "SELECT COUNT(*) FROM ticket_packages WHERE ticket_id = ?", {ticketId}) > 0;
            const bool sellsCertificates =
                checkoutCount(db_, "SELECT COUNT(*) FROM ticket_vouchers WHERE ticket_id = ?", {ticketId}) > 0;
            // The check on the request sees only the legs sent now. This one looks at e-gift money
            // already paid on the ticket, which may not buy stored value either. Packages and
            // certificates share one refusal code.
            if (checkoutCount(db_,
                              "SELECT COUNT(*) FROM payments WHERE ticket_id = ? AND method = 'egift_card' AND "
                              "amount > 0",
                              {ticketId})) {
                if (sellsGiftCards)
                    checkoutRefuse(400, "gift_card_pay_for_card");
                if (sellsPackages || sellsCertificates)
                    checkoutRefuse(400, "package_pay_for_card");
            }

            // Pricing on the server, from the stored lines.
            const PricingBuckets buckets = bucketsFromTicket(db_, ticketId);
            const auto customerId = primaryCustomerOf(db_, ticketId);
            // Stays empty when the ticket has no customer or the id finds no row. Points, tier
            // discount and store credit test this value rather than customerId.
            std::optional<db::Customer> customer;
            if (customerId)
                customer = db_.customers().selectOne(db::Where("id = ?", {*customerId}));
            // Taken before any leg is booked, so it holds only earlier money. The check of the
            // totals at the end relies on that.
            const CollectedAmounts collected = alreadyCollected(db_, ticketId);
            CheckoutCashierChoices choices = asked.choices;
            // With loyalty off or no customer, pricing is given a balance of 0 whatever the
            // request asks to redeem.
            choices.pointsBalance = settings.loyaltyEnabled && customer ? customer->pointsBalance : 0;
            choices.redeemPointsRequested = asked.redeemPoints;
            // The rate in the request is only a claim. It is checked against the customer's total
            // spend, and without a customer there is no spend to back it.
            const auto tierRate = verifiedTierDiscountRate(db_, choices.tierDiscountRate,
                                                           customer ? std::optional(customer->totalSpend) : std::nullopt);
            const pricing::CheckoutQuote quote = pricing::priceCheckout(pricingInputFrom(
                buckets, settings, choices, collected, asked.manualDiscount, tierRate, asked.taxExempt));

            // A certificate definition is sold only as a certificate line.
            if (checkoutCount(db_,
                              "SELECT COUNT(*) FROM ticket_packages l JOIN service_packages d ON d.id = l.package_id "
                              "WHERE l.ticket_id = ? AND d.is_certificate = 1",
                              {ticketId}))
                checkoutRefuse(409, "certificate_not_a_package");
            // The checks made before the transaction cover gift cards and packages; certificate
            // lines paid with stored value are stopped here.
            if (sellsCertificates && storedValue)
                checkoutRefuse(400, "package_pay_for_card");
            // The ticket is judged together with whether it has a manual discount, a tax exemption
            // or a tip, which is why this waits for the quote. The code that comes back is sent
            // unchanged.
            if (const auto code = certificateCheckoutRefusal(certificateTicketShape(db_, ticketId),
                                                             asked.manualDiscount.isPositive(), asked.taxExempt,
                                                             quote.tipAmount.isPositive()))
                checkoutRefuse(409, *code);

            const DepositCreditRead deposit = readDepositCredit(db_, ticketId, quote.amountDue);
            // A total that does not agree with the server's is refused before any leg is booked,
            // and the answer carries the fresh figures.
            if (!pricing::quotedTotalAgrees(asked.quotedTotal, quote.total)) {
                nlohmann::ordered_json breakdown = depositQuoteFields(deposit.credit, quote.amountDue);
                // The quote's members follow the deposit's; the quote is held so the loop does not walk a
                // temporary that is gone.
                const nlohmann::ordered_json quoteMembers = pricing::checkoutQuoteJson(quote);
                // A member present in both sets ends up with the quote's value, because that is
                // assigned last.
                for (const auto& [key, value] : quoteMembers.items())
                    breakdown[key] = value;
                checkoutRefuse(409, "price_changed", breakdown);
            }
            checkoutRefuse(depositLegRefusal(deposit.credit, asked.legs));
            // Crediting a deposit while it is being refunded would give the same money twice.
            if (depositCreditBlockedByRefund(db_, deposit, depositRefundUnderWay_))
                checkoutRefuse(409, "deposit_refund_in_progress",
                               nlohmann::ordered_json{{"message", kDepositRefundInProgressMessage}});
            // Terminal sales of this ticket that never reached its bill, named by the legs that take them
            // as their card payments.
            std::vector<std::int64_t> unbookedIds;
            for (const auto& leg : asked.legs)
                if (leg.unbookedChargeId)
                    unbookedIds.push_back(*leg.unbookedChargeId);
            // Keyed by charge id so that a leg can find its own charge. The lookup is given the
            // amount still due after the deposit, not the full total.
            std::map<std::int64_t, db::UnbookedCardCharge> unbookedById;
            for (auto& charge : sales::unbookedChargesToApply(
                     db_, unbookedIds, amountDueAfterDepositCents(deposit.credit, quote.amountDue), ticketId))
                unbookedById.emplace(charge.id, std::move(charge));
            // Must come before planTenders, which reads the legs as this call leaves them.
            bookUnbookedChargesAsLegs(asked.legs, unbookedById);

            if (asked.taxExempt) {
                const std::string exemptToken = request.header("X-Tax-Exempt-Token");
                // Someone else may approve the tax exemption. The check runs on a copy whose
                // action token is swapped, so the original request keeps its own token for the
                // discount check below.
                if (!exemptToken.empty()) {
                    HttpRequest delegated = request;
                    delegated.headers.set("X-Action-Token", exemptToken);
                    requirePermission(delegated, Permission::taxExempt, tokens_);
                } else {
                    requirePermission(request, Permission::taxExempt, tokens_);
                }
            }
            // Needs the quote, because the discount base and the tier discount come from it. It
            // also comes after the price check, so a stale total is answered with price_changed
            // before an approval is asked for.
            if (pricing::discountNeedsApproval(false, asked.manualDiscount, quote.discountBase,
                                               settings.discountPinThreshold, quote.tierDiscountAmount))
                requirePermission(request, Permission::overrideDiscount, tokens_);

            // The tender legs.
            const auto choice = pricing::storeAdjustmentChoice(settings.pricingAdjustmentMode, settings.surchargeRate,
                                                               settings.cashDiscountRate);
            const TenderPlan tenders = planTenders(asked, quote, deposit.credit, choice);
            // The plan is read by the same index as the legs, so asked.legs must not change
            // between planTenders and the end of this loop.
            for (std::size_t i = 0; i < asked.legs.size(); ++i) {
                const CheckoutLeg& leg = asked.legs[i];
                const PlannedTender& planned = tenders.legs[i];
                std::optional<std::int64_t> egiftDeduction;
                // Refused here so that the gift card branch below can dereference the code without
                // a test of its own.
                if (leg.method == "gift_card" && (!leg.code || leg.code->empty()))
                    checkoutRefuse(409, "gift_card_code_required");
                if (leg.method == "store_credit") {
                    if (!customer)
                        checkoutRefuse(409, "store_credit_no_customer");
                    // The draws take the planned amount, so the value drawn and the payment row
                    // written below come from the same plan.
                    drawStoreCredit(db_, at, customer->id, planned.amount);
                } else if (leg.method == "gift_card") {
                    drawGiftCard(db_, at, *leg.code, planned.amount);
                } else if (leg.method == "egift_card" && !preflight) {
                    // A dry run leaves the deduction untouched; its payment row is then written
                    // without a deduction id and rolled back with the rest.
                    consumeEgiftDeduction(db_, at, *leg.egiftDeductionId, planned.amount);
                    egiftDeduction = leg.egiftDeductionId;
                } else if (leg.method == "package") {
                    drawValuePackage(db_, at, leg.customerPackageId, planned.amount, customerId, settings,
                                     asked.taxExempt);
                }
                // A mismatch on one leg is logged but does not stop it. The comparison of the
                // totals near the end decides whether the sale stands.
                if (planned.mismatchNote && !preflight)
                    qWarning().noquote() << QStringLiteral("ERROR: payment mismatch on ticket %1 leg %2: %3")
                                                .arg(ticketId)
                                                .arg(i)
                                                .arg(QString::fromStdString(*planned.mismatchNote));
                if (leg.card && leg.card->merchantOrderNo.empty() && !preflight)
                    qWarning().noquote()
                        << QStringLiteral("WARN: card_transactions written with empty merchant_order_no for ticket %1")
                               .arg(ticketId);
                // A sale whose unbooked charge was closed by hand is still booked; the owner is told.
                std::optional<db::UnbookedCardCharge> closedCharge;
                // Asked only for a charge the leg brings itself. A leg that names an unbooked
                // charge settles that record below instead.
                if (leg.card && !leg.unbookedChargeId)
                    closedCharge = sales::noteSaleBookedAfterClose(db_, leg.card->merchantOrderNo, ticketId, now);
                const auto cardRow = writeTenderPayment(db_, at, leg, planned, egiftDeduction);
                if (leg.unbookedChargeId) {
                    // Throwing undoes the whole sale, since the charge could not be tied to the
                    // card row that booked it.
                    if (!cardRow)
                        throw std::logic_error("an applied unbooked charge was booked without its card row");
                    sales::expectUnbookedChargeApplied(db_, *leg.unbookedChargeId, *cardRow);
                }
                if (closedCharge)
                    bookedAfterClose.push_back(std::move(*closedCharge));
            }
            // A sale without a single tender leg still leaves a payment row in its session.
            if (asked.legs.empty())
                writeZeroCashPayment(db_, at);

            // The booking's deposit ledger: the part of the deposit this sale leaves over, and a retained
            // deposit credited to the sale. Rows are keyed by booking, kind and ticket, so they are written once.
            const std::int64_t surplusCents = std::max<std::int64_t>(deposit.credit.surplusCents, 0);
            // The credited amount with its sign turned: a retained deposit with 2500 cents
            // credited gives -2500, one that is not retained gives 0.
            const std::int64_t reversalCents =
                deposit.credit.retained && deposit.credit.creditedCents > 0 ? -deposit.credit.creditedCents : 0;
            if (surplusCents != 0 || reversalCents != 0) {
                // The ledger rows need the cloud booking id, so without one they are not written.
                // The sale goes through all the same, and the warning is only noted here because a
                // later refusal would make it untrue.
                if (deposit.cloudBookingId && !deposit.cloudBookingId->empty()) {
                    if (surplusCents != 0)
                        recordDepositLedger(db_, at, surplusCents, deposit.appointmentId, *deposit.cloudBookingId,
                                            "surplus");
                    if (reversalCents != 0)
                        recordDepositLedger(db_, at, reversalCents, deposit.appointmentId, *deposit.cloudBookingId,
                                            "reversal");
                } else if (!preflight) {
                    depositWarning = QStringLiteral("[CheckoutTransactionRoute] online deposit credited but its "
                                                    "appointment has no cloud booking id: surplus/reversal ledger "
                                                    "rows not written (ticket %1, appointment %2, surplus %3, "
                                                    "reversal %4 cents)")
                                         .arg(ticketId)
                                         .arg(deposit.appointmentId.value_or(0))
                                         .arg(surplusCents)
                                         .arg(reversalCents);
                }
            }

            // Stored value sold and drawn, then what each line carries.
            // Certificates are issued once their lines carry their tax; those staged on service lines
            // are drawn after the packages, and what each draws is that line's commission base.
            const Money giftCardSaleTotal = issueSoldGiftCards(db_, at);
            writePackageLineTaxes(db_, buckets, quote);
            Money packageSaleTotal;
            Money certificateSaleTotal;
            try {
                vouchers_->issueInCheckout(db_, now, at.sessionId, asked.taxExempt, ticketId);
                // Summed from the ticket's certificate lines after issuing. It joins the package
                // total below, so the final money check takes both in as one figure.
                for (const auto& line : db_.ticketVouchers().select(db::Where("ticket_id = ?", {ticketId})))
                    certificateSaleTotal += line.price;
                const Money packageSaleTotalOnly = sellPackages(db_, at);
                auto redeemedBases = redeemPackageSessions(db_, at, *ticket, customerId);
                // The staff member behind a known action token takes the place of the one named in
                // the body. A missing or unknown token leaves the body's choice.
                std::optional<std::int64_t> checkoutStaff = asked.checkoutStaffId;
                if (const std::string text = request.header("X-Action-Token"); !text.empty())
                    if (const auto token = tokens_.lookup(text))
                        checkoutStaff = token->staffId;
                // A line that a certificate draws on replaces the base a package session gave it,
                // because this assignment comes second.
                for (const auto& [lineId, value] :
                     vouchers_->drawInCheckout(db_, checkoutStaff, now, at.sessionId, ticketId))
                    redeemedBases[lineId] = value;
                // Has to wait until both kinds of draw have filled redeemedBases, as the lines are
                // written from it.
                writeCheckoutLines(db_, at, buckets, quote, settings, redeemedBases);
                packageSaleTotal = packageSaleTotalOnly + certificateSaleTotal;
            } catch (const VoucherRefusal& refusal) {
                // Turned into an HttpError so that the refusal leaves the transaction body by a
                // throw and undoes the issues and draws made so far.
                nlohmann::ordered_json extra = nlohmann::ordered_json::object();
                if (refusal.ticketId) {
                    extra["ticketId"] = *refusal.ticketId;
                    // When the ticket is known but has no order number, the member is sent as an
                    // explicit null.
                    extra["orderNumber"] = refusal.orderNumber ? nlohmann::ordered_json(*refusal.orderNumber)
                                                               : nlohmann::ordered_json(nullptr);
                }
                checkoutRefuse(refusal.status, refusal.code, std::move(extra));
            }

            // Holds pointers to locals of this block, so it must not be kept past the call that
            // reads it.
            TicketCompletionInput completion;
            completion.ticket = &*ticket;
            completion.request = &asked;
            completion.quote = &quote;
            completion.settings = &settings;
            completion.choice = choice;
            completion.tenders = &tenders;
            // A ticket with voucher lines but no taxable package line sets the flag as well.
            completion.taxablePackageLines = !buckets.taxablePackageLineIds.empty() || !buckets.voucherLineIds.empty();
            completion.giftCardSaleTotal = giftCardSaleTotal;
            completion.packageSaleTotal = packageSaleTotal;
            completion.now = now;
            writeCompletedTicket(db_, ticketId, completedTicketValues(completion));
            if (quote.tipAmount.isPositive())
                writeCheckoutTipSplit(db_, at, *ticket, quote.tipAmount, asked.tipShares);
            // This call and the tip split get the ticket as it was read at the start; the
            // completion written above does not show in it.
            completeTicketAppointment(db_, *ticket);

            // Visits, spend and points, counted once per sale. The spend base is read back after the
            // discount shares above are stored: the same base a refund later takes spend from.
            const Money spendBase = ticketSpendBase(db_, ticketId);
            // A ticket with an earlier positive payment adds no second visit and no second spend.
            if (firstCheckout)
                countCheckoutVisits(db_, at, customer ? std::optional(customer->id) : std::nullopt, spendBase);
            // A later checkout keeps the points value stored on the ticket. A first one starts
            // from zero and gets a value only if points are booked below.
            Money pointsValue = firstCheckout ? Money() : ticket->pointsValue.value_or(Money());
            const auto redemption = pricing::checkoutPointsRedemption(asked.redeemPoints, quote);
            // Tested first because std::get below throws when the variant holds a refusal.
            if (const auto* refusal = pricing::refusalOf(redemption))
                checkoutRefuse(refusal->status, refusal->error);
            const std::int64_t redeemed = std::get<pricing::PointsRedemption>(redemption).points;
            if (settings.loyaltyEnabled && firstCheckout && customer) {
                // Read again at this point instead of taken from the customer loaded before
                // pricing, since rows have been written in between.
                const std::int64_t balance = customerPointsBalance(db_, customer->id);
                const CheckoutPoints points = checkoutPoints(spendBase, settings.loyaltyEarnPointsPerDollar, redeemed,
                                                             settings.loyaltyRedeemPointsPerDollar);
                // Comes before bookCheckoutPoints, so a redemption that is not allowed is refused
                // before any points row is written.
                checkoutRefuse(checkoutPointsRefusal(balance, redeemed, points.value, quote.total));
                bookCheckoutPoints(db_, at, customer->id, balance, points);
                pointsValue = points.value;
            }

            // The money must add up before anything is kept.
            if (pricing::paymentTotalMismatch(giftCardSaleTotal + packageSaleTotal, tenders.totalPaid, quote.total,
                                              pointsValue, collected.netCollected))
                checkoutRefuse(409, "payment_total_mismatch");

            // Spent in the same transaction as the sale, so a refused checkout or a dry run leaves
            // the recorded approval in place.
            ReplayApprovals::clear(db_, ReplayApprovalScope::checkout, ticketId);
            // Thrown at the very end, so a dry run has passed the same checks as a sale, apart
            // from the steps above that test preflight.
            if (preflight)
                throw CheckoutDryRunDone{};
        });
    } catch (const CheckoutDryRunDone&) {
        // Whatever was noted for reporting belongs to rows that are now undone.
        depositWarning.reset();
        bookedAfterClose.clear();
    }
    // Reached only when the transaction ended without a refusal, as any other exception has left
    // the method by now.
    if (logger_)
        for (const auto& charge : bookedAfterClose)
            logger_->reportError(sales::bookedAfterCloseEvent(charge, ticketId));
    if (depositWarning) {
        qWarning().noquote() << *depositWarning;
        // The sale is kept; the missing ledger rows need someone to look, so the event goes upstream.
        if (logger_) {
            obs::ObsEventDraft event;
            event.type = "error";
            event.severity = obs::ObsSeverity::warning;
            event.message = depositWarning->toStdString();
            logger_->reportError(std::move(event));
        }
    }
    // A dry run ends in this same answer; checkoutPreflight goes by the status alone.
    return HttpResponse::json(200, nlohmann::ordered_json{{"ok", true}});
}

} // namespace glimmerpad::network
