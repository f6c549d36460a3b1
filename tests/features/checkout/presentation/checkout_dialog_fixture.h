#pragma once

// The checkout dialog over fake clients: quotes the test sets (or holds back), tender previews that
// price each leg at its amount, a checkout route that records each attempt, a card terminal that
// approves, and a fake clock for approvals.

#include "core/device/device_preferences.h"
#include "features/checkout/data/checkout_data_fixture.h"
#include "features/checkout/presentation/checkout_dialog_view_model.h"
#include "features/terminal/presentation/terminal_operations.h"
#include "shared/l10n/app_localizations.h"
#include "support/wait.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {

struct FakeQuotes : checkout::CheckoutQuoteRepository {
    FakeQuotes() : CheckoutQuoteRepository(nullptr) {}
    std::function<nlohmann::ordered_json(const checkout::CheckoutQuoteRequest&)> reply = [](const auto&) {
        return quoteReply(49.99);
    };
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
        co_return checkout::CheckoutQuoteResult::fromJson(reply(r));
    }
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
    QCoro::Task<checkout::TenderPreviewResult> previewRequest(checkout::TenderPreviewRequest r,
                                                              std::chrono::milliseconds) override {
        asked.push_back(r);
        nlohmann::ordered_json legs = nlohmann::ordered_json::array();
        double total = 0;
        double tendered = 0;
        for (const auto& leg : r.legs) {
            legs.push_back({{"method", leg.method}, {"applied", leg.amount.dollars()}, {"adjustment", 0},
                            {"charge", leg.amount.dollars()}, {"recorded", leg.amount.dollars()}});
            total += leg.amount.dollars();
            tendered += leg.tendered ? leg.tendered->dollars() : leg.amount.dollars();
        }
        nlohmann::ordered_json o{{"mode", "none"},        {"rate", 0},          {"legs", legs},
                                 {"surcharge", 0},        {"cashDiscount", 0},  {"totalCharge", total},
                                 {"amountDue", otherBill.value_or(total)}, {"remaining", 0},
                                 {"status", tendered > total ? "overpaidCash" : "exact"},
                                 {"changeDue", tendered > total ? tendered - total : 0},
                                 {"quickAmounts", {20, 50, 100}}};
        co_return checkout::TenderPreviewResult::fromJson(o);
    }
};

struct FakeCheckout : checkout::CheckoutRepository {
    FakeCheckout() : CheckoutRepository(nullptr) {}
    std::vector<checkout::CompleteCheckoutInput> attempts;
    // Each attempt takes the next failure, when one is left.
    std::vector<std::exception_ptr> failures;
    std::function<QString()> status = [] { return QStringLiteral("open"); };
    int statusReads = 0;
    std::vector<std::string> approvalTokens;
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
    std::shared_ptr<checkout::PendingAnswer<bool>> tierGate;
    checkout::LoyaltyDto points;
    int loyaltyReads = 0;
    QCoro::Task<checkout::CheckoutStoreSettings> storeSettings() override { co_return settings; }
    QCoro::Task<QStringList> customTenders() override { co_return tenders; }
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

struct ApprovingTerminal : terminal::PaymentTerminal {
    std::vector<std::string> calls;
    std::vector<std::int64_t> saleCents;
    terminal::PaymentResult ok(std::string op, std::string mon) {
        calls.push_back(op);
        terminal::PaymentResult r;
        r.outcome = terminal::PaymentOutcome::approved;
        r.merchantOrderNo = std::move(mon);
        r.cardLast4 = "4242";
        return r;
    }
    QCoro::Task<terminal::PaymentResult> sale(terminal::PaymentSaleRequest r) override {
        saleCents.push_back(r.amountCents.cents());
        co_return ok("sale", r.merchantOrderNo);
    }
    QCoro::Task<terminal::PaymentResult> unreferencedRefund(terminal::UnreferencedRefundRequest r) override { co_return ok("ur", r.merchantOrderNo); }
    QCoro::Task<terminal::PaymentResult> queryUnreferencedRefund(std::string m) override { co_return ok("qur", m); }
    QCoro::Task<terminal::PaymentResult> voidTxn(terminal::PaymentReversalRequest r) override { co_return ok("void", r.merchantOrderNo); }
    QCoro::Task<terminal::PaymentResult> refund(terminal::PaymentReversalRequest r) override { co_return ok("refund", r.merchantOrderNo); }
    QCoro::Task<terminal::PaymentResult> tipAdjust(terminal::PaymentTipAdjustRequest r) override { co_return ok("tip", r.merchantOrderNo); }
    QCoro::Task<terminal::PaymentResult> query(std::string m) override { co_return ok("query", m); }
    QCoro::Task<terminal::PaymentResult> queryReversal(terminal::ReversalQuery q) override { co_return ok("qrev", q.merchantOrderNo); }
    QCoro::Task<terminal::PaymentResult> batchClose() override { co_return ok("batch", "batch"); }
};

struct SilentPrompts : terminal::RecoveryPrompter {
    bool mounted() const override { return true; }
    QCoro::Task<void> show(terminal::RecoveryMode, terminal::PendingSale) override { co_return; }
};

struct SilentHost : terminal::TerminalDialogHost {
    bool mounted() const override { return true; }
    void open(terminal::TerminalOperationViewModel&) override {}
    void close(terminal::TerminalOperationViewModel&) override {}
    std::shared_ptr<terminal::RecoveryPrompter> recoveryPrompter() override { return std::make_shared<SilentPrompts>(); }
};

struct CheckoutRig {
    std::shared_ptr<FakeQuotes> quotes = std::make_shared<FakeQuotes>();
    std::shared_ptr<FakePreviews> previews = std::make_shared<FakePreviews>();
    std::shared_ptr<FakeCheckout> checkout = std::make_shared<FakeCheckout>();
    std::shared_ptr<FakeStoreReads> store;   // the store's own reads, when a test gives them
    device::InMemoryDevicePreferences prefs;
    std::shared_ptr<ApprovingTerminal> terminal = std::make_shared<ApprovingTerminal>();
    std::shared_ptr<terminal::PendingSaleStore> pendingSales = std::make_shared<terminal::PendingSaleStore>(prefs);
    std::int64_t epochMs = 1700000000000;
    terminal::TerminalOperations terminalOps{terminal::TerminalOperationServices{
        std::make_shared<terminal::TerminalSelector>(
            prefs, terminal::TerminalFactories{{}, {}, {}, {}, [this](const std::string&) { return terminal; }, [] { return false; }}),
        pendingSales, nullptr, nullptr, [this] { return epochMs++; }, std::chrono::milliseconds(5000),
        std::chrono::milliseconds(5000)}};
    std::shared_ptr<SilentHost> host = std::make_shared<SilentHost>();
    bool withTerminal = false;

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
    std::vector<std::tuple<std::int64_t, bool, bool>> printed;

    CheckoutRig() {
        setActiveLanguage(AppLanguage::English);
    }

    void useTerminal() {
        withTerminal = true;
        terminal::TerminalConfig::write(prefs, {terminal::TerminalTransport::lan, "10.0.0.8", terminal::TerminalBrand::dejavoo});
    }

    checkout::CheckoutDialogInputs inputs() {
        checkout::CheckoutDialogInputs in;
        in.ensureTicket = [this]() -> QCoro::Task<std::int64_t> {
            ++ensureCalls;
            if (!ensureFailures.empty()) {
                auto f = ensureFailures.front();
                ensureFailures.erase(ensureFailures.begin());
                std::rethrow_exception(f);
            }
            co_return 77;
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

    checkout::CheckoutDialogServices services() {
        checkout::CheckoutDialogServices s;
        s.quotes = quotes;
        s.previews = previews;
        s.checkout = checkout;
        s.storeReads = store;
        s.giftCards = std::make_shared<checkout::UnavailableGiftCards>();
        s.egift = std::make_shared<checkout::UnavailableEgift>();
        s.hasTerminal = [this] { return withTerminal; };
        s.terminalSale = [this](Money charge, std::int64_t ticketId, Money tip,
                                std::set<std::string>* reused) -> QCoro::Task<std::optional<terminal::PaymentResult>> {
            // Every checkout card charge keeps its marker on approval.
            co_return co_await terminalOps.runTerminalSale(host, charge, ticketId, false, true, true, reused, tip);
        };
        s.pendingSales = pendingSales;
        s.terminalTransport = [] { return QStringLiteral("lan"); };
        s.autoPrint = [this](std::int64_t t, bool card, bool drawer) { printed.emplace_back(t, card, drawer); };
        s.staffId = [] { return std::optional<std::int64_t>(3); };
        s.sessionActionToken = [] { return std::optional<std::string>("own-token"); };
        s.can = [this](Permission p) { return p == Permission::overrideDiscount && mayOverride; };
        s.askApproval = [this](Permission p) -> QCoro::Task<std::optional<std::string>> {
            approvalsAsked.push_back(p);
            co_return approvalAnswer;
        };
        s.clock = [this] { return now; };
        s.reportFailure = [this](const network::MoneyFailure& f) { failures.push_back(f); };
        s.reportEvent = [this](const network::ClientEvent& e) { events.push_back(e); };
        s.toast = [this](const QString& t, bool error) { toasts.emplace_back(t, error); };
        return s;
    }

    std::unique_ptr<checkout::CheckoutDialogViewModel> open(checkout::CheckoutDialogInputs in) {
        auto vm = std::make_unique<checkout::CheckoutDialogViewModel>(std::move(in), services());
        vm->start();
        return vm;
    }
    std::unique_ptr<checkout::CheckoutDialogViewModel> open() { return open(inputs()); }

    static bool settle(checkout::CheckoutDialogViewModel& vm) {
        return detail::runEventsUntil([&] { return !vm.quoteController().loading(); }, 5000);
    }
    // Runs until the dialog shows that prompt.
    static bool promptShown(checkout::CheckoutDialogViewModel& vm, const char* kind) {
        return detail::runEventsUntil([&] { return vm.prompt() == QLatin1String(kind); }, 5000);
    }
    QString lastToast() const { return toasts.empty() ? QString() : toasts.back().first; }
};

inline std::exception_ptr lostAnswer() {
    return std::make_exception_ptr(
        network::ApiError(network::ApiErrorKind::receiveTimeout, {}, std::nullopt, "receive time-out"));
}

inline std::exception_ptr refused(int status, const std::string& code) {
    network::ApiReply reply{status, {}, nlohmann::ordered_json{{"error", code}}.dump(), {}};
    return std::make_exception_ptr(network::ApiError(network::ApiErrorKind::badResponse, {}, reply, "refused"));
}

} // namespace glimmerpad::test
