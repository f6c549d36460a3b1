/*
 * Wires the certificate screens and the certificate sale dialog to the app's shared services. For
 * each screen, a needs function reads providers into a plain struct, and a make function turns
 * that struct into a view-model and hands QML a property map. The detail screen's refund and void
 * flows get structs of callbacks, which reach the view-model through a shared holder. Module-wide
 * callbacks take another path: build() makes them and publish() puts them in the context, so
 * build() has to run first.
 */
#include "features/vouchers/presentation/voucher_screens_module.h"

#include "core/device/device_role.h"
#include "core/models/permission.h"
#include "core/network/client/api_client.h"
#include "core/network/http/api_error.h"
#include "core/network/lan/roster_store.h"
#include "core/observability/capture/obs_user_action.h"
#include "core/observability/obs_logger.h"
#include "features/card_transactions/data/card_reversal_hold_repository.h"
#include "features/card_transactions/data/card_transaction_repository.h"
#include "features/card_transactions/data/pending_card_reversal_store.h"
#include "features/card_transactions/presentation/card_reversal_hold_note.h"
#include "features/card_transactions/presentation/card_transactions_module.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/privilege_elevation.h"
#include "features/staff/presentation/staff_module.h"
#include "features/terminal/presentation/terminal_module.h"
#include "features/terminal/presentation/terminal_services.h"
#include "features/ticket/data/ticket_repository.h"
#include "features/vouchers/presentation/certificate_refund_actions.h"
#include "features/vouchers/presentation/certificate_void_actions.h"
#include "features/ticket/presentation/ticket_module.h"
#include "features/vouchers/presentation/sold_certificate_detail_view_model.h"
#include "features/vouchers/presentation/sold_certificates_screen_view_model.h"
#include "features/vouchers/presentation/vouchers_module.h"
#include "features/vouchers/presentation/voucher_redeem_dialog.h"
#include "features/cart/data/front_desk_repository.h"
#include "features/cart/presentation/cart_module.h"
#include "features/cart/presentation/cart_staff_pick.h"
#include "features/sales/presentation/catalogue_panel_screen.h"
#include "features/staff/data/staff_schedule_cache.h"
#include "shared/boot/screen_needs.h"
#include "shared/l10n/app_localizations.h"
#include "shared/boot/shell_navigation.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"
#include "shared/ui/screen_services.h"

#include <QPointer>
#include <QUrl>
#include <QVariantMap>

namespace glimmerpad::vouchers {

namespace {

struct SoldCertificatesNeeds {
    std::shared_ptr<const ScreenServices> services;
    std::shared_ptr<VoucherRepository> repository;
    // Not owned. The push callback keeps this pointer, so the navigation has to outlive the
    // screen.
    boot::ShellNavigation* navigation = nullptr;
};

// Copies of this struct keep the shared_ptr members alive. The raw pointers are only borrowed and
// have to be kept alive elsewhere.
struct SoldCertificateDetailNeeds {
    std::shared_ptr<const ScreenServices> services;
    std::shared_ptr<VoucherRepository> repository;
    // The same store as stores->cardRefunds, held separately because the refund flow takes it
    // alone.
    std::shared_ptr<card_transactions::PendingCardRefundStore> records;
    std::shared_ptr<const card_transactions::PendingCardReversalStores> stores;
    device::DeviceRoleNotifier* role = nullptr;
    std::shared_ptr<const terminal::TerminalServices> terminal;
    std::shared_ptr<card_transactions::CardTransactionRepository> cards;
    staff::StaffSessionService* session = nullptr;
    staff::PrivilegeElevation elevate;
    KitDialogs* dialogs = nullptr;
    network::RosterStore* roster = nullptr;
    std::function<QCoro::Task<bool>(std::int64_t ticketId, std::function<void(bool)> checking)> hostedVoid;
    std::shared_ptr<obs::ObsLogger> logger;
};

SoldCertificatesNeeds soldCertificatesNeeds(const boot::ScreenScope& s) {
    namespace providers = boot::providers;
    // The braces fill the struct by position, so this order has to match its fields.
    return {s.context.read(providers::screenServices), s.context.read(providers::voucherRepository), s.navigation};
}

QVariantMap makeSoldCertificatesScreen(SoldCertificatesNeeds needs, const boot::ScreenScope& s) {
    SoldCertificatesScreenViewModel::Deps deps;
    // Copies the services into the view-model's deps, so needs.services must not be null.
    deps.services = *needs.services;
    deps.repository = needs.repository;
    boot::ShellNavigation* navigation = needs.navigation;
    deps.push = [navigation](const QString& location) { navigation->push(location); };
    // s.owner becomes the QObject parent and deletes the view-model; nothing else here frees it.
    auto* vm = new SoldCertificatesScreenViewModel(std::move(deps), s.owner);
    QVariantMap props;
    props.insert(QStringLiteral("vm"), QVariant::fromValue(vm));
    props.insert(QStringLiteral("router"), QVariant::fromValue(s.router));
    return props;
}

SoldCertificateDetailNeeds soldCertificateDetailNeeds(const boot::ScreenScope& s) {
    namespace providers = boot::providers;
    const boot::AppContext& c = s.context;
    SoldCertificateDetailNeeds n;
    n.services = c.read(providers::screenServices);
    n.repository = c.read(providers::voucherRepository);
    n.stores = c.read(providers::pendingCardReversalStores);
    // Taken out of stores, so it has to follow the line that reads them.
    n.records = n.stores->cardRefunds;
    n.role = c.read(providers::deviceRole);
    n.terminal = c.read(providers::terminalServices);
    n.cards = c.read(providers::cardTransactionRepository);
    n.session = c.read(providers::staffSessionService);
    n.elevate = c.read(providers::privilegeElevation);
    n.dialogs = c.read(providers::kitDialogs);
    n.roster = c.read(providers::rosterStore);
    n.hostedVoid = c.read(providers::ticketHostedVoid);
    n.logger = c.read(providers::obsLogger);
    return n;
}

// A free coroutine rather than a coroutine lambda: its parameters are copied into the frame, while
// a lambda's captures stay in the closure and could be gone when the coroutine resumes. The port
// callbacks call functions like this one and return their task.
QCoro::Task<models::TicketWithDetails> certificateSaleTicket(std::shared_ptr<const ScreenServices> services,
                                                            std::int64_t ticketId) {
    // Made for each call with the client of that moment. As a local it lives in the frame until
    // the fetch is done.
    ticket::TicketRepository tickets(services->requireClient());
    auto reading = tickets.fetchTicket(ticketId);
    models::TicketWithDetails ticket = co_await std::move(reading);
    co_return ticket;
}

// Collects what can block a reversal of the sale: a hold from the listing and three kinds of
// pending record from the stores. A failed listing throws, so no state is returned with the hold
// left unknown.
QCoro::Task<CardReversalBlockState> certificateSaleBlock(SoldCertificateDetailNeeds n, std::int64_t ticketId) {
    card_transactions::CardReversalHoldRepository holds(n.services->requireClient());
    auto listing = holds.list();
    const std::vector<models::CardReversalHoldDto> all = co_await std::move(listing);
    CardReversalBlockState state;
    state.hasHold = cardReversalHoldForTicket(all, ticketId).has_value();
    // The stores are read after the listing has arrived, so a record added during the wait is
    // counted too.
    state.certificatePending = n.records->pendingForTicket(card_transactions::CardRefundKind::certificate, ticketId);
    state.packagePending = n.stores->packageReversalPendingForTicket(ticketId);
    state.refundPayoutPending = n.stores->refundPayoutPendingForTicket(ticketId);
    co_return state;
}

// No card sale for the ticket gives nullopt, while a failed look-up throws, so the caller can tell
// the two apart.
QCoro::Task<std::optional<CertificateCardSale>> certificateCardSale(
    std::shared_ptr<card_transactions::CardTransactionRepository> cards, std::int64_t ticketId) {
    auto looking = cards->saleForTicket(ticketId, std::nullopt, std::chrono::seconds(10));
    const std::optional<card_transactions::CardTransactionDto> sale = co_await std::move(looking);
    if (!sale)
        co_return std::nullopt;
    CertificateCardSale out;
    // A missing merchantOrderNo becomes an empty string, while transNo and terminalIp are simply
    // left unset.
    out.ref.merchantOrderNo = sale->merchantOrderNo.value_or(QString()).toStdString();
    if (sale->transNo)
        out.ref.transNo = sale->transNo->toStdString();
    if (sale->terminalIp)
        out.ref.terminalIp = sale->terminalIp->toStdString();
    out.ref.settled = sale->settled;
    out.amount = sale->amount;
    co_return out;
}

QCoro::Task<> releaseCertificateHold(std::shared_ptr<const ScreenServices> services, QString key, std::int64_t ticketId) {
    card_transactions::CardReversalHoldRepository holds(services->requireClient());
    auto releasing = holds.release(key.toStdString(), ticketId);
    co_await std::move(releasing);
}

// A refused request is no error here: granted is false and token keeps its default.
QCoro::Task<CertificateRefundElevation> elevateForRefund(staff::PrivilegeElevation elevate) {
    auto asking = elevate(Permission::manageGiftCards, QString());
    const std::optional<staff::PrivilegeGrant> grant = co_await std::move(asking);
    CertificateRefundElevation out;
    out.granted = grant.has_value();
    if (grant)
        out.token = grant->token();
    co_return out;
}

QVariantMap messageProperties(const QString& text, bool canDiscard) {
    QVariantMap p;
    p.insert(QStringLiteral("text"), text);
    p.insert(QStringLiteral("canDiscard"), canDiscard);
    return p;
}

// Builds on messageProperties, so both dialogs get the text and the discard flag under the same
// keys. A missing label reaches QML as an empty string.
QVariantMap recordProperties(const QString& text, bool canDiscard, const std::optional<QString>& recordLabel) {
    QVariantMap p = messageProperties(text, canDiscard);
    p.insert(QStringLiteral("recordLabel"), recordLabel.value_or(QString()));
    return p;
}

QCoro::Task<bool> showRefundMessage(KitDialogs* dialogs, QString text, bool canDiscard) {
    const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/vouchers/presentation/CertificateRefundMessageDialog.qml"));
    const QVariantMap properties = messageProperties(text, canDiscard);
    const QVariant answer = co_await dialogs->showAt(url, properties);
    co_return answer.isValid() && answer.toBool();
}

// The dialog answers with a word instead of a bool because there are three outcomes.
QCoro::Task<CertificateRecordChoice> showRecordChoice(KitDialogs* dialogs, QString text, bool canDiscard,
                                                      std::optional<QString> recordLabel) {
    const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/vouchers/presentation/CertificateRecordDialog.qml"));
    const QVariantMap properties = recordProperties(text, canDiscard, recordLabel);
    const QVariant answer = co_await dialogs->showAt(url, properties);
    const QString choice = answer.toString();
    // Only the two exact words lead to an action. Anything else, including the empty string an
    // invalid answer converts to, ends as cancel.
    if (choice == QLatin1String("record"))
        co_return CertificateRecordChoice::record;
    if (choice == QLatin1String("discard"))
        co_return CertificateRecordChoice::discard;
    co_return CertificateRecordChoice::cancel;
}

using DetailHolder = std::shared_ptr<QPointer<SoldCertificateDetailViewModel>>;

QVariantMap saleVoidProperties(const QVariantMap& content) {
    QVariantMap p;
    p.insert(QStringLiteral("sale"), content);
    return p;
}

QCoro::Task<bool> confirmSaleVoid(KitDialogs* dialogs, QVariantMap content) {
    const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/vouchers/presentation/CertificateSaleVoidDialog.qml"));
    const QVariantMap properties = saleVoidProperties(content);
    const QVariant answer = co_await dialogs->showAt(url, properties);
    co_return answer.isValid() && answer.toBool();
}

// Gives the void flow what it may touch as callbacks. Those that reach the view-model test holder
// first, because the screen can be left while a void is waiting.
CertificateVoidPorts voidPorts(const SoldCertificateDetailNeeds& n, DetailHolder holder) {
    CertificateVoidPorts p;
    const std::shared_ptr<const ScreenServices> services = n.services;
    p.fetchTicket = [services](std::int64_t ticketId) { return certificateSaleTicket(services, ticketId); };
    KitDialogs* dialogs = n.dialogs;
    p.confirm = [dialogs](QVariantMap content) { return confirmSaleVoid(dialogs, std::move(content)); };
    p.hostedVoid = n.hostedVoid;
    p.checking = [holder](bool checking) {
        if (!holder->isNull())
            (*holder)->setCheckingSale(checking);
    };
    // False both before the view-model is put in holder and after it is destroyed.
    p.mounted = [holder] { return !holder->isNull(); };
    p.refresh = [holder] {
        if (!holder->isNull())
            (*holder)->refresh();
    };
    // A guarded pointer: once the toast object is gone, messages are dropped instead of reaching a
    // dead object.
    const QPointer<AppToast> toast = services->toast;
    p.toastError = [toast](QString t) {
        if (toast)
            toast->error(t);
    };
    p.report = [services](obs::ObsEventDraft draft) { services->file(std::move(draft)); };
    return p;
}

// The callbacks capture by value the services they use, copied out of n, so none of them refers to
// the parameter after this function returns.
CertificateRefundPorts refundPorts(const SoldCertificateDetailNeeds& n, DetailHolder holder) {
    CertificateRefundPorts p;
    p.repository = n.repository;
    p.records = n.records;
    const std::shared_ptr<const terminal::TerminalServices> terminal = n.terminal;
    // Asked at each call, so a terminal chosen or removed while the screen is open is noticed. No
    // selector counts as no terminal.
    p.hasTerminal = [terminal] { return terminal->selector && terminal->selector->paymentTerminal() != nullptr; };
    const auto cards = n.cards;
    p.saleForTicket = [cards](std::int64_t ticketId) { return certificateCardSale(cards, ticketId); };
    const QPointer<AppToast> toast = n.services->toast;
    // Adapts the refund's values to the longer terminal call, fixing the host, the purpose text
    // and the refund type here. ticketId and voucherId share a type, so swapping them would still
    // compile.
    p.driveCard = [terminal, toast](Money amount, QString key, std::int64_t ticketId, std::int64_t voucherId,
                                    std::optional<terminal::CardSaleRef> sale) {
        return terminal->reversals->driveCardReversal(
            terminal->host,
            [toast](const QString& text) {
                if (toast)
                    toast->error(text);
            },
            amount, std::move(key), QStringLiteral("certificate_refund"), ticketId, terminal::ReversalType::refund,
            std::move(sale), voucherId, true);
    };
    p.clearKeptMarker = [terminal](const std::string& mon) { terminal->reversals->clearKeptMarker(mon); };
    const std::shared_ptr<const ScreenServices> services = n.services;
    p.releaseHold = [services](QString key, std::int64_t ticketId) {
        return releaseCertificateHold(services, std::move(key), ticketId);
    };
    network::RosterStore* roster = n.roster;
    // Gives a text only when the failure is an API error in which heldBy finds a hold; nullopt
    // leaves the wording to the caller.
    p.holdMessage = [roster](const std::exception_ptr& failure) -> std::optional<QString> {
        try {
            std::rethrow_exception(failure);
        } catch (const network::ApiError& e) {
            if (const auto hold = card_transactions::CardReversalHoldRepository::heldBy(e))
                return cardReversalHoldMessage(*hold, [roster](const QString& id) -> std::optional<QString> {
                    // An id the roster doesn't know gives nullopt, so the message is built without
                    // a name.
                    const auto name = roster->nameFor(id.toStdString());
                    return name ? std::optional<QString>(QString::fromStdString(*name)) : std::nullopt;
                }, false);
        } catch (...) {
        }
        return std::nullopt;
    };
    // Guarded although the struct holds a raw pointer, because the callbacks run later, when the
    // service may be gone.
    const QPointer<staff::StaffSessionService> session = n.session;
    p.canManage = [session] { return session && session->can(Permission::manageGiftCards); };
    const staff::PrivilegeElevation elevate = n.elevate;
    p.elevate = [elevate] { return elevateForRefund(elevate); };
    // Read when asked, so it gives whoever is signed in at that moment, or nullopt when nobody is.
    p.staffId = [session]() -> std::optional<std::int64_t> {
        if (!session || !session->session())
            return std::nullopt;
        return session->session()->staff().id;
    };
    // A raw pointer, unlike toast and session, so the dialog host has to outlive the callbacks
    // that capture it.
    KitDialogs* dialogs = n.dialogs;
    p.confirm = [dialogs](QString title, QString message, QString confirmLabel, QString icon) {
        return dialogs->confirmSettings(std::move(title), std::move(message), std::move(confirmLabel), QString(), true,
                                        std::move(icon));
    };
    p.message = [dialogs](QString text, bool canDiscard) { return showRefundMessage(dialogs, std::move(text), canDiscard); };
    p.askRecord = [dialogs](QString text, bool canDiscard, std::optional<QString> label) {
        return showRecordChoice(dialogs, std::move(text), canDiscard, std::move(label));
    };
    p.toastSuccess = [toast](QString t) {
        if (toast)
            toast->success(t);
    };
    p.toastError = [toast](QString t) {
        if (toast)
            toast->error(t);
    };
    p.toastWarning = [toast](QString t) {
        if (toast)
            toast->warning(t);
    };
    p.mounted = [holder] { return !holder->isNull(); };
    p.refresh = [holder] {
        if (!holder->isNull())
            (*holder)->refresh();
    };
    p.report = [services](obs::ObsEventDraft draft) { services->file(std::move(draft)); };
    const std::shared_ptr<obs::ObsLogger> logger = n.logger;
    // The recorder is built once, in the capture, and lives as long as the callback.
    p.breadcrumb = [actions = obs::ObsUserAction(logger)](nlohmann::ordered_json data, std::string sentence) {
        actions.operation(data, sentence);
    };
    // Makes a new key at each call and stores none, so a caller that later needs the key for
    // releaseHold has to keep it.
    p.newKey = [] { return QString::fromStdString(card_transactions::newCardReversalHoldKey()); };
    return p;
}

// The order is fixed: the ports need holder, the view-model needs the ports, and holder gets the
// view-model last.
QVariantMap makeSoldCertificateDetailScreen(SoldCertificateDetailNeeds n, const boot::ScreenScope& s) {
    SoldCertificateDetailViewModel::Deps deps;
    deps.services = *n.services;
    deps.repository = n.repository;
    // A missing or non-numeric id becomes 0, with no error raised here.
    deps.certificateId = s.arguments.value(QStringLiteral("id")).toLongLong();
    deps.records = n.records;
    const std::shared_ptr<card_transactions::PendingCardReversalRevision> revision = n.stores->revision;
    deps.onPendingChanged = [revision](QObject* context, std::function<void()> changed) {
        auto subscription = std::make_shared<device::Subscription>(revision->onChanged(
            [guard = QPointer<QObject>(context), changed] {
                // A change can arrive when context is already being destroyed; the QPointer is
                // null by then and the call is skipped.
                if (guard)
                    changed();
            }));
        // The empty slot exists to own the subscription. Qt frees the lambda when context goes,
        // and this share of the subscription with it; without the slot the last share would be
        // dropped as this function returns.
        QObject::connect(context, &QObject::destroyed, [subscription] {});
    };
    device::DeviceRoleNotifier* role = n.role;
    deps.primaryUnreachable = [role] { return role->role() == device::DeviceRole::emergencyBuffer; };
    const std::shared_ptr<const ScreenServices> services = n.services;
    deps.fetchTicket = [services](std::int64_t ticketId) { return certificateSaleTicket(services, ticketId); };
    // Captures a copy of the whole struct, which keeps the shared stores alive for as long as the
    // callback is held.
    deps.blockState = [n](std::int64_t ticketId) { return certificateSaleBlock(n, ticketId); };
    // Two layers are needed. The shared_ptr lets copies of the ports see one slot, and the
    // QPointer in that slot clears itself when the view-model is destroyed. Capturing a plain
    // QPointer would copy it while still null.
    auto holder = std::make_shared<QPointer<SoldCertificateDetailViewModel>>();
    const CertificateRefundPorts ports = refundPorts(n, holder);
    deps.refund = [ports](QString code, std::int64_t ticketId, std::int64_t voucherId) {
        return runCertificateRefund(ports, std::move(code), ticketId, voucherId);
    };
    const CertificateVoidPorts voiding = voidPorts(n, holder);
    deps.voidSale = [voiding](std::int64_t ticketId) { return runCertificateSaleVoid(voiding, ticketId); };
    auto* vm = new SoldCertificateDetailViewModel(std::move(deps), s.owner);
    *holder = vm;
    QVariantMap props;
    props.insert(QStringLiteral("vm"), QVariant::fromValue(vm));
    props.insert(QStringLiteral("router"), QVariant::fromValue(s.router));
    return props;
}

} // namespace

void VoucherScreensModule::build(const boot::AppContext& c) {
    namespace providers = boot::providers;
    const std::shared_ptr<const ScreenServices> services = c.read(providers::screenServices);
    device::DeviceRoleNotifier* role = c.read(providers::deviceRole);
    // Set before deps.primaryUnreachable copies it further down; in the other order the dialog
    // would not get this callback.
    primaryUnreachable_ = [role] { return role->role() == device::DeviceRole::emergencyBuffer; };
    AddCertificateDialogViewModel::Deps deps;
    // Takes a function instead of a client, so build() itself doesn't call requireClient. The
    // lambda in definitions shares ownership of desk and keeps it alive after build() returns.
    auto desk = std::make_shared<checkin::FrontDeskRepository>([services] { return services->requireClient(); });
    deps.definitions = [desk] { return desk->sellableCertificateDefinitions(); };
    // Guarded because the picker may open long after build(); data() then gives null if the cache
    // is gone.
    const QPointer<staff::StaffScheduleCache> schedule = c.read(providers::staffSchedule);
    KitDialogs* dialogs = c.read(providers::kitDialogs);
    deps.pickSeller = [dialogs, schedule](std::optional<std::int64_t> current) {
        checkin::CartStaffPickRequest request;
        // A function rather than a finished string, so tr3 chooses the words when the title is
        // asked for, not when the request is made.
        request.title = [] { return tr3("Who sold this Gift Certificate?", "誰賣出這張服務券？", "谁卖出这张服务券？"); };
        request.anyLabel = [] { return tr3("No seller", "不指定", "不指定"); };
        request.currentStaffId = current;
        request.showBusy = false;
        request.tagOffShift = true;
        return checkin::pickCartRowStaff(dialogs, schedule.data(), std::move(request));
    };
    deps.primaryUnreachable = primaryUnreachable_;
    deps.cart = c.read(providers::cart);
    deps.repository = c.read(providers::voucherRepository);
    // deps is captured by copy and passed by value, so each opening of the dialog gets its own
    // set, while desk behind definitions stays the same object.
    addCertificate_ = [dialogs, deps] { return showAddCertificateDialog(dialogs, deps); };
}

// Before build() has run, neither member holds its callback yet, and that state would be what gets
// published.
void VoucherScreensModule::publish(boot::AppContext& c) {
    c.override(boot::providers::addCertificateDialog, addCertificate_);
    c.override(boot::providers::certificatePrimaryUnreachable, primaryUnreachable_);
}

// Ties each screen name to a needs and a make function; the struct the first returns has to be the
// one the second takes. soldCertificateDetail also reads an "id" argument, so whoever opens it has
// to pass one.
void VoucherScreensModule::registerScreens(boot::ScreenNeedsRegistry& screens) {
    screens.add(QStringLiteral("soldCertificates"), soldCertificatesNeeds, makeSoldCertificatesScreen);
    screens.add(QStringLiteral("soldCertificateDetail"), soldCertificateDetailNeeds, makeSoldCertificateDetailScreen);
}

} // namespace glimmerpad::vouchers
