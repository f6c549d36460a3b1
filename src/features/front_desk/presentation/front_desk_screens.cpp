#include "features/front_desk/presentation/front_desk_screens.h"

#include "core/observability/obs_event.h"
#include "core/utils/money_format.h"
#include "features/cart/data/cart_notifier.h"
#include "features/cart/presentation/add_on_select_view_model.h"
#include "features/cart/presentation/cart_panel_view_model.h"
#include "features/check_in/data/appointment_check_in_flow.h"
#include "features/check_in/presentation/walk_in_check_in_view_model.h"
#include "features/customers/data/customer_package_repository.h"
#include "features/customers/data/customer_spend_repository.h"
#include "features/customers/presentation/customer_dialog_ports.h"
#include "features/customers/presentation/customer_dialogs.h"
#include "features/front_desk/data/queue_card_figures.h"
#include "features/front_desk/data/resource_busy_warning.h"
#include "features/front_desk/data/start_service_flow.h"
#include "features/front_desk/presentation/front_desk_view_model.h"
#include "features/front_desk/presentation/start_service_dialog_view_model.h"
#include "features/sales/data/gift_card_sell_intent.h"
#include "features/sales/presentation/catalogue_panel_view_model.h"
#include "features/sales/presentation/gift_card_batch_view_model.h"
#include "features/sales/presentation/gift_card_promo_view_model.h"
#include "features/staff/data/staff_schedule_cache.h"
#include "features/staff/presentation/staff_picker.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"

#include "core/network/client/api_client.h"
#include "features/staff/presentation/staff_picker_dialogs.h"

#include <QUrl>

namespace glimmerpad::checkin {

namespace {

QString frontDeskScreenText(const char* en, const char* hant, const char* hans) {
    return tr3(QString::fromUtf8(en), QString::fromUtf8(hant), QString::fromUtf8(hans));
}

// A dialog of the desk's features by its module path ("features/cart/presentation/CartPanel.qml").
QUrl frontDeskDialogUrl(const char* path) {
    return QUrl(QStringLiteral("qrc:/Glimmerpad/") + QString::fromLatin1(path));
}

void frontDeskReport(const ScreenServices& services, const std::string& reason, const std::string& message,
                   std::exception_ptr error, obs::ObsSeverity severity, const char* screen) {
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = severity;
    draft.message = message;
    draft.context = {{"reason", reason}, {"screen", screen}};
    draft.error = error;
    services.file(std::move(draft));
}

std::shared_ptr<FrontDeskRepository> frontDeskRepositoryOf(const FrontDeskScreenDeps& deps) {
    auto services = deps.services;
    return std::make_shared<FrontDeskRepository>([services] { return services->requireClient(); });
}

QCoro::Task<std::optional<Money>> frontDeskAskAmount(KitDialogs* dialogs, QString title, QString subtitle) {
    if (!dialogs)
        co_return std::nullopt;
    QVariantMap properties{{QStringLiteral("title"), title}, {QStringLiteral("subtitle"), subtitle}};
    const QVariant answer = co_await dialogs->showAt(
        frontDeskDialogUrl("features/front_desk/presentation/FrontDeskAmountDialog.qml"), properties);
    if (!answer.isValid() || answer.isNull())
        co_return std::nullopt;
    co_return Money::fromCents(static_cast<std::int64_t>(answer.toDouble()));
}

// The staff picker over a list of staff: none when closed without a pick or on "Any".
QCoro::Task<std::optional<std::int64_t>> frontDeskPickStaff(KitDialogs* dialogs, std::vector<staff::StaffDto> staffList,
                                                            QString title, std::optional<std::int64_t> current,
                                                            std::set<std::int64_t> exclude) {
    if (!dialogs)
        co_return std::nullopt;
    auto* vm = new StaffPickerViewModel();
    vm->setTitle(title);
    StaffPickerList list;
    for (const auto& s : staffList) {
        StaffPickerEntry e;
        e.staffId = s.id;
        e.name = s.name;
        e.roleName = s.roleName;
        e.initials = s.name.left(1).toUpper();
        if (current && *current == s.id) {
            list.current = e;
            continue;
        }
        if (exclude.count(s.id)) {
            e.reason = StaffPickerReason::busy;
            list.unavailable.push_back(e);
        } else {
            list.available.push_back(e);
        }
    }
    vm->setList(std::move(list));
    const auto picked = co_await StaffPickerDialogs(*dialogs).showStaffPicker(vm);
    vm->deleteLater();
    if (!picked || !*picked)
        co_return std::nullopt;
    co_return **picked;
}

// Opens the start-service dialog for a waiting ticket, with the staff it may offer.
QCoro::Task<> openStartService(FrontDeskScreenDeps deps, std::shared_ptr<FrontDeskRepository> repo,
                               models::TicketWithDetails ticket) {
    auto services = deps.services;
    KitDialogs* dialogs = services->dialogs;
    if (!dialogs)
        co_return;
    StartServiceDialogViewModel::Deps d;
    try {
        d.staff = co_await repo->activeStaff();
        const auto settings = co_await repo->settings();
        const auto working = inServiceTickets(co_await repo->activeTickets());
        staff::OnDutyStaffIds duty;
        if (deps.schedule) {
            duty = co_await deps.schedule->onDutyStaffIds();
            d.dutyKnown = true;
            d.scheduledToday = duty.scheduledToday;
        }
        const std::optional<std::int64_t> session = co_await repo->currentSessionId();
        d.busy = busyStaffIdsToExclude(settings.allowBookingDuringProcessing, services->now(),
                                       deriveStaffStatuses(d.staff, session, working, duty.onLeaveNow));
    } catch (...) {
        // The picker then offers everyone: the start itself is checked by the primary.
    }
    auto port = std::make_shared<ApiFrontDeskTicketPort>([services] { return services->requireClient(); });
    d.ports.tickets = port.get();
    d.ports.canEditOrderItems = deps.canEditOrderItems;
    d.ports.askEditOrderItems = deps.askEditOrderItems;
    d.ports.invalidateQueues = [services] { invalidateDashboardQueues(*services); };
    std::shared_ptr<ResourceAvailabilitySource> resources = deps.resourceAvailability;
    if (!resources)
        resources = std::make_shared<ApiResourceAvailability>([services] { return services->requireClient(); });
    auto shownDialog = std::make_shared<QPointer<QObject>>();
    d.ports.warnIfResourceBusy = [resources, services, shownDialog](std::int64_t serviceId) -> QCoro::Task<> {
        co_await warnIfResourceBusy(
            *resources, serviceId, [shownDialog] { return !shownDialog->isNull(); },
            [services](const ResourceBusyNotice& notice) {
                if (services->toast)
                    services->toast->warning(resourceBusyText(notice));
            });
    };
    d.clock = [services] { return services->now(); };
    const auto staffList = d.staff;
    d.pickStaff = [dialogs, staffList](QString title, std::optional<std::int64_t> current,
                                       std::set<std::int64_t> exclude) {
        return frontDeskPickStaff(dialogs, staffList, std::move(title), current, std::move(exclude));
    };
    d.errorToast = [services](const QString& text) {
        if (services->toast)
            services->toast->error(text);
    };
    d.report = [services](const std::string& reason, std::exception_ptr error) {
        frontDeskReport(*services, reason, "start service failed (" + obs::failureText(error) + ")", error,
                      obs::ObsSeverity::error, "checkin");
    };
    auto* vm = new StartServiceDialogViewModel(std::move(ticket), std::move(d));
    *shownDialog = vm;
    QVariantMap properties{{QStringLiteral("vm"), QVariant::fromValue(vm)}};
    co_await dialogs->showAt(frontDeskDialogUrl("features/front_desk/presentation/StartServiceDialog.qml"), properties);
    vm->deleteLater();
    if (deps.endEditOrderItems)
        deps.endEditOrderItems();
}

QCoro::Task<> runAppointmentCheckIn(FrontDeskScreenDeps deps, std::shared_ptr<FrontDeskRepository> repo,
                                    QueueAppointment appointment, QPointer<QObject> screen) {
    auto services = deps.services;
    KitDialogs* dialogs = services->dialogs;
    AppointmentCheckInPorts p;
    p.repository = repo.get();
    p.stillShown = [screen] { return !screen.isNull(); };
    customers::CustomerDialogPorts* customerDialogs = deps.customerDialogs;
    if (customerDialogs)
        p.passesAlerts = [customerDialogs](const QueueAppointment& a) -> QCoro::Task<bool> {
            co_return co_await runCustomerAlertChain(a.customerId, customerDialogs->alertPorts());
        };
    p.confirm = [dialogs](const QueueAppointment& a) -> QCoro::Task<bool> {
        if (!dialogs)
            co_return false;
        QStringList lines;
        for (const auto& l : a.services)
            lines << (l.staffName.isEmpty() ? l.serviceName : l.serviceName + QStringLiteral(" · ") + l.staffName);
        QVariantMap properties{{QStringLiteral("customerName"), a.customerName},
                               {QStringLiteral("partySize"), static_cast<int>(a.partySize)},
                               {QStringLiteral("timeRange"), formatApptTimeRange(a)},
                               {QStringLiteral("lines"), lines},
                               {QStringLiteral("notes"), a.notes.value_or(QString()).trimmed()}};
        const QVariant answer = co_await dialogs->showAt(
            frontDeskDialogUrl("features/check_in/presentation/AppointmentCheckInDialog.qml"), properties);
        co_return answer.isValid() && answer.toBool();
    };
    p.askPrice = [dialogs](const QueueAppointmentLine& l) {
        return frontDeskAskAmount(dialogs, frontDeskScreenText("Enter Amount", "輸入金額", "输入金额"),
                         l.staffName.isEmpty() ? l.serviceName : l.serviceName + QStringLiteral(" · ") + l.staffName);
    };
    p.invalidateQueues = [services] { invalidateDashboardQueues(*services); };
    p.showFallbacks = [dialogs](std::vector<std::pair<QString, QString>> fallbacks) -> QCoro::Task<> {
        if (!dialogs)
            co_return;
        QStringList lines;
        for (const auto& [name, reason] : fallbacks)
            lines << packageFallbackLine(name, reason);
        QVariantMap properties{{QStringLiteral("lines"), lines}};
        co_await dialogs->showAt(frontDeskDialogUrl("features/check_in/presentation/PackageFallbackDialog.qml"),
                                 properties);
    };
    const AppointmentCheckInResult result = co_await handleAppointmentCheckIn(std::move(appointment), std::move(p));
    if (result.outcome != AppointmentCheckInOutcome::failed || screen.isNull())
        co_return;
    QString text = frontDeskScreenText("Couldn't check in this appointment. Please try again.", "報到失敗，請再試一次。",
                      "报到失败，请再试一次。");
    frontDeskReport(*services, "appt_check_in_failed", "appointment check-in failed (" + obs::failureText(result.error) + ")",
                  result.error, obs::ObsSeverity::error, "dashboard");
    if (services->toast)
        services->toast->error(text);
}

QString frontDeskDollars(Money m) {
    return QStringLiteral("$") + QString::number(m.dollars(), 'f', 2);
}

// The sell-gift-card chip: a promotion or a plain amount, then the batch of cards.
QCoro::Task<> runSellGiftCard(FrontDeskScreenDeps deps, QPointer<QObject> panel) {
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
            qDebug() << "[FrontDesk] promotion rules could not be read";
            frontDeskReport(*services, "promo_rules_fetch_failed", "gift card promotion rules fetch failed",
                            std::current_exception(), obs::ObsSeverity::warning, "dashboard");
        }
    }
    if (panel.isNull())
        co_return;
    GiftCardSellIntent intent = GiftCardSellIntent::plainSale();
    if (!rules.empty()) {
        auto* promo = new GiftCardPromoViewModel(rules);
        QVariantMap properties{{QStringLiteral("vm"), QVariant::fromValue(promo)}};
        co_await dialogs->showAt(frontDeskDialogUrl("features/sales/presentation/GiftCardPromoDialog.qml"), properties);
        const std::optional<GiftCardSellIntent> chosen = promo->chosen();
        promo->deleteLater();
        if (!chosen || panel.isNull())
            co_return;
        intent = *chosen;
    }
    Money amount;
    if (intent.plain) {
        const std::optional<Money> entered = co_await frontDeskAskAmount(
            dialogs, frontDeskScreenText("Gift Card Amount", "禮品卡面額", "礼品卡面额"),
            frontDeskScreenText("Enter the face value to load onto each card", "請輸入每張卡片要存入的金額",
                                "请输入每张卡片要存入的金额"));
        if (!entered || *entered <= Money::zero() || panel.isNull())
            co_return;
        amount = *entered;
    } else {
        amount = intent.amount.value_or(Money::zero());
    }
    auto lookup = std::make_shared<UnavailableGiftCardLookup>();
    GiftCardBatchViewModel::Deps batch;
    batch.amount = amount;
    batch.bonus = intent.bonus;
    batch.promoSummary = intent.promoSummary();
    QPointer<CartNotifier> guard(cart);
    batch.inCart = [guard](const QString& code) { return guard && guard->hasGiftCard(code); };
    batch.lookup = lookup.get();
    const auto breadcrumb = deps.breadcrumb;
    batch.add = [guard, intent, amount, breadcrumb](std::vector<QString> codes) -> QCoro::Task<bool> {
        if (!guard)
            co_return false;
        const int count = static_cast<int>(codes.size());
        const bool added = co_await guard->addGiftCards(intent.bonus, std::move(codes), intent.promoRuleId, amount);
        if (added && breadcrumb && guard) {
            const auto& customer = guard->state()->selectedCustomer;
            try {
                breadcrumb("cart_item_added", "dashboard", giftCardsAddedSentence(count, amount),
                           customer ? std::optional<std::int64_t>(customer->id) : std::nullopt,
                           amount.cents() * count);
            } catch (...) {
            }
        }
        co_return added;
    };
    auto* vm = new GiftCardBatchViewModel(std::move(batch));
    QVariantMap properties{{QStringLiteral("vm"), QVariant::fromValue(vm)}};
    co_await dialogs->showAt(frontDeskDialogUrl("features/sales/presentation/GiftCardBatchDialog.qml"), properties);
    vm->deleteLater();
}

} // namespace

QString giftCardsAddedSentence(int count, Money faceValue) {
    if (count == 1)
        return QStringLiteral("Added a ") + frontDeskDollars(faceValue) + QStringLiteral(" gift card sale to the cart");
    return QStringLiteral("Added ") + QString::number(count) + QStringLiteral(" gift card sales of ") +
           frontDeskDollars(faceValue) + QStringLiteral(" each to the cart");
}

void invalidateDashboardQueues(const ScreenServices& services) {
    using data::DataDomain;
    services.announcer().announce({DataDomain::tickets, DataDomain::appointments, DataDomain::staff, DataDomain::sessions});
}

QString resourceBusyText(const ResourceBusyNotice& notice) {
    if (notice.onlyBooked)
        return tr3(QStringLiteral("Heads up: ") + notice.names + QStringLiteral(" is booked for an appointment soon"),
                   QString::fromUtf8("提醒：") + notice.names + QString::fromUtf8(" 即將有預約使用"),
                   QString::fromUtf8("提醒：") + notice.names + QString::fromUtf8(" 即将有预约使用"));
    return tr3(QStringLiteral("Heads up: ") + notice.names + QStringLiteral(" is already in use"),
               QString::fromUtf8("提醒：") + notice.names + QString::fromUtf8(" 目前正在使用中"),
               QString::fromUtf8("提醒：") + notice.names + QString::fromUtf8(" 目前正在使用中"));
}

QString packageFallbackLine(const QString& serviceName, const QString& reason) {
    if (reason == QLatin1String("expired"))
        return serviceName + frontDeskScreenText(": the package card has expired", "：套餐卡已過期", "：套餐卡已过期");
    if (reason == QLatin1String("depleted"))
        return serviceName + frontDeskScreenText(": the package card is used up", "：套餐卡次數已用完", "：套餐卡次数已用完");
    if (reason == QLatin1String("not_covered"))
        return serviceName + frontDeskScreenText(": this card doesn't cover this service", "：此套餐卡不適用於這項服務", "：此套餐卡不适用于这项服务");
    if (reason == QLatin1String("invalid_type"))
        return serviceName + frontDeskScreenText(": this card can't redeem services", "：此套餐卡無法折抵服務", "：此套餐卡无法折抵服务");
    if (reason == QLatin1String("wrong_customer"))
        return serviceName + frontDeskScreenText(": this package card belongs to another customer", "：此套餐卡屬於其他客人", "：此套餐卡属于其他客人");
    return serviceName + frontDeskScreenText(": the package card is no longer valid", "：套餐卡已失效", "：套餐卡已失效");
}

FrontDeskViewModel* makeFrontDeskViewModel(const FrontDeskScreenDeps& deps, QObject* owner) {
    auto repo = frontDeskRepositoryOf(deps);
    FrontDeskViewModel::Deps d;
    d.repository = repo;
    d.cart = deps.cart;
    d.pendingQueueTab = deps.pendingQueueTab;
    d.schedule = deps.schedule;
    d.go = deps.go;
    d.resetCartForNewSale = deps.resetCartForNewSale;
    d.openStartService = [deps, repo](const models::TicketWithDetails& t) { openStartService(deps, repo, t); };
    auto* vm = new FrontDeskViewModel(deps.services, std::move(d), owner);
    QPointer<QObject> screen = vm;
    vm->setCheckIn([deps, repo, screen](const QueueAppointment& a) { runAppointmentCheckIn(deps, repo, a, screen); });
    return vm;
}

CataloguePanelViewModel* makeCataloguePanelViewModel(const FrontDeskScreenDeps& deps, QObject* owner) {
    CataloguePanelViewModel::Deps d;
    d.repository = frontDeskRepositoryOf(deps);
    d.cart = deps.cart;
    KitDialogs* dialogs = deps.services->dialogs;
    d.askPrice = [dialogs](QString subtitle) {
        return frontDeskAskAmount(dialogs, frontDeskScreenText("Enter Amount", "輸入金額", "输入金额"), std::move(subtitle));
    };
    d.confirmOversell = [dialogs](int inSale, QString name, int stock, bool tracked) -> QCoro::Task<bool> {
        if (!dialogs)
            co_return false;
        co_return co_await dialogs->confirmOversell(inSale, std::move(name), stock, tracked);
    };
    auto services = deps.services;
    d.addOnCatalogue = std::make_shared<ApiAddOnCatalogue>(ClientSource([services] { return services->requireClient(); }));
    d.chooseAddOns = [dialogs, services](QString serviceName,
                                         std::vector<AddOnService> offered) -> QCoro::Task<std::vector<CartService>> {
        if (!dialogs)
            co_return std::vector<CartService>{};
        AddOnSelectViewModel::Options options;
        options.appLanguage =
            services->localizations ? services->localizations->localeName().section(u'_', 0, 0) : QStringLiteral("en");
        auto* picker = new AddOnSelectViewModel(std::move(serviceName), std::move(offered), options);
        QVariantMap properties{{QStringLiteral("vm"), QVariant::fromValue(picker)}};
        co_await dialogs->showAt(frontDeskDialogUrl("features/cart/presentation/AddOnSelectDialog.qml"), properties);
        std::vector<CartService> chosen = picker->chosen();
        picker->deleteLater();
        co_return chosen;
    };
    QPointer<CartPanelViewModel> cartPanel = deps.cartPanel;
    CartNotifier* cart = deps.cart;
    d.pickCartCustomer = [dialogs, cartPanel, cart]() -> QCoro::Task<bool> {
        if (!dialogs || !cartPanel || !cartPanel->customerSearch())
            co_return false;
        QVariantMap properties{{QStringLiteral("search"), QVariant::fromValue(cartPanel->customerSearch())}};
        co_await dialogs->showAt(frontDeskDialogUrl("features/cart/presentation/CartCustomerPickerDialog.qml"),
                                 properties);
        co_return cart && cart->state()->selectedCustomer.has_value();
    };
    if (deps.breadcrumb) {
        const auto breadcrumb = deps.breadcrumb;
        d.itemAdded = [breadcrumb](QString sentence, std::optional<std::int64_t> customerId,
                                   std::optional<std::int64_t> amountCents) {
            breadcrumb("cart_item_added", "dashboard", sentence, customerId, amountCents);
        };
    }
    auto repo = d.repository;
    d.pickStaff = [dialogs, repo](QString title, std::int64_t categoryId)
        -> QCoro::Task<std::optional<std::optional<staff::StaffDto>>> {
        std::vector<staff::StaffDto> offered;
        for (const auto& s : co_await repo->activeStaff())
            if (s.providesServices && (s.serviceCategoryIds.empty() ||
                                       std::find(s.serviceCategoryIds.begin(), s.serviceCategoryIds.end(), categoryId) !=
                                           s.serviceCategoryIds.end()))
                offered.push_back(s);
        if (!dialogs)
            co_return std::nullopt;
        auto* vm = new StaffPickerViewModel();
        vm->setTitle(title);
        vm->setAnyLabel(frontDeskScreenText("Any", "任意", "任意"));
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
        for (const auto& s : offered)
            if (s.id == **picked)
                co_return std::optional<staff::StaffDto>(s);
        co_return std::nullopt;
    };
    d.language = [services] {
        return services->localizations ? services->localizations->localeName().section(u'_', 0, 0) : QStringLiteral("en");
    };
    auto holder = std::make_shared<QPointer<QObject>>();
    d.sellGiftCard = deps.sellGiftCard;
    if (!d.sellGiftCard)
        d.sellGiftCard = [deps, holder] { runSellGiftCard(deps, *holder); };
    auto* panel = new CataloguePanelViewModel(deps.services, std::move(d), owner);
    *holder = panel;
    return panel;
}

WalkInCheckInViewModel* makeWalkInCheckInViewModel(const FrontDeskScreenDeps& deps,
                                                   std::optional<std::int64_t> initialCustomer, QObject* owner) {
    auto services = deps.services;
    WalkInCheckInViewModel::Deps d;
    d.repository = frontDeskRepositoryOf(deps);
    d.checkIn = std::make_shared<CheckInRepository>(ClientSource([services] { return services->requireClient(); }));
    d.newKey = [] { return network::newIdempotencyKey(); };
    d.customerDialogs = deps.customerDialogs;
    d.pendingQueueTab = deps.pendingQueueTab;
    d.go = deps.go;
    d.initialCustomer = initialCustomer;
    d.packages = deps.customerPackages;
    if (!d.packages)
        d.packages = [services](std::int64_t customerId) -> QCoro::Task<std::vector<models::CustomerPackageDto>> {
            customers::CustomerPackageRepository repository(services->requireClient());
            std::vector<models::CustomerPackageDto> out;
            for (const auto& p : co_await repository.forCustomer(customerId))
                out.push_back(p.forSale());
            co_return out;
        };
    if (const auto userAction = deps.userAction)
        d.userAction = [userAction](const std::string& action, std::optional<std::int64_t> value) {
            userAction(action, "checkin", value);
        };
    if (const auto operation = deps.operation)
        d.step = [operation](const WalkInStep& step) {
            operation(FrontDeskOperation{step.action, "checkin", step.sentence, step.ticketId, step.customerId,
                                         step.customerPackageId, std::nullopt, step.qty});
        };
    d.spendSummary = [services](std::int64_t customerId) -> QCoro::Task<models::CustomerSpendSummaryDto> {
        customers::CustomerSpendRepository repository(services->requireClient());
        co_return co_await repository.spendSummary(customerId);
    };
    auto repo = d.repository;
    KitDialogs* dialogs = services->dialogs;
    d.pickStaff = [dialogs, repo](QString title,
                                  std::optional<std::int64_t> current) -> QCoro::Task<std::optional<std::int64_t>> {
        const auto staffList = co_await repo->activeStaff();
        co_return co_await frontDeskPickStaff(dialogs, staffList, std::move(title), current, {});
    };
    return new WalkInCheckInViewModel(deps.services, std::move(d), owner);
}

} // namespace glimmerpad::checkin
