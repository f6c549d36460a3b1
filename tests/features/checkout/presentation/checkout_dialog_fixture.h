/*
 * Lets a test drive a CheckoutDialogViewModel in memory and look at what it asked for. CheckoutRig
 * owns the fakes, hands them over through inputs() and services(), and open() joins the two into a
 * started view-model. The fakes note requests in public lists and answer from public fields, so a
 * test sets fields first, runs events, then reads the lists. Terminal sales go through the real
 * TerminalOperations with ApprovingTerminal beneath it. The callbacks hold the rig's address, so
 * the rig must stay in place and outlive the view-models it opens.
 */
#pragma once

// The checkout dialog over fake clients: quotes the test sets (or holds back), tender previews that
// price each leg at its amount, a checkout route that records each attempt, a card terminal that
// approves, and a fake clock for approvals.

#include "core/device/device_preferences.h"
#include "features/checkout/data/checkout_data_fixture.h"
#include "features/checkout/presentation/checkout_dialog_view_model.h"
#include "features/terminal/presentation/terminal_operations.h"
#include "ready_task.h"
#include "shared/l10n/app_localizations.h"
#include "support/wait.h"
#include "json_view_of.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace glimmerpad::test {

// The base class gets no client, because the one request answered here is overridden.
struct FakeQuotes : checkout::CheckoutQuoteRepository {
    FakeQuotes() : CheckoutQuoteRepository(nullptr) {}
    // Receives the request, so a test can price by what was asked; the default is the price of the
    // single line in inputs().
    std::function<nlohmann::ordered_json(const checkout::CheckoutQuoteRequest&)> reply = [](const auto&) {
        return quoteReply(49.99);
    };
    // While true, each new request waits on a gate of its own. Clearing it does not free the
    // requests already waiting; release() does that.
    bool hold = false;
    std::vector<checkout::CheckoutQuoteRequest> asked;
    std::vector<std::shared_ptr<checkout::PendingAnswer<bool>>> held;
    QCoro::Task<checkout::CheckoutQuoteResult> quoteRequest(checkout::CheckoutQuoteRequest r,
                                                            std::chrono::milliseconds) override {
        asked.push_back(r);
        if (hold) {
            auto gate = std::make_shared<checkout::PendingAnswer<bool>>();
            held.push_back(gate);
            co_await gate;
        }
        // The reply is computed after the wait, so a test can change `reply` while a request is
        // held and the held request gets the new price.
        co_return checkout::CheckoutQuoteResult::fromJson(glimmerpad::test::jsonView(reply(r)));
    }
    // Takes the list out before completing the gates, so a request that starts to wait during the
    // loop joins the fresh list and cannot disturb it. `hold` stays as it was, and later requests
    // wait again if it is still true.
    void release() {
        auto waiting = std::move(held);
        held.clear();
        for (auto& g : waiting)
            g->complete(true);
    }
};

// Prices every leg at its amount; the bill is the sum of the legs.
struct FakePreviews : checkout::TenderPreviewRepository {
    FakePreviews() : TenderPreviewRepository(nullptr) {}
    std::vector<checkout::TenderPreviewRequest> asked;
    // When set, the primary prices a bill other than the legs' (the sale changed meanwhile).
    std::optional<double> otherBill;
    // A stored-value method records at most this much; the rest stays due.
    std::map<std::string, Money> caps;
    // When set, the bill the legs are measured against (remaining and status follow from it).
    std::optional<Money> bill;
    // Surcharge on card legs, in cents.
    std::int64_t cardSurchargeCents = 0;
    // Each request takes the next failure, when one is left (null: answer normally).
    std::vector<std::exception_ptr> failures;
    QCoro::Task<checkout::TenderPreviewResult> previewRequest(checkout::TenderPreviewRequest r,
                                                              std::chrono::milliseconds) override {
        // Noted before any failure is thrown, so failed requests count in `asked` as well.
        asked.push_back(r);
        if (!failures.empty()) {
            auto f = failures.front();
            // Removed before it is thrown, so a repeated request meets the next entry and not the
            // same failure again.
            failures.erase(failures.begin());
            if (f)
                std::rethrow_exception(f);
        }
        nlohmann::ordered_json legs = nlohmann::ordered_json::array();
        std::int64_t recordedCents = 0;
        std::int64_t tenderedCents = 0;
        std::int64_t surcharge = 0;
        // Against a set bill, cash records only what the other legs leave due; the rest is change.
        std::int64_t nonCash = 0;
        // Summed in a pass of its own, because a cash leg may stand before the legs it depends on.
        for (const auto& leg : r.legs)
            if (leg.method != "cash")
                nonCash += leg.amount.cents();
        for (const auto& leg : r.legs) {
            Money recorded = leg.amount;
            // A cap of 1500 on a leg of 2000 records 1500; a cap at or above the amount changes
            // nothing.
            if (const auto cap = caps.find(leg.method); cap != caps.end() && cap->second < recorded)
                recorded = cap->second;
            // With a bill of 4999, a card leg of 2000 and a cash leg of 3000, cash records 4999 -
            // 2000 = 2999. The lower bound gives zero when the other legs already cover the bill,
            // and the upper bound keeps cash from recording more than was offered. The offered
            // amount must not be negative, or the bounds would cross.
            if (bill && leg.method == "cash")
                recorded = Money::fromCents(std::clamp<std::int64_t>(bill->cents() - nonCash, 0, recorded.cents()));
            // Added per card leg, so two card legs carry the surcharge twice. It raises the charge
            // but not the recorded amount, and so does not pay off any of the bill.
            const std::int64_t adjust = leg.method == "credit_card" ? cardSurchargeCents : 0;
            surcharge += adjust;
            legs.push_back({{"method", leg.method}, {"applied", recorded.dollars()}, {"adjustment", adjust / 100.0},
                            {"charge", (recorded.cents() + adjust) / 100.0}, {"recorded", recorded.dollars()}});
            if (leg.tendered)
                legs.back()["tendered"] = leg.tendered->dollars();
            recordedCents += recorded.cents();
            // A leg without a tendered amount counts as exactly what it recorded, so it cannot
            // produce change.
            tenderedCents += leg.tendered ? leg.tendered->cents() : recorded.cents();
        }
        // Without a set bill nothing remains due, and change appears when the tendered money
        // exceeds the recorded money. In the example above, 2000 + 3000 is tendered against 4999,
        // which gives 1 cent of change.
        const std::int64_t billCents = bill ? bill->cents() : recordedCents;
        const std::int64_t remaining = std::max<std::int64_t>(0, billCents - recordedCents);
        const std::int64_t change = std::max<std::int64_t>(0, tenderedCents - billCents);
        // Money still due is tested first, so an answer with both a remainder and change reads as
        // underpaid.
        const char* status = remaining > 0 ? "underpaid" : change > 0 ? "overpaidCash" : "exact";
        nlohmann::ordered_json o = nlohmann::ordered_json::object();
        o["mode"] = surcharge ? "surcharge" : "none";
        o["rate"] = 0;
        o["legs"] = legs;
        o["surcharge"] = surcharge / 100.0;
        o["cashDiscount"] = 0;
        o["totalCharge"] = (recordedCents + surcharge) / 100.0;
        // `otherBill` is in dollars and replaces this one field; remaining, status and change
        // still follow `billCents`.
        o["amountDue"] = otherBill.value_or(billCents / 100.0);
        o["remaining"] = remaining / 100.0;
        o["status"] = status;
        o["changeDue"] = change / 100.0;
        o["quickAmounts"] = nlohmann::ordered_json::parse("[20, 50, 100]");
        co_return checkout::TenderPreviewResult::fromJson(glimmerpad::test::jsonView(o));
    }
};

// Gift cards by code; an unknown code is none.
struct FakeGiftCards : checkout::GiftCardLookup {
    std::map<QString, checkout::GiftCardDto> cards;
    std::vector<QString> asked;
    bool fails = false;
    // Ignores the flag for inactive cards and answers with the card as stored, so a test sees how
    // the dialog treats one that is switched off. The code is noted even when the lookup fails.
    QCoro::Task<std::optional<checkout::GiftCardDto>> lookup(QString code, bool) override {
        asked.push_back(code);
        if (fails)
            throw checkout::StoredValueRefusal(checkout::kStoredValueUnavailable);
        const auto it = cards.find(code);
        if (it == cards.end())
            co_return std::nullopt;
        co_return checkout::GiftCardDto(it->second);
    }
};

// (A member is answered as a copy: this QCoro moves from what `co_return` names.)
// The primary's e-gift routes over one ticket: cards to look up, and the ticket's one deduction,
// which a create makes (in `createStatus`), a retry confirms, a card mark flags and a release ends.
struct FakeEgift : checkout::EgiftPort {
    std::map<QString, checkout::EgiftLookupResult> cards;
    std::exception_ptr lookupFailure;
    std::optional<checkout::EgiftDeductionDto> current;
    QString createStatus = QStringLiteral("succeeded");
    std::exception_ptr createFailure;
    std::exception_ptr openFailure;
    std::vector<checkout::EgiftCreateRequest> created;
    std::vector<bool> cardMarks;
    int releases = 0;
    int retries = 0;
    int opens = 0;
    // How many card sales the terminal had taken when each step came, as "create@0", "card@0".
    std::function<std::size_t()> salesSoFar = [] { return std::size_t(0); };
    std::vector<std::string> steps;

    // Puts a deduction in place as if it had been made earlier, replacing any other. Ticket 77 is
    // the one that the rig's ensureTicket answers.
    void take(std::int64_t cents, QString status = QStringLiteral("succeeded"), bool cardStarted = false) {
        checkout::EgiftDeductionDto d;
        d.deductionId = 9;
        d.ticketId = 77;
        d.status = std::move(status);
        d.amount = Money::fromCents(cents);
        d.maskedRef = QStringLiteral("****4242");
        d.cardStarted = cardStarted;
        current = d;
    }
    // The lookup id is derived from the number, "lk-" plus the number, while the masked reference
    // is the same for all cards and for take().
    void card(QString number, std::int64_t cents, QString status = QStringLiteral("active")) {
        cards[number] = checkout::EgiftLookupResult{"lk-" + number, QStringLiteral("****4242"), Money::fromCents(cents),
                                                    std::move(status)};
    }
    // Counts the read before it can fail. A deduction that is no longer open is answered as none,
    // although `current` still holds it for the test to inspect.
    QCoro::Task<std::optional<checkout::EgiftDeductionDto>> openDeduction(std::int64_t) override {
        ++opens;
        if (openFailure)
            std::rethrow_exception(openFailure);
        co_return current && current->open() ? current : std::nullopt;
    }
    QCoro::Task<checkout::EgiftLookupResult> lookup(QString number) override {
        // Stays set until the test clears it, so repeated lookups fail too, unlike the failure
        // lists that are used up one by one.
        if (lookupFailure)
            std::rethrow_exception(lookupFailure);
        const auto it = cards.find(number);
        if (it == cards.end())
            throw checkout::EgiftLookupException(checkout::EgiftLookupFailure::notFound);
        co_return checkout::EgiftLookupResult(it->second);
    }
    // The step and the request are noted first, so a failed create is visible too, and it leaves
    // `current` untouched. On success take() fills in its fixed ticket, which the next line
    // replaces with the requested one.
    QCoro::Task<checkout::EgiftCreated> create(checkout::EgiftCreateRequest r) override {
        steps.push_back("create@" + std::to_string(salesSoFar()));
        created.push_back(r);
        if (createFailure)
            std::rethrow_exception(createFailure);
        take(r.amountCents, createStatus);
        current->ticketId = r.ticketId;
        co_return checkout::EgiftCreated{*current, false};
    }
    // Needs a deduction in `current`, from take() or create(), as do cardStarted() and release().
    // It confirms whatever is there and ignores the ids.
    QCoro::Task<checkout::EgiftDeductionDto> retry(std::int64_t, std::int64_t) override {
        ++retries;
        current->status = QStringLiteral("succeeded");
        co_return checkout::EgiftDeductionDto(*current);
    }
    QCoro::Task<checkout::EgiftDeductionDto> cardStarted(std::int64_t, bool started) override {
        // The number is the count of terminal sales so far, so "card@0" shows the mark was set
        // before the first sale and "uncard@1" that it was taken back after one.
        steps.push_back(std::string(started ? "card@" : "uncard@") + std::to_string(salesSoFar()));
        cardMarks.push_back(started);
        current->cardStarted = started;
        co_return checkout::EgiftDeductionDto(*current);
    }
    // Changes the status and keeps the object, so its amount and card mark can still be read after
    // the release.
    QCoro::Task<checkout::EgiftDeductionDto> release(std::int64_t) override {
        ++releases;
        current->status = QStringLiteral("released");
        co_return checkout::EgiftDeductionDto(*current);
    }
};

struct FakeCheckout : checkout::CheckoutRepository {
    FakeCheckout() : CheckoutRepository(nullptr) {}
    std::vector<checkout::CompleteCheckoutInput> attempts;
    // Each attempt takes the next failure, when one is left.
    std::vector<std::exception_ptr> failures;
    // Called on each read, so a test can let the ticket change from open to something else between
    // two reads.
    std::function<QString()> status = [] { return QStringLiteral("open"); };
    int statusReads = 0;
    std::vector<std::string> approvalTokens;
    // Each attempt is kept, failed or not, so a test can compare the input of a retry with that of
    // the first try. A null entry in `failures` lets that attempt succeed, which allows a later
    // one to fail.
    QCoro::Task<> completeCheckout(checkout::CompleteCheckoutInput in) override {
        attempts.push_back(in);
        if (!failures.empty()) {
            auto f = failures.front();
            failures.erase(failures.begin());
            if (f)
                std::rethrow_exception(f);
        }
        co_return;
    }
    // The answer is numbered by approval, "commit-1" and then "commit-2", so a test can tell which
    // approval a checkout used.
    QCoro::Task<std::optional<std::string>> recordDiscountApproval(std::string token, std::int64_t, Money) override {
        approvalTokens.push_back(token);
        co_return "commit-" + std::to_string(approvalTokens.size());
    }
    QCoro::Task<QString> ticketStatus(std::int64_t) override {
        ++statusReads;
        co_return status();
    }
};

// The store's settings and tenders and the customer's tier and points; the tier waits while `holdTier`.
struct FakeStoreReads : checkout::CheckoutStoreReads {
    FakeStoreReads() : CheckoutStoreReads(nullptr) {}
    checkout::CheckoutStoreSettings settings;
    QStringList tenders;
    std::optional<models::MembershipTierDto> tier;
    bool tierFails = false;
    // Null means no waiting. A test puts a pending answer here and completes it to let the tier
    // read go on.
    std::shared_ptr<checkout::PendingAnswer<bool>> tierGate;
    checkout::LoyaltyDto points;
    int loyaltyReads = 0;
    QCoro::Task<checkout::CheckoutStoreSettings> storeSettings() override { co_return settings; }
    QCoro::Task<QStringList> customTenders() override { co_return tenders; }
    // The wait comes before the checks, so a test can decide between failure and tier while the
    // read is held.
    QCoro::Task<std::optional<models::MembershipTierDto>> customerTier(std::int64_t) override {
        if (tierGate)
            co_await tierGate;
        if (tierFails)
            throw std::runtime_error("tier read failed");
        co_return tier;
    }
    QCoro::Task<std::optional<checkout::LoyaltyDto>> loyalty(std::int64_t) override {
        ++loyaltyReads;
        co_return points;
    }
};

// Approves card operations at once, and a number of upcoming sales can be set to decline. `calls`
// holds the kinds of operation in order, and `saleCents` holds the amounts of sales alone.
struct ApprovingTerminal : terminal::PaymentTerminal {
    std::vector<std::string> calls;
    std::vector<std::int64_t> saleCents;
    // Gives back the merchant order number it received, so the caller can match the result to its
    // own request.
    terminal::PaymentResult ok(std::string op, std::string mon) {
        calls.push_back(op);
        terminal::PaymentResult r;
        r.outcome = terminal::PaymentOutcome::approved;
        r.merchantOrderNo = std::move(mon);
        r.cardLast4 = "4242";
        return r;
    }
    // The next sales this many are declined.
    int declineNext = 0;
    // Builds the approved result first and then turns it into a declined one, so a declined sale
    // also appears in `calls` and `saleCents`. With `declineNext` at 1 the first sale is declined
    // and the second approved.
    QCoro::Task<terminal::PaymentResult> sale(terminal::PaymentSaleRequest r) override {
        saleCents.push_back(r.amountCents.cents());
        auto result = ok("sale", r.merchantOrderNo);
        if (declineNext > 0) {
            --declineNext;
            result.outcome = terminal::PaymentOutcome::declined;
            result.message = "DECLINED";
        }
        co_return result;
    }
    QCoro::Task<terminal::PaymentResult> unreferencedRefund(terminal::UnreferencedRefundRequest r) override { co_return ok("ur", r.merchantOrderNo); }
    QCoro::Task<terminal::PaymentResult> queryUnreferencedRefund(std::string m) override { co_return ok("qur", m); }
    QCoro::Task<terminal::PaymentResult> voidTxn(terminal::PaymentReversalRequest r) override { co_return ok("void", r.merchantOrderNo); }
    QCoro::Task<terminal::PaymentResult> refund(terminal::PaymentReversalRequest r) override { co_return ok("refund", r.merchantOrderNo); }
    QCoro::Task<terminal::PaymentResult> tipAdjust(terminal::PaymentTipAdjustRequest r) override { co_return ok("tip", r.merchantOrderNo); }
    QCoro::Task<terminal::PaymentResult> query(std::string m) override { co_return ok("query", m); }
    QCoro::Task<terminal::PaymentResult> queryReversal(terminal::ReversalQuery q) override { co_return ok("qrev", q.merchantOrderNo); }
    // A batch has no order number of its own, so a fixed text fills the field.
    QCoro::Task<terminal::PaymentResult> batchClose() override { co_return ok("batch", "batch"); }
};

// Returns at once, so a recovery that wants to show a prompt goes on without anyone to press a
// button.
struct SilentPrompts : terminal::RecoveryPrompter {
    bool mounted() const override { return true; }
    QCoro::Task<void> show(terminal::RecoveryMode, terminal::PendingSale) override { co_return; }
};

struct SilentHost : terminal::TerminalDialogHost {
    bool mounted() const override { return true; }
    // The result is not held on screen: tests need not wait for it.
    void open(terminal::TerminalOperationViewModel& vm) override {
        vm.setDwell(std::chrono::milliseconds(0), std::chrono::milliseconds(0));
    }
    void close(terminal::TerminalOperationViewModel&) override {}
    // Makes a new prompter per call, which is enough because the prompter keeps no state.
    std::shared_ptr<terminal::RecoveryPrompter> recoveryPrompter() override { return std::make_shared<SilentPrompts>(); }
};

// Member order matters: the preferences, the terminal and the pending sale store are declared
// before the operations object whose initializer uses them. Fields such as `mayOverride` and
// `approvalAnswer` are read at the time of a call and can be changed while a dialog is open.
struct CheckoutRig {
    std::shared_ptr<FakeQuotes> quotes = std::make_shared<FakeQuotes>();
    std::shared_ptr<FakePreviews> previews = std::make_shared<FakePreviews>();
    std::shared_ptr<FakeCheckout> checkout = std::make_shared<FakeCheckout>();
    std::shared_ptr<FakeStoreReads> store;   // the store's own reads, when a test gives them
    std::shared_ptr<FakeGiftCards> giftCards = std::make_shared<FakeGiftCards>();
    // The primary's e-gift routes, when a test gives them; else they are not served.
    std::shared_ptr<FakeEgift> egift;
    device::InMemoryDevicePreferences prefs;
    std::shared_ptr<ApprovingTerminal> terminal = std::make_shared<ApprovingTerminal>();
    std::shared_ptr<terminal::PendingSaleStore> pendingSales = std::make_shared<terminal::PendingSaleStore>(prefs);
    // Goes up by one at each reading, so two readings of the terminal's clock differ. It starts at
    // the same instant as `now`, but the two move separately.
    std::int64_t epochMs = 1700000000000;
    // The pending sale store is the same object that services() passes to the dialog, so a marker
    // left by a sale is visible to both.
    terminal::TerminalOperations terminalOps{terminal::TerminalOperationServices{
        std::make_shared<terminal::TerminalSelector>(
            prefs, terminal::TerminalFactories{{}, {}, {}, {}, [this](const std::string&) { return terminal; }, [] { return false; }}),
        pendingSales, nullptr, nullptr, [this] { return epochMs++; }, std::chrono::milliseconds(5000),
        std::chrono::milliseconds(5000)}};
    std::shared_ptr<SilentHost> host = std::make_shared<SilentHost>();
    bool withTerminal = false;

    // Stands still until a test moves it, so an approval ages exactly as far as the test says.
    QDateTime now = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    bool mayOverride = false;
    std::vector<Permission> approvalsAsked;
    std::optional<std::string> approvalAnswer = "manager-token";
    std::vector<network::MoneyFailure> failures;
    std::vector<network::ClientEvent> events;
    std::vector<std::pair<QString, bool>> toasts;
    int ensureCalls = 0;
    std::vector<std::exception_ptr> ensureFailures;
    int completed = 0;
    // The primary's card journal: whether it holds the sale of that merchant order number (none:
    // the read fails).
    std::function<bool(const std::string& mon)> journal = [](const std::string&) { return true; };
    std::vector<std::pair<std::int64_t, std::string>> journalAsked;
    std::vector<std::tuple<std::int64_t, bool, bool>> printed;

    // Sets the language for each rig, so that texts can be compared whatever an earlier test had
    // chosen.
    CheckoutRig() {
        setActiveLanguage(AppLanguage::English);
    }

    // Both parts are needed: the flag makes the dialog offer a terminal, and the stored settings
    // are what the selector reads when a sale runs.
    void useTerminal() {
        withTerminal = true;
        terminal::TerminalConfig::write(prefs, {terminal::TerminalTransport::lan, "10.0.0.8", terminal::TerminalBrand::dejavoo});
    }

    // A guestless minimum: a named customer without an id and one new service line of 49.99, equal
    // to the default quote. A test that changes the price here should change the quote's reply as
    // well.
    checkout::CheckoutDialogInputs inputs() {
        checkout::CheckoutDialogInputs in;
        in.ensureTicket = [this]() -> QCoro::Task<std::int64_t> {
            ++ensureCalls;
            // Calls are counted before they fail. Entries go straight into the failed answer, so
            // there is no null entry here for answering normally.
            if (!ensureFailures.empty()) {
                auto f = ensureFailures.front();
                ensureFailures.erase(ensureFailures.begin());
                return test::failed<std::int64_t>(f);
            }
            return test::ready<std::int64_t>(77);
        };
        in.customerName = "Chloe";
        in.initials = "C";
        models::CheckoutServiceLine cut;
        cut.key = "cart:1";
        cut.name = "Cut";
        cut.price = Money::fromCents(4999);
        cut.serviceId = 5;
        cut.staffId = 1;
        cut.staffName = "Ann";
        cut.isNew = true;
        in.lines.services.push_back(cut);
        in.onCompleted = [this] { ++completed; };
        return in;
    }

    // The fakes are shared and not copied, so two dialogs opened from one rig write to the same
    // lists.
    checkout::CheckoutDialogServices services() {
        checkout::CheckoutDialogServices s;
        s.quotes = quotes;
        s.previews = previews;
        s.checkout = checkout;
        s.storeReads = store;
        s.giftCards = giftCards;
        // Decided at this moment, so a test must set `egift` before it opens the dialog.
        if (egift) {
            // Ties the step numbers of the e-gift to this rig's terminal, which allows one list to
            // show the order of deduction and card sale.
            egift->salesSoFar = [this] { return terminal->saleCents.size(); };
            s.egift = egift;
        } else {
            s.egift = std::make_shared<checkout::UnavailableEgift>();
        }
        s.hasTerminal = [this] { return withTerminal; };
        // The parameter `egift` hides the rig's member of the same name inside this function.
        s.terminalSale = [this](Money charge, std::int64_t ticketId, Money tip, std::set<std::string>* reused,
                                bool egift) -> QCoro::Task<std::optional<terminal::PaymentResult>> {
            // Every checkout card charge keeps its marker on approval.
            return terminalOps.runTerminalSale(host, charge, ticketId, egift, true, true, reused, tip);
        };
        s.pendingSales = pendingSales;
        s.cardSaleRecorded = [this](std::int64_t ticketId, std::string mon) -> QCoro::Task<bool> {
            // Noted before the answer, so a read that fails is still counted with its ticket and
            // order number.
            journalAsked.emplace_back(ticketId, mon);
            if (!journal)
                return test::failed<bool>(std::make_exception_ptr(std::runtime_error("journal unreachable")));
            return test::ready<bool>(journal(mon));
        };
        s.terminalTransport = [] { return QStringLiteral("lan"); };
        s.autoPrint = [this](std::int64_t t, bool card, bool drawer) { printed.emplace_back(t, card, drawer); };
        s.staffId = [] { return std::optional<std::int64_t>(3); };
        s.sessionActionToken = [] { return std::optional<std::string>("own-token"); };
        // A discount override is the one permission that can be granted; others are refused
        // whatever the flag says.
        s.can = [this](Permission p) { return p == Permission::overrideDiscount && mayOverride; };
        s.askApproval = [this](Permission p) -> QCoro::Task<std::optional<std::string>> {
            approvalsAsked.push_back(p);
            // The default "manager-token" differs from the session's "own-token", so the recorded
            // approvals show whose token was used.
            return test::ready<std::optional<std::string>>(approvalAnswer);
        };
        s.clock = [this] { return now; };
        s.reportFailure = [this](const network::MoneyFailure& f) { failures.push_back(f); };
        s.reportEvent = [this](const network::ClientEvent& e) { events.push_back(e); };
        s.toast = [this](const QString& t, bool error) { toasts.emplace_back(t, error); };
        return s;
    }

    // Starts the view-model and returns without running events, so the caller uses settle() when
    // it needs the first quote.
    std::unique_ptr<checkout::CheckoutDialogViewModel> open(checkout::CheckoutDialogInputs in) {
        auto vm = std::make_unique<checkout::CheckoutDialogViewModel>(std::move(in), services());
        vm->start();
        return vm;
    }
    std::unique_ptr<checkout::CheckoutDialogViewModel> open() { return open(inputs()); }

    // Runs events until no quote is loading and gives up with false after five seconds. While
    // FakeQuotes holds a request, release() has to come first. Other waiting work, such as a held
    // tier, is not covered.
    static bool settle(checkout::CheckoutDialogViewModel& vm) {
        return detail::runEventsUntil([&] { return !vm.quoteController().loading(); }, 5000);
    }
    // Runs until the dialog shows that prompt.
    static bool promptShown(checkout::CheckoutDialogViewModel& vm, const char* kind) {
        // False means the prompt did not appear within five seconds, so the result belongs in an
        // assertion.
        return detail::runEventsUntil([&] { return vm.prompt() == QLatin1String(kind); }, 5000);
    }
    // The text alone, without the error flag, and an empty string when no toast was shown.
    QString lastToast() const { return toasts.empty() ? QString() : toasts.back().first; }
};

// A time-out that carries no reply, so the caller cannot tell whether the primary did the work.
// Put into the failure list of FakeCheckout, it matches that case, since the attempt has been
// noted by then.
inline std::exception_ptr lostAnswer() {
    return std::make_exception_ptr(
        network::ApiError(network::ApiErrorKind::receiveTimeout, {}, std::nullopt, "receive time-out"));
}

// Unlike a lost answer this one carries a reply. For 409 and "closed" the status is 409 and the
// body is {"error":"closed"}, so code that reads either finds it.
inline std::exception_ptr refused(int status, const std::string& code) {
    network::ApiReply reply{status, {}, nlohmann::ordered_json{{"error", code}}.dump(), {}};
    return std::make_exception_ptr(network::ApiError(network::ApiErrorKind::badResponse, {}, reply, "refused"));
}

} // namespace glimmerpad::test
