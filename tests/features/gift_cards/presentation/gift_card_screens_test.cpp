/*
 * Drives the gift card list, the detail page, the promo rule form and the balance sheet over a
 * demonstration store, mostly through their real QML pages. GiftCardDesk connects a client as the
 * store's Admin through GiftCardDeskTransport, which records the requests and can replace or fail
 * some of the answers. A reply that changes data announces it on the rig's bus, the shared queries
 * read again, and the view-models follow. This happens after the call returns, so the tests wait
 * for a state before they check it. After loading a page they also set the overlay, which the
 * dialogs need as their place to open.
 */
#include "core/data/changed_domains_interceptor.h"
#include "core/device/device_preferences.h"
#include "core/network/http/api_error.h"
#include "core/utils/detach.h"
#include "features/card_transactions/presentation/card_reversal_wiring.h"
#include "features/gift_cards/data/gift_card_admin_queries.h"
#include "features/gift_cards/data/gift_card_admin_repository.h"
#include "features/gift_cards/data/gift_card_promo_rule_repository.h"
#include "features/gift_cards/data/gift_card_refund_records.h"
#include "features/gift_cards/presentation/adjust_balance_sheet_view_model.h"
#include "features/gift_cards/presentation/gift_card_detail_view_model.h"
#include "features/gift_cards/presentation/gift_cards_screen_view_model.h"
#include "features/gift_cards/presentation/promo_rule_form_view_model.h"
#include "features/sales/presentation/catalogue_panel_screen.h"
#include "features/sales/presentation/catalogue_panel_view_model.h"
#include "core/network/client/api_client.h"
#include "features/staff/data/staff_auth_repository.h"
#include "qml_harness.h"
#include "ready_task.h"
#include "screen_rig.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "wait.h"

#include <QCoreApplication>

#include <map>
#include <QPointer>
#include <QQuickItem>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::gift_cards;

namespace {

// In front of the primary: keeps every request, and fails the adjustments while told to (before
// the primary sees them, or after it wrote and before the reply came back).
class GiftCardDeskTransport : public network::HttpTransport {
public:
    explicit GiftCardDeskTransport(std::shared_ptr<network::HttpTransport> inner) : inner_(std::move(inner)) {}
    // The two faults look alike to the caller but differ in the store: with unreachable nothing is
    // written, with replyLost the adjustment is already in the ledger.
    enum class AdjustFault { none, unreachable, replyLost };
    AdjustFault adjustFault = AdjustFault::none;
    std::vector<network::ApiRequest> requests;
    // Answers of the test's own, by path, in place of the primary's.
    std::map<std::string, std::string> canned;

    // The request is recorded before anything else, so canned and failed requests are counted too.
    // Canned answers match the exact path for any method and come before the faults.
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        requests.push_back(request);
        if (const auto it = canned.find(request.path); it != canned.end()) {
            network::ApiReply answer;
            answer.status = 200;
            answer.body = it->second;
            co_return answer;
        }
        const bool adjusting = request.path.find("/adjust") != std::string::npos;
        // Held locally so that the inner transport survives the wait even if this object does not.
        const auto inner = inner_;
        if (adjusting && adjustFault == AdjustFault::unreachable)
            throw network::ApiError(network::ApiErrorKind::connectionError, request, std::nullopt, "unreachable");
        const network::ApiRequest sent = request; // the caller's request may be gone after the wait
        network::ApiReply reply = co_await inner->send(sent);
        if (adjusting && adjustFault == AdjustFault::replyLost)
            throw network::ApiError(network::ApiErrorKind::receiveTimeout, sent, std::nullopt, "reply lost");
        co_return reply;
    }
    void close() override { inner_->close(); }

    // Matches a part of the path, so a short part also counts longer routes that contain it. Tests
    // compare counts from before and after a step, or use a part found in one route.
    int count(const std::string& method, const std::string& part) const {
        int n = 0;
        for (const auto& r : requests)
            if (r.method == method && r.path.find(part) != std::string::npos)
                ++n;
        return n;
    }
    // Searches from the newest request backwards and gives null when none matches. The pointer
    // refers into the list of requests, so it must be used before another request is sent, which
    // may move the list.
    const network::ApiRequest* last(const std::string& method, const std::string& part) const {
        for (auto it = requests.rbegin(); it != requests.rend(); ++it)
            if (it->method == method && it->path.find(part) != std::string::npos)
                return &*it;
        return nullptr;
    }

private:
    std::shared_ptr<network::HttpTransport> inner_;
};

// The gift card pages over the demonstration store, as its Admin.
struct GiftCardDesk {
    // Set by the wrap callback when the constructor connects the client, and empty until then.
    std::shared_ptr<GiftCardDeskTransport> desk;
    test::ScreenRig rig;
    AppToast toast{nullptr};
    QPointer<QQuickItem> overlay;
    // Asks for the overlay each time it is needed, so the page may be loaded after the dialogs are
    // built. The QPointer turns null if that page is destroyed.
    KitDialogs kit{[this] { return overlay.data(); }};
    device::InMemoryDevicePreferences prefs;
    // The lambda reads rig.client at each call because the constructor replaces that client after
    // this member is built. A copy taken here would keep using the connection without the Admin's
    // token.
    std::shared_ptr<GiftCardAdminRepository> repository =
        std::make_shared<GiftCardAdminRepository>([this] { return rig.client; });
    std::shared_ptr<GiftCardPromoRuleRepository> promo =
        std::make_shared<GiftCardPromoRuleRepository>([this] { return rig.client; });
    // Shares the rig's bus with the interceptor added in the constructor, which is how a write
    // through the client makes these queries read again.
    GiftCardAdminQueries queries{repository, promo, &rig.bus};
    std::shared_ptr<PendingCardRefundStore> pending =
        std::make_shared<PendingCardRefundStore>(prefs, nullptr, [] {});
    bool holdsGiftCards = true;
    int elevations = 0;
    // Empty means that the store has no stored value, which is different from a stored false.
    std::optional<bool> sale = false;
    std::optional<bool> online = false;
    std::vector<std::pair<nlohmann::ordered_json, QString>> actions;
    // The pages' view-models outlive their window.
    std::unique_ptr<GiftCardsScreenViewModel> list;
    std::unique_ptr<GiftCardDetailViewModel> vm;
    // Declared last and therefore destroyed first, so the window and its bindings are gone before
    // the view-models they read.
    test::QmlHarness harness{QSize(1180, 820)};

    // Signs in over the rig's first client to get the Admin's action token, then connects a second
    // client that sends this token with its requests and puts it in the first one's place.
    GiftCardDesk() {
        // As the store's Admin, who holds the gift card rights.
        staff::StaffAuthRepository auth([c = rig.client] { return c; });
        const auto admin = test::waitFor(auth.findByPin("2468"));
        EXPECT_TRUE(admin && admin->staff.isOwnerRole);
        test::ScreenRigPrimary link{rig.demo().pipeline, rig.demo().fx.cert.fingerprint, {}};
        link.headers.set("Content-Type", "application/json");
        link.headers.set("Authorization", "Bearer " + rig.demo().lanToken);
        link.headers.set("X-Action-Token", admin->actionToken.toStdString());
        test::ScreenRigOptions options;
        options.wrap = [this](std::shared_ptr<network::InProcessTransport> inner) {
            desk = std::make_shared<GiftCardDeskTransport>(std::move(inner));
            return std::static_pointer_cast<network::HttpTransport>(desk);
        };
        rig.client = test::ScreenRig::connect(link, options);
        // Added to the new client, because an interceptor on the replaced one would miss all later
        // requests. Without it no page here would learn that a write changed its data.
        rig.client->addInterceptor(std::make_shared<data::ChangedDomainsInterceptor>(&rig.bus));
        toast.attachHost();
    }

    // Gathers what the view-models need. The callbacks read the desk's fields when called, so a
    // test can change a right or a switch after the view-model exists.
    GiftCardScreenServices services() {
        GiftCardScreenServices s;
        s.admin.screen = rig.services();
        s.admin.screen.dialogs = &kit;
        s.admin.screen.toast = &toast;
        // Grants the one gift card right, and just while the flag is set; any other permission is
        // answered with no.
        s.admin.holds = [this](Permission p) { return p == Permission::manageGiftCards && holdsGiftCards; };
        // Counts the request and refuses it, so an action without the right must stop here.
        s.admin.elevate = [this](Permission, QString) {
            ++elevations;
            // The value is passed as a parameter because a coroutine copies its parameters into
            // its own frame. A capture would belong to the temporary lambda and be gone once that
            // lambda is destroyed.
            return [](std::optional<staff::PrivilegeGrant> g) -> QCoro::Task<std::optional<staff::PrivilegeGrant>> {
                co_return g;
            }(std::nullopt);
        };
        s.queries = &queries;
        s.repository = repository;
        s.promoRules = promo;
        s.pendingRefunds = pending;
        s.staffId = [] { return std::optional<std::int64_t>(1); };
        s.saleEnabled = [this] { return sale; };
        s.onlineEnabled = [this] { return online; };
        s.setSaleEnabled = [this](bool v) {
            sale = v;
            return []() -> QCoro::Task<> { co_return; }();
        };
        s.setOnlineEnabled = [this](bool v) {
            online = v;
            return []() -> QCoro::Task<> { co_return; }();
        };
        // No hold by default, so the refund is not blocked for that reason. The test about
        // clearing a hold replaces this callback.
        s.cardReversalHold = [](std::int64_t) {
            return []() -> QCoro::Task<std::optional<models::CardReversalHoldDto>> { co_return std::nullopt; }();
        };
        s.packagePending = [](std::int64_t) { return false; };
        s.userAction = [this](nlohmann::ordered_json data, QString sentence) { actions.emplace_back(std::move(data), sentence); };
        return s;
    }

    // Reads from the primary through the repository, past the cached queries, so the request also
    // appears in the transport's list.
    std::vector<GiftCardAdminDto> cards() { return test::waitFor(repository->listAll(QString())); }
};

QString gcText(QQuickItem* root) { return test::visibleText(root); }

} // namespace

TEST(GiftCardsScreen, ListsEveryCardAndSearchesByTrimmedCode) {
    GiftCardDesk d;
    const std::vector<GiftCardAdminDto> all = d.cards();
    // Two cards are needed because one is made inactive while the other stays active.
    ASSERT_GE(all.size(), 2u);
    // One card made inactive, so the list shows both badges.
    test::waitFor(d.repository->deactivate(all[1].id));
    d.list = std::make_unique<GiftCardsScreenViewModel>(d.services());
    GiftCardsScreenViewModel& vm = *d.list;
    ASSERT_TRUE(d.harness.load("features/gift_cards/presentation/GiftCardsScreen.qml", {{"vm", QVariant::fromValue(&vm)}}));
    d.overlay = d.harness.root();
    ASSERT_TRUE(test::waitUntil([&] { return vm.listState() == "rows"; }));
    // The count includes the card that was just made inactive, since the list asks for inactive
    // cards as well.
    EXPECT_EQ(vm.rows().size(), static_cast<qsizetype>(all.size()));
    const network::ApiRequest* read = d.desk->last("GET", "/api/gift-cards");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->queryParameters.at("includeInactive"), "true");
    EXPECT_FALSE(read->queryParameters.count("search")) << "no search for the empty text";
    // Lets the bindings take up the new rows before the visible text is read.
    QCoreApplication::processEvents();
    const QString shown = gcText(d.harness.root());
    EXPECT_TRUE(shown.contains(all[0].code));
    EXPECT_TRUE(shown.contains("Inactive"));
    d.harness.shotEveryLook("gift_cards_list");

    // Blanks only list every card again, from the one list kept for the empty text.
    vm.setSearch("   ");
    EXPECT_EQ(vm.query(), "");
    // The blanks around the code must not reach the server: the request is expected to carry the
    // bare code.
    vm.setSearch("  " + all[0].code + " ");
    ASSERT_TRUE(test::waitUntil([&] { return vm.listState() == "rows"; }));
    EXPECT_EQ(d.desk->last("GET", "/api/gift-cards")->queryParameters.at("search"), all[0].code.toStdString());
    ASSERT_EQ(vm.rows().size(), 1);
    vm.setSearch("NO-SUCH-CARD");
    ASSERT_TRUE(test::waitUntil([&] { return vm.listState() == "empty"; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(gcText(d.harness.root()).contains("No gift cards yet."));
}

// The right is checked at each toggle and not when the page opens, so the same view-model is
// refused first and allowed after the flag changes.
TEST(GiftCardsScreen, SaleSwitchAsksForApprovalWithoutTheRightAndShowsTheStoredValue) {
    GiftCardDesk d;
    d.list = std::make_unique<GiftCardsScreenViewModel>(d.services());
    GiftCardsScreenViewModel& vm = *d.list;
    d.holdsGiftCards = false;
    test::waitFor(vm.runSaleToggle(true));
    EXPECT_EQ(d.elevations, 1);
    EXPECT_EQ(d.sale, std::optional<bool>(false)) << "a refused approval changes nothing";
    EXPECT_FALSE(vm.saleEnabled());
    d.holdsGiftCards = true;
    test::waitFor(vm.runSaleToggle(true));
    EXPECT_EQ(d.sale, std::optional<bool>(true));
    EXPECT_TRUE(vm.saleEnabled());
    test::waitFor(vm.runOnlineToggle(true));
    EXPECT_TRUE(vm.onlineEnabled());
    // Removes the stored value itself. The switch must then show off, although it was on a moment
    // ago.
    d.sale.reset();
    EXPECT_FALSE(vm.saleEnabled()) << "no stored value shows off";
}

namespace {

// A card of the demonstration store with its ledger, on the detail page.
struct GiftCardDetailDesk : GiftCardDesk {
    GiftCardAdminDto card;

    // Opens the given card, or the first one when no id is given or the id is unknown. A failed
    // assertion in here leaves this function but not the test that called it.
    void open(std::optional<std::int64_t> id = std::nullopt) {
        const auto all = cards();
        card = all.front();
        if (id)
            for (const auto& c : all)
                if (c.id == *id)
                    card = c;
        vm = std::make_unique<GiftCardDetailViewModel>(services(), card.id);
        ASSERT_TRUE(harness.load("features/gift_cards/presentation/GiftCardDetailScreen.qml", {{"vm", QVariant::fromValue(vm.get())}}));
        overlay = harness.root();
        // Waits for the card and its ledger separately because they are two reads. Any ledger
        // state other than loading ends the wait.
        ASSERT_TRUE(test::waitUntil([&] { return vm->cardState() == "ready" && vm->ledgerState() != "loading"; }));
        QCoreApplication::processEvents();
    }
};


} // namespace

TEST(GiftCardDetailScreen, ShowsTheCardAndItsLedgerAndSwitchesItOff) {
    GiftCardDetailDesk d;
    d.open();
    const QString shown = gcText(d.harness.root());
    EXPECT_TRUE(shown.contains(d.card.code));
    EXPECT_TRUE(shown.contains("Issued"));
    EXPECT_TRUE(shown.contains("Balance: "));
    EXPECT_TRUE(d.vm->active());
    d.harness.shotEveryLook("gift_card_detail_active");

    // The call returns once the write is done, while the page changes later when the card is read
    // again, hence the wait that follows.
    test::waitFor(d.vm->runToggleActive(false));
    ASSERT_TRUE(test::waitUntil([&] { return !d.vm->active(); })) << "the card reads again from the reply's domains";
    ASSERT_FALSE(d.actions.empty());
    EXPECT_EQ(d.actions.back().first["action"], "gift_card_deactivated");
    EXPECT_EQ(d.actions.back().second, QString("Deactivated gift card #%1").arg(d.card.id));
}

// Calls giftCardDetailFlags with made-up values and without a page, which allows combinations that
// a real store would seldom show.
TEST(GiftCardDetailScreen, LedgerRowsAndTheBlockAndLockCases) {
    // The rows: the amount's sign picks the colour, not the type.
    const auto row = [](const char* type, std::int64_t cents) {
        GiftCardTxnDto t;
        t.id = 1;
        t.type = type;
        t.amount = Money::fromCents(cents);
        return t;
    };
    GiftCardAdminDto active;
    active.id = 12;
    active.active = true;
    GiftCardAdminDto inactive = active;
    inactive.active = false;
    GiftCardTxnDto issue = row("issue", 5000);
    issue.ticketId = 77;
    // The usual card: its issue row names ticket 77, which becomes the purchase ticket.
    const GiftCardLedger sold{issue};
    const GiftCardLedger refundedLedger{issue, row("refund", -5000)};
    // An issue row without a ticket gives no purchase ticket, so there is no ticket whose hold or
    // payout could block the refund.
    const GiftCardLedger noTicket{row("issue", 5000)};
    // Belongs to this card because both the operation and the target id match. The copy below
    // keeps the id and changes the operation, so the operation alone must tell them apart.
    terminal::PendingRefundPayout mine;
    mine.op = "gift_card_refund";
    mine.targetId = 12;
    terminal::PendingRefundPayout other = mine;
    other.op = "refund";
    // A state that was read and shows nothing pending. A value without a state means that it is
    // still loading or, with the first member true, that the read failed.
    CardReversalBlockValue known{false, CardReversalBlockState{}};
    CardReversalBlockValue held{false, CardReversalBlockState{}};
    held.state->hasHold = true;
    CardReversalBlockValue payoutPending{false, CardReversalBlockState{}};
    payoutPending.state->refundPayoutPending = true;
    struct Case {
        const char* name;
        const GiftCardAdminDto* card;
        const GiftCardLedger* ledger;
        CardReversalBlockValue block;
        std::optional<terminal::PendingRefundPayout> payout;
        bool payoutStored;
        bool localRecord;
        bool refunded, blocked, lock, waits;
        std::optional<std::int64_t> ticket;
    };
    // Refunded needs both an inactive card and a refund row. What is not known yet blocks: a
    // missing ledger, or a block record that is loading or failed. A hold does not block when this
    // device keeps the record, since the refund must be finished here. A stored payout that cannot
    // be read locks, but offers nothing to finish.
    const Case cases[] = {
        {"sold, nothing pending", &active, &sold, known, std::nullopt, false, false, false, false, false, false, 77},
        {"ledger still loading", &active, nullptr, known, std::nullopt, false, false, false, true, false, false, std::nullopt},
        {"block record loading", &active, &sold, CardReversalBlockValue{}, std::nullopt, false, false, false, true, false, false, 77},
        {"block record failed", &active, &sold, CardReversalBlockValue{true, std::nullopt}, std::nullopt, false, false, false, true, false, false, 77},
        {"held on the primary", &active, &sold, held, std::nullopt, false, false, false, true, false, false, 77},
        {"held, but this device keeps the record", &active, &sold, held, std::nullopt, false, true, false, false, false, false, 77},
        {"inactive with a refund row", &inactive, &refundedLedger, known, std::nullopt, false, false, true, false, false, false, 77},
        {"active with a refund row is not refunded", &active, &refundedLedger, known, std::nullopt, false, false, false, false, false, false, 77},
        {"no issue row with a ticket", &active, &noTicket, CardReversalBlockValue{}, std::nullopt, false, false, false, false, false, false, std::nullopt},
        {"this card's payout waits", &active, &sold, payoutPending, mine, true, false, false, true, true, true, 77},
        {"an unreadable payout record locks", &active, &sold, payoutPending, std::nullopt, true, false, false, true, true, false, 77},
        {"another operation's payout neither locks nor offers finish", &active, &sold, payoutPending, other, true, false, false, true, false, false, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GiftCardDetailFlags f = giftCardDetailFlags(c.card, c.ledger, false, c.block, c.payout, c.payoutStored, c.localRecord);
        EXPECT_EQ(f.refunded, c.refunded);
        EXPECT_EQ(f.refundBlocked, c.blocked);
        EXPECT_EQ(f.payoutLock, c.lock);
        EXPECT_EQ(f.payoutWaits, c.waits);
        EXPECT_EQ(f.purchaseTicket, c.ticket);
    }
}

TEST(GiftCardDetailScreen, AdjustSendsTheSignedAmountAndRecordsIt) {
    GiftCardDetailDesk d;
    d.open();
    // Taken before any change, so the last check can compare the new balance with it.
    const Money before = d.card.balance;
    // The sheet: the amount keeps through a sign change; OK waits for an amount and a reason.
    AdjustBalanceSheetViewModel sheet;
    sheet.setAmountCents(2500);
    EXPECT_FALSE(sheet.canConfirm());
    sheet.setReason("   ");
    EXPECT_FALSE(sheet.canConfirm());
    sheet.setReason(" count error ");
    sheet.setAdd(false);
    // The sign shown is the typographic minus, U+2212, so a comparison with an ordinary hyphen
    // would fail.
    EXPECT_EQ(sheet.amountText(), QString(QChar(0x2212)) + "$25.00");
    // An invalid QVariant is what a cancelled keypad gives back.
    sheet.takeKeypad(QVariant());
    EXPECT_EQ(sheet.amountCents(), 2500) << "a cancelled keypad keeps the amount";
    const QVariantMap result = sheet.result();
    // The sheet keeps the amount as a positive 2500 and applies the sign in the result, which
    // gives -2500 for a deduction.
    EXPECT_EQ(result.value("amountCents").toLongLong(), -2500);
    EXPECT_EQ(result.value("reason").toString(), "count error");

    // The sheet on screen, answered with that deduction.
    d.vm->adjust();
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(d.harness.view().contentItem(), "adjustAmount") != nullptr; }));
    // The page's view-model owns the sheet's view-model, so the test can reach it as a child and
    // fill it in directly.
    auto* sheetVm = d.vm->findChild<AdjustBalanceSheetViewModel*>();
    ASSERT_TRUE(sheetVm);
    sheetVm->setAdd(false);
    sheetVm->setAmountCents(2500);
    sheetVm->setReason("count error");
    QCoreApplication::processEvents();
    EXPECT_TRUE(test::visibleText(d.harness.view().contentItem()).contains(QString(QChar(0x2212)) + "$25.00"));
    d.harness.shotEveryLook("gift_card_adjust_sheet");
    // Confirms with a real click, so the button's binding to the filled form is tested as well.
    d.harness.click(test::findVisibleItem(d.harness.view().contentItem(), "adjustOk"));
    ASSERT_TRUE(test::waitUntil([&] { return d.vm->balanceText() != QString() && !d.actions.empty(); }));
    const network::ApiRequest* sent = d.desk->last("POST", "/adjust");
    ASSERT_TRUE(sent && sent->body);
    // The request carries dollars and the action log cents: the same deduction is -25.0 here and
    // -2500 there.
    EXPECT_EQ((*sent->body)["amount"], -25.0);
    EXPECT_EQ((*sent->body)["reason"], "count error");
    EXPECT_TRUE(sent->options.count("noEmergencyBuffer") && sent->options.at("noEmergencyBuffer"));
    EXPECT_EQ(d.actions.back().first["amountCents"], -2500);
    EXPECT_EQ(d.actions.back().second, QString("Adjusted gift card #%1 balance: deducted $25.00").arg(d.card.id));
    // The new balance comes from a later read and not from the reply, so the test waits until the
    // cached card is $25.00 lower.
    ASSERT_TRUE(test::waitUntil([&] {
        const auto fresh = d.queries.byId().value(giftCardKey(d.card.id));
        return fresh && fresh->balance == before - Money::fromCents(2500);
    }));
}

// When no reply arrives, the page cannot know whether the adjustment was written. It therefore
// sends nothing again, asks the user to check the history and reads the card anew.
TEST(GiftCardDetailScreen, AdjustFailuresSayWhatHappenedAndSendNothingMore) {
    GiftCardDetailDesk d;
    d.open();
    const std::int64_t id = d.card.id;
    struct Case {
        const char* name;
        GiftCardDeskTransport::AdjustFault fault;
        std::int64_t cents;
        const char* toast;
        bool reported;
        bool reread;
    };
    // The first case deducts $1,000.00 more than the balance, so the primary itself refuses and
    // nothing is reported. The other two must look the same to the user, although just the last
    // one changed the balance.
    const Case cases[] = {
        {"more than the balance", GiftCardDeskTransport::AdjustFault::none, -(d.card.balance.cents() + 100000),
         "Balance can't go negative.", false, false},
        {"primary unreachable", GiftCardDeskTransport::AdjustFault::unreachable, 1000,
         "Couldn't confirm the adjustment. Check the history before you try again.", true, true},
        {"reply lost after the write", GiftCardDeskTransport::AdjustFault::replyLost, 1000,
         "Couldn't confirm the adjustment. Check the history before you try again.", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d.desk->adjustFault = c.fault;
        // Cleared for each case, so an event from an earlier one is not counted here.
        d.rig.events.clear();
        const int adjustsBefore = d.desk->count("POST", "/adjust");
        const int readsBefore = d.desk->count("GET", "/by-id/");
        std::vector<QString> toasts;
        // Collects the messages as they appear, because one may be replaced or hidden before the
        // call returns.
        auto connection = QObject::connect(&d.toast, &AppToast::currentChanged, [&] {
            if (d.toast.showing())
                toasts.push_back(d.toast.message());
        });
        test::waitFor(d.vm->sendAdjust(Money::fromCents(c.cents), "count error", std::nullopt));
        // The handler refers to a list that belongs to this pass of the loop, so it must be
        // disconnected before the list is gone.
        QObject::disconnect(connection);
        EXPECT_EQ(d.desk->count("POST", "/adjust"), adjustsBefore + 1) << "one request, never a second";
        ASSERT_FALSE(toasts.empty());
        EXPECT_EQ(toasts.back(), QString(c.toast));
        EXPECT_EQ(!d.rig.events.empty(), c.reported);
        if (c.reread) {
            // Waits because the new read may follow after the call has returned. Any read beyond
            // the count taken before is enough.
            EXPECT_TRUE(test::waitUntil([&] { return d.desk->count("GET", "/by-id/") > readsBefore; }));
        }
        const auto* sent = d.desk->last("POST", "/adjust");
        EXPECT_TRUE(sent->options.count("noEmergencyBuffer"));
    }
    d.desk->adjustFault = GiftCardDeskTransport::AdjustFault::none;
    (void)id;
}


namespace {

// Creates a rule through the repository and returns its id. The bonus is $10.00 for all of them,
// so the rules differ in threshold, dates and whether they are enabled.
std::int64_t gcMakeRule(GiftCardDesk& d, const char* name, std::int64_t thresholdCents, bool enabled, std::optional<QDate> start,
                        std::optional<QDate> end) {
    return test::waitFor(d.promo->create(
        models::promoRuleBody(name, Money::fromCents(thresholdCents), Money::fromCents(1000), enabled, start, end)));
}

// The rules this test made (the demonstration store has its own).
QStringList gcRuleNames(const QVariantList& rows) {
    // Filters by these names and keeps the order of the rows, so the store's own rules cannot
    // disturb the comparison.
    static const QStringList mine{"Big", "Small", "Later", "Off", "Over"};
    QStringList names;
    for (const QVariant& r : rows)
        if (mine.contains(r.toMap().value("name").toString()))
            names << r.toMap().value("name").toString();
    return names;
}

} // namespace

TEST(GiftCardsScreen, PromoRulesSortLiveBeforeScheduledAndGroupTheInactive) {
    GiftCardDesk d;
    // Taken from the rig's clock, so that live, scheduled and ended do not depend on the real
    // date.
    const QDate today = d.rig.clock.date();
    gcMakeRule(d, "Big", 20000, true, std::nullopt, std::nullopt);
    gcMakeRule(d, "Small", 5000, true, std::nullopt, today);
    gcMakeRule(d, "Later", 1000, true, today.addDays(3), std::nullopt);
    // Disabled and also past its end date, which shows which of the two decides the status text.
    gcMakeRule(d, "Off", 3000, false, std::nullopt, today.addDays(-2));
    gcMakeRule(d, "Over", 2000, true, today.addDays(-9), today.addDays(-2));
    d.list = std::make_unique<GiftCardsScreenViewModel>(d.services());
    GiftCardsScreenViewModel& vm = *d.list;
    ASSERT_TRUE(d.harness.load("features/gift_cards/presentation/GiftCardsScreen.qml", {{"vm", QVariant::fromValue(&vm)}}));
    d.overlay = d.harness.root();
    ASSERT_TRUE(test::waitUntil([&] { return vm.promoState() == "rows" && vm.listState() != "loading"; }))
        << vm.promoState().toStdString() << " " << vm.listState().toStdString();
    // Live rules come first by threshold, $50 before $200. The scheduled one follows although its
    // $10 threshold is the lowest, so being live counts before the amount.
    EXPECT_EQ(gcRuleNames(vm.activeRules()), QStringList({"Small", "Big", "Later"}));
    EXPECT_EQ(gcRuleNames(vm.inactiveRules()), QStringList({"Over", "Off"}));
    // Gives an empty map for an unknown name. A missing row then shows up as an empty text in the
    // check and does not crash the test.
    const auto rowNamed = [](const QVariantList& rows, const QString& name) {
        for (const QVariant& r : rows)
            if (r.toMap().value("name").toString() == name)
                return r.toMap();
        return QVariantMap();
    };
    const QVariantMap off = rowNamed(vm.inactiveRules(), "Off");
    EXPECT_EQ(off.value("statusText").toString(), "Disabled") << "off whatever its dates";
    EXPECT_EQ(rowNamed(vm.inactiveRules(), "Over").value("statusText").toString(), "Ended");
    EXPECT_EQ(rowNamed(vm.activeRules(), "Small").value("statusText").toString(), "Live") << "live through its last day";
    // The card value is the threshold plus the bonus: $200.00 and $10.00 make $210.00.
    EXPECT_EQ(rowNamed(vm.activeRules(), "Big").value("amountsText").toString(), "$200.00 + $10.00 → $210.00");
    QCoreApplication::processEvents();
    // The number is taken from the view-model because the store's own inactive rules are counted
    // too.
    EXPECT_TRUE(gcText(d.harness.root()).contains(QString("Inactive (%1)").arg(vm.inactiveRules().size())));
    EXPECT_FALSE(gcText(d.harness.root()).contains("Off")) << "the group starts collapsed";
    vm.setInactiveExpanded(true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(gcText(d.harness.root()).contains("Off"));
    d.harness.shotEveryLook("gift_cards_promo_rules");

    // Disabling a live rule re-reads the list: it moves to the inactive group.
    test::waitFor(vm.runToggleRule(rowNamed(vm.activeRules(), "Big").value("id").toLongLong()));
    ASSERT_TRUE(test::waitUntil([&] { return gcRuleNames(vm.activeRules()) == QStringList({"Small", "Later"}); }));
    EXPECT_EQ(rowNamed(vm.inactiveRules(), "Big").value("statusText").toString(), "Disabled");
    EXPECT_TRUE(d.rig.events.empty());
    // A tick while the program is in the foreground reads again.
    const int reads = d.queries.allPromoRules().reads();
    vm.pollPromoRules();
    EXPECT_EQ(d.queries.allPromoRules().reads(), reads + 1);
}

// Errors in the fields are found when saving. A valid form is then checked for its date order
// before anything is sent.
TEST(GiftCardsScreen, PromoRuleFormChecksOnSaveAndWritesTheBody) {
    GiftCardDesk d;
    std::vector<QString> toasts;
    QObject::connect(&d.toast, &AppToast::currentChanged, [&] {
        if (d.toast.showing())
            toasts.push_back(d.toast.message());
    });
    PromoRuleFormViewModel form(d.rig.services(), d.promo, std::nullopt, std::nullopt);
    // The blank name makes each save in the loop fail, so a valid amount can be checked for its
    // missing error without creating a rule.
    form.setName("  ");
    struct Amount {
        const char* text;
        bool ok;
    };
    const Amount amounts[] = {{"0", false}, {"-5", false}, {"", false}, {"abc", false}, {" 12.5 ", true}};
    for (const Amount& a : amounts) {
        SCOPED_TRACE(a.text);
        form.setThreshold(a.text);
        form.setBonus("5");
        EXPECT_FALSE(test::waitFor(form.runSave()));
        EXPECT_EQ(form.thresholdError().isEmpty(), a.ok);
        EXPECT_EQ(form.nameError(), "This field is required.");
        EXPECT_EQ(form.cardValueText().isEmpty(), !a.ok);
    }
    // The loop ended with the threshold 12.5 and the bonus 5, which make $17.50. The blanks around
    // the number were ignored.
    EXPECT_EQ(form.cardValueText(), "Card value: $17.50");
    form.setName(" Spring ");
    form.setStart(QDate(2026, 3, 5));
    form.setEnd(QDate(2026, 3, 4));
    // Taken after the failed saves above, so the comparison covers the attempt with the wrong
    // dates.
    const int before = d.desk->count("POST", "/api/gift-card-promo-rules");
    // The first form had no toast of this desk. The date error is shown as a toast and not beside
    // a field, so this form needs one.
    ScreenServices withToast = d.rig.services();
    withToast.toast = &d.toast;
    PromoRuleFormViewModel dated(withToast, d.promo, std::nullopt, std::nullopt);
    dated.setName("Spring");
    dated.setThreshold("100");
    dated.setBonus("20");
    dated.setStart(QDate(2026, 3, 5));
    dated.setEnd(QDate(2026, 3, 4));
    EXPECT_FALSE(test::waitFor(dated.runSave()));
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back(), "End date can't be before start date");
    EXPECT_EQ(d.desk->count("POST", "/api/gift-card-promo-rules"), before) << "nothing sent";
    // Start and end on the same day make a rule that lasts one day, which is allowed.
    dated.setEnd(QDate(2026, 3, 5));
    EXPECT_TRUE(test::waitFor(dated.runSave())) << "the same day saves";
    const network::ApiRequest* sent = d.desk->last("POST", "/api/gift-card-promo-rules");
    ASSERT_TRUE(sent && sent->body);
    EXPECT_EQ((*sent->body)["name"], "Spring");
    EXPECT_EQ((*sent->body)["threshold"], 100.0);
    EXPECT_TRUE((*sent->body)["startsAt"].is_string());

    // The form on screen with its errors.
    test::QmlHarness window(QSize(1180, 820));
    ASSERT_TRUE(window.loadBlank());
    QPointer<QQuickItem> overlay = window.root();
    KitDialogs kit([overlay] { return overlay.data(); });
    // Has the window's root as its parent but is deleted by hand at the end. Deleting a QObject
    // removes it from its parent, so it is not deleted a second time.
    auto* shownForm = new PromoRuleFormViewModel(withToast, d.promo, std::nullopt, std::nullopt, window.root());
    // Saving before the dialog opens puts the errors in place, so they are visible from the start.
    shownForm->setThreshold("0");
    (void)test::waitFor(shownForm->runSave());
    QVariantMap properties{{"vm", QVariant::fromValue(shownForm)}};
    // Showing the dialog ends when it is closed, so waiting for it here would block the test. It
    // runs detached, and the test waits for a field of the form to appear.
    utils::detach(
        [](KitDialogs* kit, QVariantMap properties) -> QCoro::Task<> {
            const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/gift_cards/presentation/PromoRuleFormDialog.qml"));
            co_await kit->showAt(url, properties);
        }(&kit, properties),
        {});
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(window.view().contentItem(), "promoRuleName") != nullptr; }));
    EXPECT_TRUE(test::visibleText(window.view().contentItem()).contains("Must be greater than zero."));
    window.shotEveryLook("gift_cards_promo_form_errors");
    delete shownForm;
}

// The panel is never told directly: the reply to the saved settings announces the change on the
// bus, and the panel reads the settings again because of it.
TEST(GiftCardsScreen, ASavedSaleSwitchReachesTheSalesPage) {
    using checkin::CataloguePanelPorts;
    using checkin::CataloguePanelViewModel;
    using checkin::makeCataloguePanelViewModel;
    GiftCardDesk d;
    CataloguePanelPorts ports;
    ports.services = std::make_shared<ScreenServices>(d.rig.services());
    // Made without a parent, so the unique pointer is its sole owner.
    std::unique_ptr<CataloguePanelViewModel> panel(makeCataloguePanelViewModel(ports, nullptr));
    const auto save = [&](bool on) {
        nlohmann::json body = nlohmann::json::object();
        body["giftCardSaleEnabled"] = on;
        (void)test::waitFor(d.rig.client->send(network::ApiClient::make("PATCH", "/api/store-settings", body)));
    };
    // Turning the switch off first gives a known state, so the later change to on must come from
    // the second save.
    save(false);
    ASSERT_TRUE(test::waitUntil([&] { return !panel->giftCardSaleEnabled(); }));
    save(true);
    EXPECT_TRUE(test::waitUntil([&] { return panel->giftCardSaleEnabled(); })) << "the panel reads the settings again";
}

// Two cards with canned answers: one already refunded, whose button must be closed, and one with
// an unrecorded terminal refund, whose button must stay open.
TEST(GiftCardDetailScreen, ARefundedCardAndTheChoiceForARecordLeftOnThisDevice) {
    GiftCardDetailDesk d;
    const std::string issue = R"({"id":1,"type":"issue","amount":50,"balanceAfter":50,"ticketId":77,"orderNumber":12})";
    // An inactive card together with the refund row below is what makes the page treat it as
    // refunded.
    d.desk->canned["/api/gift-cards/by-id/9999"] = R"({"id":9999,"code":"GC-9999","balance":0,"active":false})";
    d.desk->canned["/api/gift-cards/9999/transactions"] =
        R"([{"id":2,"type":"refund","amount":-50,"balanceAfter":0,"ticketId":77,"orderNumber":12},)" + issue + "]";
    d.vm = std::make_unique<GiftCardDetailViewModel>(d.services(), 9999);
    ASSERT_TRUE(d.harness.load("features/gift_cards/presentation/GiftCardDetailScreen.qml", {{"vm", QVariant::fromValue(d.vm.get())}}));
    d.overlay = d.harness.root();
    ASSERT_TRUE(test::waitUntil([&] { return d.vm->ledgerState() == "rows" && d.vm->cardState() == "ready"; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(d.vm->refunded());
    EXPECT_FALSE(d.vm->refundEnabled());
    const QString shown = gcText(d.harness.root());
    EXPECT_TRUE(shown.contains("Already refunded"));
    EXPECT_TRUE(shown.contains("Inactive"));
    EXPECT_TRUE(shown.contains("Refunded"));
    // The ticket is shown by its order number 12 and not by its id 77.
    EXPECT_TRUE(shown.contains("· Ticket #12"));
    d.harness.shotEveryLook("gift_card_detail_refunded");

    // An active card whose terminal refund this device has not recorded: the button stays open and
    // offers to record it.
    d.desk->canned["/api/gift-cards/by-id/9998"] = R"({"id":9998,"code":"GC-9998","balance":50,"active":true})";
    d.desk->canned["/api/gift-cards/9998/transactions"] = "[" + issue + "]";
    PendingCardRefund record;
    record.kind = card_transactions::CardRefundKind::giftCard;
    record.id = 9998;
    record.idempotencyKey = "key-9";
    record.body["cardReversal"]["merchantOrderNo"] = "MON-9";
    record.body["cardReversal"]["amount"] = 50.0;
    record.purchaseAmount = Money::fromCents(5000);
    // One day old and without a refusal, so neither the limit of 7 days nor a permanent refusal
    // allows a discard.
    record.savedAt = d.rig.clock.addDays(-1);
    // Made from the same code that the page's card and the read at the end use, which ties the
    // record to this card and not just to its id.
    record.cardCodeHash = giftCardCodeHash("GC-9998");
    // Saved before the new view-model is created, so the page already knows of the record when it
    // first decides about the button.
    d.pending->save(record);
    // The new page first, then the old view-model goes (the old page read it until then).
    auto next = std::make_unique<GiftCardDetailViewModel>(d.services(), 9998);
    ASSERT_TRUE(d.harness.load("features/gift_cards/presentation/GiftCardDetailScreen.qml", {{"vm", QVariant::fromValue(next.get())}}));
    d.vm = std::move(next);
    d.overlay = d.harness.root();
    ASSERT_TRUE(test::waitUntil([&] { return d.vm->refundEnabled(); }));
    // Starts the refund without waiting for its end, since it stops at the dialog until a button
    // is clicked.
    d.vm->refund();
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(d.harness.view().contentItem(), "giftCardRefundNoticeRecord") != nullptr; }));
    const QString dialog = test::visibleText(d.harness.view().contentItem());
    EXPECT_TRUE(dialog.contains("The card terminal refunded $50.00 at "));
    EXPECT_TRUE(dialog.contains("Record refund"));
    EXPECT_EQ(test::findVisibleItem(d.harness.view().contentItem(), "giftCardRefundNoticeDiscard"), nullptr)
        << "a fresh record not refused cannot be discarded";
    d.harness.shotEveryLook("gift_card_record_dialog");
    d.harness.click(test::findVisibleItem(d.harness.view().contentItem(), "giftCardRefundNoticeCancel"));
    // The run has ended when busy is false; reading the record before that could miss a late
    // change.
    ASSERT_TRUE(test::waitUntil([&] { return !d.vm->busy(); }));
    EXPECT_TRUE(d.pending->read(card_transactions::CardRefundKind::giftCard, 9998, giftCardRefundOf("GC-9998"))) << "cancel keeps the record";
}

// A stale hold on the purchase ticket: "Clear (manager)" asks for the attestation and a manager's
// PIN, then sends the primary's clear under that manager's token; once the hold is gone the note
// goes and Refund purchase is offered again.
TEST(GiftCardDetailScreen, ClearManagerClearsAStaleHoldWithAManagersPin) {
    GiftCardDetailDesk d;
    const std::string issue = R"({"id":1,"type":"issue","amount":50,"balanceAfter":50,"ticketId":77,"orderNumber":12})";
    // The card is active and its ledger is plain, so the hold is the one thing that keeps the
    // refund closed.
    d.desk->canned["/api/gift-cards/by-id/9998"] = R"({"id":9998,"code":"GC-9998","balance":50,"active":true})";
    d.desk->canned["/api/gift-cards/9998/transactions"] = "[" + issue + "]";
    d.desk->canned["/api/tickets/77/card-reversal-hold/clear"] = R"({"cleared":true})";
    models::CardReversalHoldDto stale;
    stale.ticketId = 77;
    stale.purpose = "gift_card_refund";
    stale.staffName = "Mia";
    stale.deviceId = "front-desk-2";
    stale.acquiredAt = QDateTime::currentDateTime().addSecs(-3600);
    stale.origMerchantOrderNo = "M-77";
    stale.amount = Money::fromCents(5000);
    // Set directly; the time of an hour ago is given beside it and is not what the test relies on.
    stale.stale = true;
    // Shared by the callback that reads the hold and the one that clears it. Once it is emptied,
    // the next read finds no hold.
    auto held = std::make_shared<std::optional<models::CardReversalHoldDto>>(stale);
    std::vector<QString> attested;
    int pins = 0;

    GiftCardScreenServices s = d.services();
    s.cardReversalHold = [held](std::int64_t) {
        return [](std::optional<models::CardReversalHoldDto> h) -> QCoro::Task<std::optional<models::CardReversalHoldDto>> {
            co_return h;
        }(*held);
    };
    ClearHoldPorts clear;
    clear.confirm = [&attested](QString message, QString) {
        attested.push_back(message);
        return test::ready(true);
    };
    // The person at the desk may not settle batches, so the PIN of a manager has to be asked for.
    clear.canSettleCardBatch = [] { return false; };
    clear.toast = &d.toast;
    const staff::PrivilegeElevation elevate = [&pins](Permission p, QString) {
        EXPECT_EQ(p, Permission::settleCardBatch);
        ++pins;
        return test::ready(std::optional<staff::PrivilegeGrant>(staff::PrivilegeGrant(nullptr, std::string("manager-token"))));
    };
    // Copied into shared ownership because the clearing coroutine uses the services after the
    // callback has returned.
    auto screen = std::make_shared<const ScreenServices>(s.admin.screen);
    // All values go in as parameters, so that the coroutine's frame owns them while it waits for
    // the confirmation, the PIN and the reply.
    s.clearCardReversalHold = [clear, elevate, screen, held](models::CardReversalHoldDto hold) {
        return [](ClearHoldPorts clear, staff::PrivilegeElevation elevate, std::shared_ptr<const ScreenServices> screen,
                  std::shared_ptr<std::optional<models::CardReversalHoldDto>> held,
                  models::CardReversalHoldDto hold) -> QCoro::Task<bool> {
            const bool cleared = co_await clearHoldWithManagerPin(clear, elevate, screen, hold);
            // The hold is emptied just after a successful clear; a refused one must leave the note
            // on the page.
            if (cleared)
                held->reset();
            co_return cleared;
        }(clear, elevate, screen, held, std::move(hold));
    };
    d.vm = std::make_unique<GiftCardDetailViewModel>(s, 9998);
    ASSERT_TRUE(d.harness.load("features/gift_cards/presentation/GiftCardDetailScreen.qml", {{"vm", QVariant::fromValue(d.vm.get())}}));
    d.overlay = d.harness.root();
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(d.harness.root(), "cardReversalHoldNoteClear") != nullptr; }));
    EXPECT_FALSE(d.vm->refundEnabled()) << "the hold blocks the refund";

    d.harness.click(test::findVisibleItem(d.harness.root(), "cardReversalHoldNoteClear"));
    ASSERT_TRUE(test::waitUntil([&] { return d.desk->count("POST", "/card-reversal-hold/clear") == 1; }));
    EXPECT_EQ(attested.size(), 1u);
    EXPECT_EQ(pins, 1);
    const network::ApiRequest* sent = d.desk->last("POST", "/card-reversal-hold/clear");
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->path, "/api/tickets/77/card-reversal-hold/clear");
    // The clear carries the token from the manager's PIN as the token for this one action,
    // although the client already sends the Admin's token in its headers.
    EXPECT_EQ(sent->actionScopeToken, std::optional<std::string>("manager-token"));
    // The text and the button of the note are separate items; the text must be gone as well before
    // the refund is expected to open again.
    ASSERT_TRUE(test::waitUntil([&] { return test::findVisibleItem(d.harness.root(), "cardReversalHoldNoteText") == nullptr; }))
        << "the note reads the hold again and finds none";
    EXPECT_TRUE(test::waitUntil([&] { return d.vm->refundEnabled(); }));
}

// Without the attestation or without a manager's PIN nothing reaches the primary.
TEST(GiftCardDetailScreen, ClearManagerSendsNothingWithoutAttestationOrPin) {
    GiftCardDetailDesk d;
    models::CardReversalHoldDto stale;
    stale.ticketId = 77;
    stale.stale = true;
    auto screen = std::make_shared<const ScreenServices>(d.services().admin.screen);
    // In the first pass the confirmation is declined. In the second it is given but the PIN is
    // refused, so each step is shown to stop the clear by itself.
    for (const bool attest : {false, true}) {
        SCOPED_TRACE(attest ? "PIN refused" : "not attested");
        ClearHoldPorts clear;
        clear.confirm = [attest](QString, QString) { return test::ready(attest); };
        clear.canSettleCardBatch = [] { return false; };
        // An empty grant is how a refused or cancelled PIN reaches the caller.
        const staff::PrivilegeElevation refused = [](Permission, QString) {
            return test::ready(std::optional<staff::PrivilegeGrant>());
        };
        EXPECT_FALSE(test::waitFor(clearHoldWithManagerPin(clear, refused, screen, stale)));
        // The desk is shared by both passes, so a count of 0 in the second also covers the first.
        EXPECT_EQ(d.desk->count("POST", "/card-reversal-hold/clear"), 0);
    }
}

// A refund the terminal paid for a package or a certificate of the purchase ticket, not recorded
// yet, keeps this card's refund closed and says where to record it.
TEST(GiftCardDetailScreen, ARefundLeftUnrecordedOnThePurchaseTicketSaysWhereToRecordIt) {
    const struct {
        const char* name;
        bool package, certificate;
        const char* warning;
    } cases[] = {
        {"nothing pending", false, false, nullptr},
        {"a package", true, false, "A package on this ticket was refunded on the card terminal but not recorded yet."},
        {"a certificate", false, true,
         "A Gift Certificate on this ticket was refunded on the card terminal but not recorded yet. Go to Settings → Gift "
         "Certificate Records and open that certificate to record or discard the refund."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own desk and page, so a warning from the case before cannot remain.
        GiftCardDetailDesk d;
        d.desk->canned["/api/gift-cards/by-id/9998"] = R"({"id":9998,"code":"GC-9998","balance":50,"active":true})";
        d.desk->canned["/api/gift-cards/9998/transactions"] =
            R"([{"id":1,"type":"issue","amount":50,"balanceAfter":50,"ticketId":77,"orderNumber":12}])";
        GiftCardScreenServices s = d.services();
        // Answers yes for ticket 77 alone, so the warning appears just when the page asks about
        // the ticket the card was bought on. The case is captured by reference and outlives the
        // desk of this pass.
        s.packagePending = [&c](std::int64_t ticket) { return c.package && ticket == 77; };
        s.certificatePending = [&c](std::int64_t ticket) { return c.certificate && ticket == 77; };
        d.vm = std::make_unique<GiftCardDetailViewModel>(s, 9998);
        ASSERT_TRUE(d.harness.load("features/gift_cards/presentation/GiftCardDetailScreen.qml",
                                   {{"vm", QVariant::fromValue(d.vm.get())}}));
        d.overlay = d.harness.root();
        ASSERT_TRUE(test::waitUntil([&] { return d.vm->cardState() == "ready" && d.vm->ledgerState() == "rows"; }));
        // Without a pending refund the button must open, which shows that the two callbacks are
        // what closes it in the other cases.
        if (!c.warning) {
            EXPECT_TRUE(test::waitUntil([&] { return d.vm->refundEnabled(); }));
            EXPECT_FALSE(test::findVisibleItem(d.harness.root(), "giftCardWarning"));
            continue;
        }
        QQuickItem* warning = nullptr;
        // The assignment inside the condition is intended: it keeps the item that ended the wait
        // for the checks below.
        ASSERT_TRUE(test::waitUntil([&] { return (warning = test::findVisibleItem(d.harness.root(), "giftCardWarning")); }));
        // Compares the beginning of the text, since the page may add more after it. The package
        // case gives just its first sentence.
        EXPECT_TRUE(warning->property("text").toString().startsWith(QString::fromUtf8(c.warning)))
            << warning->property("text").toString().toStdString();
        EXPECT_FALSE(d.vm->refundEnabled());
        EXPECT_FALSE(test::findVisibleItem(d.harness.root(), "cardReversalHoldNoteText")) << "the note stands in its place";
    }
}
