/*
 * Builds the gift card repositories and their query object, publishes them to the app context, and
 * registers the gift card list, the loyalty page and the gift card detail page. build fills the
 * members that publish and the screens' needs read, so it has to run before publish and before a
 * screen opens. For a screen, the needs function gathers the services from the context,
 * giftCardRefundBase derives the refund ports from them, and a factory creates the view model. The
 * helpers between are mostly coroutines that take their state by value, so that they can finish
 * independently of the page that started them.
 */
#include "features/gift_cards/presentation/gift_cards_module.h"

#include "features/gift_cards/data/gift_card_admin_queries.h"
#include "features/card_transactions/data/pending_card_reversal_store.h"
#include "features/card_transactions/presentation/card_transactions_module.h"
#include "features/gift_cards/data/gift_card_admin_repository.h"
#include "features/gift_cards/data/gift_card_promo_rule_repository.h"
#include "features/gift_cards/data/gift_card_refund_records.h"
#include "core/network/lan/roster_store.h"
#include "core/network/http/api_error.h"
#include "core/observability/obs_event.h"
#include "core/observability/capture/obs_user_action.h"
#include "core/observability/obs_logger.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "features/card_transactions/data/card_reversal_commit.h"
#include "features/card_transactions/data/card_reversal_hold_repository.h"
#include "features/card_transactions/data/card_transaction_repository.h"
#include "features/card_transactions/presentation/card_reversal_hold_dialogs.h"
#include "features/card_transactions/presentation/card_reversal_wiring.h"
#include "shared/ui/kit_dialogs.h"
#include "features/terminal/presentation/refund_payout_driver.h"
#include "features/terminal/presentation/refund_payout_step.h"
#include "features/terminal/presentation/terminal_module.h"
#include "features/terminal/presentation/terminal_screen_host.h"
#include "core/terminal/terminal_config.h"
#include "features/terminal/presentation/terminal_services.h"
#include "features/gift_cards/presentation/gift_card_detail_view_model.h"
#include "features/customers/data/customer_membership_repository.h"
#include "features/gift_cards/presentation/gift_cards_screen_view_model.h"
#include "features/gift_cards/presentation/loyalty_screen_view_model.h"
#include "features/settings/data/settings_providers.h"
#include "features/settings/data/settings_repository.h"
#include "features/settings/presentation/settings_module.h"
#include "features/staff/data/session_elevations.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/staff_module.h"
#include "shared/boot/root_objects.h"
#include "shared/boot/screen_needs.h"
#include "shared/ui/screen_services.h"

#include <QPointer>

namespace glimmerpad::gift_cards {

namespace {

// What the registry hands from the needs function to a screen's factory. The services are const
// from here on: they are filled completely before they are wrapped.
struct GiftCardScreenNeeds {
    std::shared_ptr<const GiftCardScreenServices> services;
};

// The detail page's clear of a stale hold on the purchase ticket, as the ticket screen clears one: the
// attestation, a manager's PIN for settling the card batch, the primary's clear route.
std::function<QCoro::Task<bool>(models::CardReversalHoldDto)> giftCardHoldClear(const boot::AppContext& c) {
    namespace providers = boot::providers;
    const std::shared_ptr<const ScreenServices> screen = c.read(providers::screenServices);
    KitDialogs* dialogs = c.read(providers::kitDialogs);
    // A QPointer turns null when the service is destroyed, and the permission check below then
    // answers no. The dialogs and the roster are plain pointers, so they must outlive the returned
    // function.
    const QPointer<staff::StaffSessionService> who = c.read(providers::staffSessionService);
    const staff::PrivilegeElevation elevate = c.readOr(providers::privilegeElevation, staff::PrivilegeElevation());
    network::RosterStore* roster = c.read(providers::rosterStore);
    ClearHoldPorts clear;
    clear.confirm = [dialogs](QString message, QString reference) {
        return CardReversalHoldDialogs(*dialogs).confirmClearHold(std::move(message), std::move(reference));
    };
    // Constantly true, so the clear flow does not learn from this port that the page was left.
    clear.mounted = [] { return true; };
    // Uses canWithElevation and not can, unlike the page's own permission check in
    // registerScreens.
    clear.canSettleCardBatch = [who] { return who && who->canWithElevation(Permission::settleCardBatch); };
    clear.report = [screen](obs::ObsEventDraft draft) { screen->file(std::move(draft)); };
    clear.toast = screen->toast;
    // Gives none for a device the roster does not know, which leaves the wording for an unnamed
    // device to the caller.
    clear.deviceName = [roster](const QString& deviceId) -> std::optional<QString> {
        const auto name = roster ? roster->nameFor(deviceId.toStdString()) : std::nullopt;
        return name ? std::optional<QString>(QString::fromStdString(*name)) : std::nullopt;
    };
    // The ports, the elevation and the screen services are captured by value, so the function
    // stays usable after giftCardHoldClear has returned and can be called for several holds.
    return [clear, elevate, screen](models::CardReversalHoldDto hold) {
        return clearHoldWithManagerPin(clear, elevate, screen, std::move(hold));
    };
}

// Reads the whole list of holds and picks the ticket's one from it. The repository is a local of
// the coroutine, so it lives until the reply is there. A failed read is passed on as an exception
// and must not be taken for "no hold".
QCoro::Task<std::optional<models::CardReversalHoldDto>> giftCardPurchaseHold(ScreenServices screen, std::int64_t ticketId) {
    card_transactions::CardReversalHoldRepository repository(screen.requireClient());
    const std::vector<models::CardReversalHoldDto> holds = co_await repository.list();
    co_return cardReversalHoldForTicket(holds, ticketId);
}

// `online` chooses the setting and `value` is what gets written. The repository is fetched at the
// time of the write, and the local pointer keeps it alive until the write has ended.
QCoro::Task<> giftCardSettingWrite(std::function<std::shared_ptr<settings::SettingsRepository>()> repository, bool online,
                                   bool value) {
    const std::shared_ptr<settings::SettingsRepository> settings = repository();
    if (online)
        co_await settings->setOnlineGiftCardEnabled(value);
    else
        co_await settings->setGiftCardSaleEnabled(value);
}

// Looks up the ticket's card sale in the journal with a limit of 10,000 ms. No sale gives none; a
// sale without an order number still gives its amount, with merchantOrderNo left empty. A failure
// of the journal is passed on, because the refund must be able to tell it from a ticket without a
// card sale.
QCoro::Task<std::optional<GiftCardSaleInfo>> giftCardPurchaseSale(std::shared_ptr<card_transactions::CardTransactionRepository> journal,
                                                                 std::int64_t ticketId) {
    const std::optional<QString> anyOrder;
    const std::optional<std::chrono::milliseconds> within = std::chrono::milliseconds(10000);
    const std::optional<card_transactions::CardTransactionDto> sale = co_await journal->saleForTicket(ticketId, anyOrder, within);
    if (!sale)
        co_return std::nullopt;
    GiftCardSaleInfo info;
    if (sale->merchantOrderNo)
        info.merchantOrderNo = sale->merchantOrderNo->toStdString();
    info.amount = sale->amount;
    co_return info;
}

// Names the hold by both its key and its ticket. The client is asked for only when the release
// runs, and a failure goes to the caller.
QCoro::Task<> giftCardReleaseHold(ScreenServices screen, QString key, std::int64_t ticketId) {
    card_transactions::CardReversalHoldRepository repository(screen.requireClient());
    co_await repository.release(key.toStdString(), ticketId);
}

// The payout driver's form of the primary's payout block.
std::optional<glimmerpad::RefundPayoutPreview> giftCardDriverPreview(const std::optional<models::RefundPayoutPreview>& preview) {
    if (!preview)
        return std::nullopt;
    // Two types share the name RefundPayoutPreview, so the driver's one is written with its full
    // namespace. The fields are copied one by one: a field added to both types reaches the driver
    // only when it is copied here too.
    glimmerpad::RefundPayoutPreview out;
    out.moneyTotal = preview->moneyTotal;
    for (const QString& m : preview->methods)
        out.methods << m;
    out.cardAvailable = preview->cardAvailable;
    for (const QString& m : preview->customMethods)
        out.customMethods << m;
    return out;
}

// Lets the driver ask for the preview under a key of its own choosing. None here means that the
// primary answered but offers no payout; a failed request throws instead.
QCoro::Task<std::optional<glimmerpad::RefundPayoutPreview>> giftCardPayoutPreview(std::shared_ptr<GiftCardAdminRepository> repository,
                                                                                 std::int64_t id, std::string key) {
    const GiftCardRefundPreview preview = co_await repository->refundPreview(id, key);
    co_return giftCardDriverPreview(preview.payout);
}

// Describes the refund as a payout operation, lets the driver ask for the method and carry it out,
// and translates the end into GiftCardPayoutOutcome. None means that the step gave no result; an
// outcome with both flags false means that it ended neither booked nor left pending.
QCoro::Task<std::optional<GiftCardPayoutOutcome>> giftCardPayout(std::shared_ptr<const terminal::TerminalServices> terms,
                                                                std::shared_ptr<GiftCardAdminRepository> repository,
                                                                std::optional<std::int64_t> staffId, std::int64_t id,
                                                                std::int64_t ticketId, models::RefundPayoutPreview offered,
                                                                std::function<QCoro::Task<bool>()> before) {
    // The dereference holds because `offered` is a value: the conversion returns none only for an
    // empty optional.
    const glimmerpad::RefundPayoutPreview preview = *giftCardDriverPreview(offered);
    terminal::RefundPayoutOp op;
    op.op = "gift_card_refund";
    op.ticketId = ticketId;
    op.targetId = id;
    op.amount = preview.moneyTotal;
    op.staffId = staffId;
    // The closures own the repository pointer, the card id and the staff id, since the driver may
    // call them after this function's arguments were moved on.
    op.fetchPreview = [repository, id](std::string key) { return giftCardPayoutPreview(repository, id, std::move(key)); };
    // Uses the same staff id as op.staffId, so the request body and the operation name the same
    // member.
    op.buildBody = [staffId](const nlohmann::ordered_json& payout) { return GiftCardAdminRepository::refundBody(payout, staffId); };
    const QString title = tr3("Refund purchase", "退還購買", "退还购买");
    const std::optional<terminal::RefundPayoutStepResult> result =
        co_await terminal::askAndDriveRefundPayout(terms->payouts, terms->host, std::move(before), title, true, std::move(op),
                                                   preview, title);
    if (!result)
        co_return std::nullopt;
    GiftCardPayoutOutcome outcome;
    // The two flags cannot both be true, as they compare one end with two different values.
    outcome.booked = result->end == terminal::RefundPayoutEnd::booked;
    outcome.leftPending = result->end == terminal::RefundPayoutEnd::leftPending;
    outcome.method = result->method.method;
    // The total is the one offered before the choice, not a figure from the driver's result. An
    // offer of 50 is reported as 50 by the toast in gcrPayout.
    outcome.total = preview.moneyTotal;
    co_return outcome;
}

// Fills the ports that do not depend on a page; dialogs, toasts, the ledger and the shown check
// stay empty here. It copies the repository, records, staff lookup, admin services and device
// names out of `s`, so those must be set before the call.
std::shared_ptr<const GiftCardRefundPorts> giftCardRefundBase(const boot::AppContext& c, const GiftCardScreenServices& s) {
    namespace providers = boot::providers;
    auto p = std::make_shared<GiftCardRefundPorts>();
    p->repository = s.repository;
    p->records = s.pendingRefunds;
    p->clock = c.read(providers::cardReversalClock);
    p->retryDelays = card_transactions::cardReversalCommitRetryDelays();
    p->staffId = s.staffId;
    const settings::StaffAdminServices admin = s.admin;
    // A function and not a stored answer, so a change of the signed-in member counts at the next
    // check.
    p->canManage = [admin] { return admin.can(Permission::manageGiftCards); };
    // The approving member's token goes with the booking only: the grant itself ends at once.
    p->elevate = [admin]() {
        // The inner lambda captures nothing and receives the services as a parameter. Parameters
        // are kept in the coroutine's frame, while captures live in the closure, which may be gone
        // by the time the dialog answers.
        return [](settings::StaffAdminServices admin) -> QCoro::Task<std::optional<std::string>> {
            if (!admin.elevate)
                co_return std::nullopt;
            const QString anywhere;
            const std::optional<staff::PrivilegeGrant> grant = co_await admin.elevate(Permission::manageGiftCards, anywhere);
            // No grant means refused, and the caller gets none.
            if (!grant)
                co_return std::nullopt;
            const std::optional<std::string> token = grant->token();
            // A grant without a token gives an empty string and not none, so an approval stays
            // distinguishable from a refusal. The token is copied out first because the grant is a
            // local and ends with this coroutine.
            co_return token.value_or(std::string());
        }(admin);
    };
    const std::shared_ptr<const terminal::TerminalServices> terms = c.read(providers::terminalServices);
    const std::shared_ptr<terminal::TerminalSelector> selector = terms->selector;
    // Asks the selector at each call, so a terminal set up or removed while the page is open is
    // noticed.
    p->terminalConfigured = [selector] { return selector->paymentTerminal() != nullptr; };
    const std::shared_ptr<card_transactions::CardTransactionRepository> journal = c.read(providers::cardTransactionRepository);
    p->saleForTicket = [journal](std::int64_t ticketId) { return giftCardPurchaseSale(journal, ticketId); };
    const QPointer<AppToast> toast = s.admin.screen.toast;
    // The toast is held through a QPointer because a terminal step can outlast it; an error that
    // comes later is then dropped instead of reaching a destroyed object. The key passed on is the
    // hold key of the run.
    p->cardReversal = [terms, toast](Money amount, QString key, std::int64_t ticketId) {
        std::function<void(const QString&)> errorToast = [toast](const QString& text) {
            if (toast)
                toast->error(text);
        };
        return terms->reversals->driveCardReversal(terms->host, std::move(errorToast), amount, std::move(key),
                                                      QStringLiteral("gift_card_refund"), ticketId, terminal::ReversalType::refund);
    };
    const std::shared_ptr<GiftCardAdminRepository> repository = s.repository;
    const auto staffOf = s.staffId;
    // The staff id is read when the payout starts, not when the ports are built. Without a staff
    // lookup the payout carries none.
    p->payout = [terms, repository, staffOf](std::int64_t id, std::int64_t ticketId, models::RefundPayoutPreview preview,
                                                std::function<QCoro::Task<bool>()> before) {
        return giftCardPayout(terms, repository, staffOf ? staffOf() : std::nullopt, id, ticketId, std::move(preview), std::move(before));
    };
    const QPointer<staff::StaffSessionService> who = c.read(providers::staffSessionService);
    // Does nothing once the session service is gone.
    p->holdToken = [who](const std::string& token) {
        if (who)
            who->elevations().restoreHeldElevationToken(token);
    };
    // Same form as elevate: the inner coroutine owns the terminal services through its parameter
    // until the pending payout is finished.
    p->finishPayout = [terms](std::int64_t ticketId) -> QCoro::Task<> {
        return [](std::shared_ptr<const terminal::TerminalServices> terms, std::int64_t ticketId) -> QCoro::Task<> {
            co_await terms->payouts->finishPendingRefundPayout(terms->host, ticketId);
        }(terms, ticketId);
    };
    const ScreenServices screen = s.admin.screen;
    p->releaseHold = [screen](QString key, std::int64_t ticketId) { return giftCardReleaseHold(screen, std::move(key), ticketId); };
    const DeviceNameLookup deviceName = s.deviceName;
    // An exception_ptr can only be examined by throwing it again. An ApiError with a readable hold
    // gives the message; other exceptions, and an ApiError without such a hold, end in none, so
    // the function does not throw the failure on to its caller.
    p->holdText = [deviceName](const std::exception_ptr& failure) -> std::optional<QString> {
        try {
            std::rethrow_exception(failure);
        } catch (const network::ApiError& e) {
            if (const auto hold = card_transactions::CardReversalHoldRepository::heldBy(e))
                return cardReversalHoldMessage(*hold, deviceName, false);
        } catch (...) {
        }
        return std::nullopt;
    };
    p->newKey = [] { return obs::newUuid(); };
    return p;
}

// Reads the four values one after another from the same repository. They are returned together or
// not at all: the first failing read ends the coroutine with its exception.
QCoro::Task<LoyaltyPoints> loyaltyReadPoints(std::function<std::shared_ptr<settings::SettingsRepository>()> repository) {
    const std::shared_ptr<settings::SettingsRepository> settings = repository();
    LoyaltyPoints points;
    points.enabled = co_await settings->getLoyaltyEnabled();
    points.earnPerDollar = co_await settings->getLoyaltyEarnRate();
    points.redeemPerDollar = co_await settings->getLoyaltyRedeemRate();
    points.minRedeem = co_await settings->getLoyaltyMinRedeemPoints();
    co_return points;
}

// The point settings go through the settings repository, which is fetched anew for each call, and
// the tiers go through the customer membership repository. The screen services are copied into the
// tier closures.
LoyaltyPorts loyaltyPorts(const boot::AppContext& c, const ScreenServices& screen) {
    const std::function<std::shared_ptr<settings::SettingsRepository>()> repository = c.read(boot::providers::settingsRepository);
    LoyaltyPorts p;
    p.readPoints = [repository] { return loyaltyReadPoints(repository); };
    p.setEnabled = [repository](bool v) { return repository()->setLoyaltyEnabled(v); };
    p.setEarn = [repository](double v) { return repository()->setLoyaltyEarnRate(v); };
    p.setRedeem = [repository](double v) { return repository()->setLoyaltyRedeemRate(v); };
    p.setMinRedeem = [repository](std::int64_t v) { return repository()->setLoyaltyMinRedeemPoints(v); };
    // The repository is a local object, so the call must be awaited inside a coroutine that keeps
    // it. Returning its task directly would destroy the repository before the reply. The three
    // tier functions below follow the same form.
    p.fetchTiers = [screen] {
        return [](ScreenServices screen) -> QCoro::Task<std::vector<models::MembershipTierDto>> {
            customers::CustomerMembershipRepository tiers(screen.requireClient());
            co_return co_await tiers.fetchTiers();
        }(screen);
    };
    // Returns the new tier's id. Name and colour are moved into the coroutine's parameters, where
    // they stay valid during the request.
    p.createTier = [screen](QString name, Money minSpend, double rate, QString color) {
        return [](ScreenServices screen, QString name, Money minSpend, double rate, QString color) -> QCoro::Task<std::int64_t> {
            customers::CustomerMembershipRepository tiers(screen.requireClient());
            co_return co_await tiers.createTier(name, minSpend, rate, color);
        }(screen, std::move(name), minSpend, rate, std::move(color));
    };
    p.updateTier = [screen](std::int64_t id, QString name, Money minSpend, double rate, QString color) {
        return [](ScreenServices screen, std::int64_t id, QString name, Money minSpend, double rate, QString color) -> QCoro::Task<> {
            customers::CustomerMembershipRepository tiers(screen.requireClient());
            co_await tiers.updateTier(id, name, minSpend, rate, color);
        }(screen, id, std::move(name), minSpend, rate, std::move(color));
    };
    p.deleteTier = [screen](std::int64_t id) {
        return [](ScreenServices screen, std::int64_t id) -> QCoro::Task<> {
            customers::CustomerMembershipRepository tiers(screen.requireClient());
            co_await tiers.deleteTier(id);
        }(screen, id);
    };
    return p;
}

// The property names "vm" and "router" are the contract with the screens, and the three screens
// registered below share it.
QVariantMap giftCardScreenProperties(QObject* vm, const boot::ScreenScope& s) {
    return {{QStringLiteral("vm"), QVariant::fromValue(vm)}, {QStringLiteral("router"), QVariant::fromValue(s.router)}};
}

} // namespace

void GiftCardsModule::build(const boot::AppContext& c) {
    const std::shared_ptr<const ScreenServices> services = c.read(boot::providers::screenServices);
    // The repositories get a function and not a client, so building them needs no client yet;
    // requireClient runs when the function is called.
    repository_ = objects_.keep(std::make_shared<GiftCardAdminRepository>([services] { return services->requireClient(); }));
    promoRules_ = objects_.keep(std::make_shared<GiftCardPromoRuleRepository>([services] { return services->requireClient(); }));
    // Comes last because it takes both repositories. The unique_ptr goes to objects_, and queries_
    // is what the screens and publish hand out afterwards.
    queries_ = objects_.keep(std::make_unique<GiftCardAdminQueries>(repository_, promoRules_, c.read(boot::providers::domainBus)));
}

void GiftCardsModule::registerScreens(boot::ScreenNeedsRegistry& screens) {
    // Captures the module itself and reads its members when a screen is opened, so the module must
    // outlive the registered function. Each run creates a fresh set of services.
    const auto needs = [this](const boot::ScreenScope& scope) {
        namespace providers = boot::providers;
        const boot::AppContext& c = scope.context;
        auto s = std::make_shared<GiftCardScreenServices>();
        s->admin.screen = *c.read(providers::screenServices);
        QPointer<staff::StaffSessionService> who = c.read(providers::staffSessionService);
        // Answers no when the service is gone or nobody is signed in, before the role's permission
        // is asked.
        s->admin.holds = [who](Permission permission) { return who && who->signedIn() && who->can(permission); };
        s->admin.elevate = c.readOr(providers::privilegeElevation, staff::PrivilegeElevation());
        s->queries = queries_;
        s->repository = repository_;
        s->promoRules = promoRules_;
        s->pendingRefunds = c.read(providers::pendingCardReversalStores)->cardRefunds;
        // Tests the session as well as the service, because the service can exist with nobody
        // signed in.
        s->staffId = [who]() -> std::optional<std::int64_t> {
            if (!who || !who->session())
                return std::nullopt;
            return who->session()->staff().id;
        };
        settings::SettingsProviders* settings = c.read(providers::settingsProviders);
        // Gives a value only when the watch is ready. Loading or failed therefore shows as none
        // and cannot be mistaken for a switch that is off.
        s->saleEnabled = [settings]() -> std::optional<bool> {
            return settings->giftCardSaleEnabled.status() == settings::StoreSettingWatch::Status::ready
                       ? settings->giftCardSaleEnabled.value()
                       : std::nullopt;
        };
        s->onlineEnabled = [settings]() -> std::optional<bool> {
            return settings->onlineGiftCardEnabled.status() == settings::StoreSettingWatch::Status::ready
                       ? settings->onlineGiftCardEnabled.value()
                       : std::nullopt;
        };
        // The receiver is the context of both connections, so Qt drops them when it is destroyed.
        // `fn` is not told which of the two settings changed.
        s->onSettingsChanged = [settings](QObject* receiver, std::function<void()> fn) {
            QObject::connect(&settings->giftCardSaleEnabled, &settings::StoreSettingWatch::changed, receiver, fn);
            QObject::connect(&settings->onlineGiftCardEnabled, &settings::StoreSettingWatch::changed, receiver, fn);
        };
        const std::function<std::shared_ptr<settings::SettingsRepository>()> repository = c.read(providers::settingsRepository);
        // The middle argument picks the setting: false writes the sale switch, true in the next
        // line writes the online switch.
        s->setSaleEnabled = [repository](bool value) { return giftCardSettingWrite(repository, false, value); };
        s->setOnlineEnabled = [repository](bool value) { return giftCardSettingWrite(repository, true, value); };
        const ScreenServices screen = s->admin.screen;
        s->cardReversalHold = [screen](std::int64_t ticketId) { return giftCardPurchaseHold(screen, ticketId); };
        s->clearCardReversalHold = giftCardHoldClear(c);
        const std::shared_ptr<const card_transactions::PendingCardReversalStores> stores = c.read(providers::pendingCardReversalStores);
        s->refundPayouts = stores->refundPayouts;
        s->packagePending = [stores](std::int64_t ticketId) { return stores->packageReversalPendingForTicket(ticketId); };
        // Without a provider this is an empty function, which must be tested before it is called;
        // calling an empty std::function throws.
        s->certificatePending = c.readOr(providers::certificateRefundPendingForTicket, std::function<bool(std::int64_t)>());
        s->onPendingChanged = [stores](std::function<void()> fn) { return stores->revision->onChanged(std::move(fn)); };
        network::RosterStore* roster = c.read(providers::rosterStore);
        s->deviceName = [roster](const QString& deviceId) -> std::optional<QString> {
            const auto name = roster->nameFor(deviceId.toStdString());
            return name ? std::optional<QString>(QString::fromStdString(*name)) : std::nullopt;
        };
        const std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
        s->userAction = [actions = obs::ObsUserAction(logger)](nlohmann::ordered_json data, QString sentence) {
            actions.operation(data, sentence.toStdString());
        };
        // Has to stay after the assignments above, because the refund ports copy fields out of the
        // services: a field set later would be missing in them.
        s->refund = giftCardRefundBase(c, *s);
        return GiftCardScreenNeeds{s};
    };
    screens.add(QStringLiteral("giftCards"), needs, [](GiftCardScreenNeeds n, const boot::ScreenScope& s) {
        return giftCardScreenProperties(new GiftCardsScreenViewModel(*n.services, s.owner), s);
    });
    // Needs only the admin services and its own ports, which are built when the screen is created.
    screens.add(QStringLiteral("loyalty"), needs, [](GiftCardScreenNeeds n, const boot::ScreenScope& s) {
        return giftCardScreenProperties(new LoyaltyScreenViewModel(n.services->admin, loyaltyPorts(s.context, n.services->admin.screen), s.owner), s);
    });
    screens.add(QStringLiteral("giftCardDetail"), needs, [](GiftCardScreenNeeds n, const boot::ScreenScope& s) {
        // A missing or unreadable "id" argument becomes 0, as toLongLong returns 0 on failure; no
        // check follows here.
        const std::int64_t id = s.arguments.value(QStringLiteral("id")).toLongLong();
        return giftCardScreenProperties(new GiftCardDetailViewModel(*n.services, id, s.owner), s);
    });
}

// Hands out the very objects that build created, so other readers of these providers share them
// with the gift card screens. Before build there is nothing to publish.
void GiftCardsModule::publish(boot::AppContext& c) {
    c.override(boot::providers::giftCardAdminRepository, repository_);
    c.override(boot::providers::giftCardAdminQueries, queries_);
    c.override(boot::providers::giftCardPromoRuleRepository, promoRules_);
}

} // namespace glimmerpad::gift_cards
