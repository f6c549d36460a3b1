/*
 * Wires the catalogue panel to the cart, the repositories and the dialogs: one function reads the
 * ports from the app container, another turns them into the callbacks the view-model is built
 * with. The add-on, staff and gift card flows make a view-model for their dialog, wait for it to
 * close, then release it with deleteLater. The gift card sale is the longest path: promotion
 * rules, then a promotion or a typed amount, then the batch of codes that go into the cart. The
 * panel can be deleted during these waits, so that flow holds it by QPointer and checks it again
 * between steps.
 */
#include "features/sales/presentation/catalogue_panel_screen.h"

#include "core/observability/obs_event.h"
#include "core/observability/capture/obs_user_action.h"
#include "core/observability/obs_logger.h"
#include "features/cart/presentation/cart_module.h"
#include "features/cart/data/cart_add_ons.h"
#include "features/cart/data/cart_notifier.h"
#include "features/cart/presentation/desk_dialogs.h"
#include "features/cart/data/front_desk_repository.h"
#include "features/cart/presentation/add_on_select_view_model.h"
#include "features/checkout/data/gift_card_repository.h"
#include "features/gift_cards/data/gift_card_promo_rule_repository.h"
#include "features/gift_cards/presentation/gift_cards_module.h"
#include "features/cart/presentation/cart_panel_view_model.h"
#include "features/sales/presentation/catalogue_panel_view_model.h"
#include "features/sales/presentation/gift_card_batch_view_model.h"
#include "features/sales/presentation/gift_card_promo_view_model.h"
#include "features/staff/presentation/staff_picker.h"
#include "features/staff/presentation/staff_picker_dialogs.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"

#include <QDebug>
#include <QUrl>

namespace glimmerpad::checkin {

namespace {

// Used for the English breadcrumb sentences, so it ignores the app's language: QString::number
// formats in the C locale, and 1234.5 becomes "$1234.50" with no grouping.
QString salesDollars(Money m) {
    return QStringLiteral("$") + QString::number(m.dollars(), 'f', 2);
}

// The sell-gift-card chip: a promotion or a plain amount, then the batch of cards.
QCoro::Task<> runSellGiftCard(CataloguePanelPorts deps, QPointer<QObject> panel) {
    auto services = deps.services;
    KitDialogs* dialogs = services->dialogs;
    CartNotifier* cart = deps.cart;
    if (!dialogs || !cart)
        co_return;
    std::vector<GiftCardPromoRule> rules;
    if (deps.promoRules) {
        try {
            rules = co_await deps.promoRules();
        } catch (...) {
            qDebug() << "[CataloguePanel] promotion rules could not be read";
            // A failed read is reported as a warning and leaves the list empty, so the sale goes
            // on as a plain one instead of stopping.
            reportDeskFailure(*services, "promo_rules_fetch_failed", "gift card promotion rules fetch failed",
                            std::current_exception(), obs::ObsSeverity::warning, "dashboard");
        }
    }
    // The panel may have been deleted while the rules were loading; no dialog is opened for it
    // then.
    if (panel.isNull())
        co_return;
    GiftCardSellIntent intent = GiftCardSellIntent::plainSale();
    if (!rules.empty()) {
        auto* promo = new GiftCardPromoViewModel(rules);
        QVariantMap properties{{QStringLiteral("vm"), QVariant::fromValue(promo)}};
        co_await dialogs->showAt(deskDialogUrl("features/sales/presentation/GiftCardPromoDialog.qml"), properties);
        // Copied out before the view-model is released. No choice ends the sale; a plain choice is
        // a value of its own and goes on to the amount prompt.
        const std::optional<GiftCardSellIntent> chosen = promo->chosen();
        promo->deleteLater();
        if (!chosen || panel.isNull())
            co_return;
        intent = *chosen;
    }
    Money amount;
    if (intent.plain) {
        const std::optional<Money> entered =
            co_await askDeskAmount(dialogs, tr3("Gift Card Amount", "禮品卡面額", "礼品卡面额"),
                                    tr3("Enter the face value to load onto each card", "請輸入每張卡片要存入的金額",
                                        "请输入每张卡片要存入的金额"));
        // A cancelled prompt and an amount of zero or less both end the sale, so a plain batch
        // starts with a positive face value.
        if (!entered || *entered <= Money::zero() || panel.isNull())
            co_return;
        amount = *entered;
    } else {
        // The promotion fixes the face value at its threshold: a rule of $100 with a $20 bonus
        // gives an amount of $100 here, and the $20 travels separately as the bonus.
        amount = intent.amount.value_or(Money::zero());
    }
    std::shared_ptr<GiftCardLookup> lookup = deps.giftCards;
    if (!lookup)
        lookup = std::make_shared<UnavailableGiftCardLookup>();
    GiftCardBatchViewModel::Deps batch;
    batch.amount = amount;
    batch.bonus = intent.bonus;
    batch.promoSummary = intent.promoSummary();
    QPointer<CartNotifier> guard(cart);
    // A cart that has been deleted counts as not holding the code; adding then fails in the
    // callback below.
    batch.inCart = [guard](const QString& code) { return guard && guard->hasGiftCard(code); };
    // The batch gets a raw pointer, so the local shared pointer has to stay in this coroutine
    // until the dialog has closed.
    batch.lookup = lookup.get();
    const auto breadcrumb = deps.breadcrumb;
    batch.add = [guard, intent, amount, breadcrumb](std::vector<QString> codes) {
        // A coroutine lambda reads its captures through the lambda object, which may be gone when
        // it resumes. The inner lambda therefore captures nothing and takes the values as
        // parameters, which are copied into the coroutine frame. The other callbacks here follow
        // the same pattern.
        return [](std::decay_t<decltype(guard)> guard, std::decay_t<decltype(intent)> intent,
                  std::decay_t<decltype(amount)> amount, std::decay_t<decltype(breadcrumb)> breadcrumb,
                  std::vector<QString> codes) -> QCoro::Task<bool> {
            if (!guard)
                co_return false;
            // Counted before the codes are moved into the cart call, which may leave the vector
            // empty.
            const int count = static_cast<int>(codes.size());
            const bool added = co_await guard->addGiftCards(intent.bonus, std::move(codes), intent.promoRuleId, amount);
            // The cart is checked a second time because it may have been deleted while the cards
            // were being added.
            if (added && breadcrumb && guard) {
                const auto& customer = guard->state()->selectedCustomer;
                // The cards are in the cart by now, so a breadcrumb that throws must not turn the
                // result into a failure.
                try {
                    // The amount is face value only, without bonuses: three $50 cards with a $10
                    // bonus are recorded as 15000 cents.
                    breadcrumb("cart_item_added", "dashboard", giftCardsAddedSentence(count, amount),
                               customer ? std::optional<std::int64_t>(customer->id) : std::nullopt,
                               amount.cents() * count);
                } catch (...) {
                }
            }
            co_return added;
        }(guard, intent, amount, breadcrumb, std::move(codes));
    };
    auto* vm = new GiftCardBatchViewModel(std::move(batch));
    QVariantMap properties{{QStringLiteral("vm"), QVariant::fromValue(vm)}};
    co_await dialogs->showAt(deskDialogUrl("features/sales/presentation/GiftCardBatchDialog.qml"), properties);
    vm->deleteLater();
}

} // namespace

QString giftCardsAddedSentence(int count, Money faceValue) {
    // One $50 card reads "Added a $50.00 gift card sale to the cart"; three read "Added 3 gift
    // card sales of $50.00 each to the cart".
    if (count == 1)
        return QStringLiteral("Added a ") + salesDollars(faceValue) + QStringLiteral(" gift card sale to the cart");
    return QStringLiteral("Added ") + QString::number(count) + QStringLiteral(" gift card sales of ") +
           salesDollars(faceValue) + QStringLiteral(" each to the cart");
}

CataloguePanelViewModel* makeCataloguePanelViewModel(const CataloguePanelPorts& deps, QObject* owner) {
    CataloguePanelViewModel::Deps d;
    auto repoServices = deps.services;
    // The repository gets a callback rather than a client, so building the panel does not itself
    // require one.
    d.repository = std::make_shared<FrontDeskRepository>([repoServices] { return repoServices->requireClient(); });
    d.cart = deps.cart;
    KitDialogs* dialogs = deps.services->dialogs;
    d.askPrice = [dialogs](QString subtitle) {
        return askDeskAmount(dialogs, tr3("Enter Amount", "輸入金額", "输入金额"), std::move(subtitle));
    };
    d.confirmOversell = [dialogs](int inSale, QString name, int stock, bool tracked) {
        return [](std::decay_t<decltype(dialogs)> dialogs, int inSale, QString name, int stock,
                  bool tracked) -> QCoro::Task<bool> {
            // With no dialogs to ask through, the oversell counts as refused.
            if (!dialogs)
                co_return false;
            co_return co_await dialogs->confirmOversell(inSale, std::move(name), stock, tracked);
        }(dialogs, std::move(inSale), std::move(name), std::move(stock), std::move(tracked));
    };
    auto services = deps.services;
    d.addOns = deps.addOns;
    d.chooseAddOns = [dialogs, services](QString serviceName, std::vector<AddOnService> offered) {
        return [](std::decay_t<decltype(dialogs)> dialogs, std::decay_t<decltype(services)> services,
                  QString serviceName, std::vector<AddOnService> offered) -> QCoro::Task<std::vector<CartService>> {
            if (!dialogs)
                co_return std::vector<CartService>{};
            AddOnSelectViewModel::Options options;
            // Keeps the part of the locale name before the underscore, so "zh_TW" gives "zh";
            // without localizations the picker uses English.
            options.appLanguage = services->localizations ? services->localizations->localeName().section(u'_', 0, 0)
                                                          : QStringLiteral("en");
            auto* picker = new AddOnSelectViewModel(std::move(serviceName), std::move(offered), options);
            QVariantMap properties{{QStringLiteral("vm"), QVariant::fromValue(picker)}};
            co_await dialogs->showAt(deskDialogUrl("features/cart/presentation/AddOnSelectDialog.qml"), properties);
            std::vector<CartService> chosen = picker->chosen();
            picker->deleteLater();
            co_return chosen;
        }(dialogs, services, std::move(serviceName), std::move(offered));
    };
    QPointer<CartPanelViewModel> cartPanel = deps.cartPanel;
    CartNotifier* cart = deps.cart;
    d.pickCartCustomer = [dialogs, cartPanel, cart]() {
        return [](std::decay_t<decltype(dialogs)> dialogs, std::decay_t<decltype(cartPanel)> cartPanel,
                  std::decay_t<decltype(cart)> cart) -> QCoro::Task<bool> {
            if (!dialogs || !cartPanel || !cartPanel->customerSearch())
                co_return false;
            QVariantMap properties{{QStringLiteral("search"), QVariant::fromValue(cartPanel->customerSearch())}};
            co_await dialogs->showAt(deskDialogUrl("features/cart/presentation/CartCustomerPickerDialog.qml"),
                                     properties);
            // The answer comes from the cart, not from the dialog: true means a customer is
            // selected once the picker has closed, however that came about.
            co_return cart && cart->state()->selectedCustomer.has_value();
        }(dialogs, cartPanel, cart);
    };
    // Without a breadcrumb port the callback stays unset rather than wrapping an empty function,
    // which would throw when called.
    if (deps.breadcrumb) {
        const auto breadcrumb = deps.breadcrumb;
        d.itemAdded = [breadcrumb](QString sentence, std::optional<std::int64_t> customerId,
                                   std::optional<std::int64_t> amountCents) {
            breadcrumb("cart_item_added", "dashboard", sentence, customerId, amountCents);
        };
    }
    auto repo = d.repository;
    // The nested optional has three outcomes: an empty outer value means nobody was picked and the
    // step is abandoned, an empty inner value means "Any", and a full one carries the chosen staff
    // member.
    d.pickStaff = [dialogs, repo](QString title, std::int64_t categoryId) {
        return [](std::decay_t<decltype(dialogs)> dialogs, std::decay_t<decltype(repo)> repo, QString title,
                  std::int64_t categoryId) -> QCoro::Task<std::optional<std::optional<staff::StaffDto>>> {
            std::vector<staff::StaffDto> offered;
            // An empty category list means the person serves every category. For category 7,
            // someone with no list or with {3, 7} is offered, while someone with only {3} is left
            // out.
            for (const auto& s : co_await repo->activeStaff())
                if (s.providesServices &&
                    (s.serviceCategoryIds.empty() || std::find(s.serviceCategoryIds.begin(), s.serviceCategoryIds.end(),
                                                               categoryId) != s.serviceCategoryIds.end()))
                    offered.push_back(s);
            if (!dialogs)
                co_return std::nullopt;
            auto* vm = new StaffPickerViewModel();
            vm->setTitle(title);
            vm->setAnyLabel(tr3("Any", "任意", "任意"));
            StaffPickerList list;
            for (const auto& s : offered) {
                StaffPickerEntry e;
                e.staffId = s.id;
                e.name = s.name;
                e.roleName = s.roleName;
                e.initials = s.name.left(1).toUpper();
                list.available.push_back(e);
            }
            vm->setList(std::move(list));
            const auto picked = co_await StaffPickerDialogs(*dialogs).showStaffPicker(vm);
            vm->deleteLater();
            if (!picked)
                co_return std::nullopt;
            if (!*picked)
                co_return std::optional<staff::StaffDto>();
            // The picker returns an id, which is matched against the list it was offered from; an
            // id not found there ends like a cancelled pick.
            for (const auto& s : offered)
                if (s.id == **picked)
                    co_return std::optional<staff::StaffDto>(s);
            co_return std::nullopt;
        }(dialogs, repo, std::move(title), std::move(categoryId));
    };
    // Reads the locale at each call instead of storing it once, so a later change of locale name
    // is picked up.
    d.language = [services] {
        return services->localizations ? services->localizations->localeName().section(u'_', 0, 0) : QStringLiteral("en");
    };
    // The sell callback needs the panel, yet the panel is built from the struct that holds the
    // callback. This shared box breaks the circle: it is filled right after construction, and its
    // QPointer does not keep the panel alive.
    auto holder = std::make_shared<QPointer<QObject>>();
    // QCoro tasks start at once and run on after the returned task is dropped, so nothing waits
    // for the sale. The ports are passed by value and live in its frame.
    d.sellGiftCard = [deps, holder] { runSellGiftCard(deps, *holder); };
    d.addCertificate = deps.addCertificate;
    d.primaryUnreachable = deps.primaryUnreachable;
    auto* panel = new CataloguePanelViewModel(deps.services, std::move(d), owner);
    *holder = panel;
    return panel;
}

CataloguePanelPorts cataloguePanelPorts(const boot::AppContext& c) {
    namespace providers = boot::providers;
    CataloguePanelPorts p;
    p.services = c.read(providers::screenServices);
    p.cart = c.read(providers::cart);
    p.cartPanel = c.read(providers::cartPanel);
    p.addOns = c.read(providers::cartAddOns);
    const auto services = p.services;
    auto cards = std::make_shared<checkout::GiftCardRepository>([services] { return services->requireClient(); });
    p.giftCards = std::make_shared<PrimaryGiftCardLookup>(cards);
    // The rules active now, through the gift card feature's one client of the promotion rules.
    const std::shared_ptr<gift_cards::GiftCardPromoRuleRepository> promo = c.read(providers::giftCardPromoRuleRepository);
    // An error from the repository passes through this coroutine to the gift card sale, which
    // catches it and continues without promotions.
    p.promoRules = [promo] {
        return [](std::shared_ptr<gift_cards::GiftCardPromoRuleRepository> promo) -> QCoro::Task<std::vector<GiftCardPromoRule>> {
            std::vector<GiftCardPromoRule> rules;
            for (const auto& rule : co_await promo->listActive())
                rules.push_back({rule.id, rule.name, rule.threshold, rule.bonus});
            co_return rules;
        }(promo);
    };
    p.addCertificate = c.read(providers::addCertificateDialog);
    p.primaryUnreachable = c.read(providers::certificatePrimaryUnreachable);
    const std::shared_ptr<obs::ObsLogger> logger = c.read(providers::obsLogger);
    // The action helper is built once and kept inside the callback, which packs the optional
    // customer and amount into the references logged with the sentence.
    p.breadcrumb = [actions = obs::ObsUserAction(logger)](const std::string& action, const std::string& screen,
                                                          const QString& sentence, std::optional<std::int64_t> customerId,
                                                          std::optional<std::int64_t> amountCents) {
        obs::OperationRefs refs;
        refs.customerId = customerId;
        refs.amountCents = amountCents;
        actions.operation(action, screen, sentence.toStdString(), refs);
    };
    return p;
}

} // namespace glimmerpad::checkin
