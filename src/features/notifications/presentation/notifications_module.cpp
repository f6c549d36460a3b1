/*
 * Wires the notification feature together: repository, refresh signals, centre, history and
 * view-model. A poll runs from the centre through pollUnread to the repository, and on the way
 * back asks for the data domains whose keys changed to be re-read. Bell changes and deposit
 * revisions nudge the centre between polls. build has to run before publish, which hands out the
 * pointers build stored, and stop ends the outside listener before it disposes of the centre and
 * the history.
 */
#include "features/notifications/presentation/notifications_module.h"

#include "core/data/notice_domains.h"
#include "core/device/notification_sound_service.h"
#include "core/observability/obs_event.h"
#include "core/observability/obs_logger.h"
#include "core/settings/deposit_rules.h"
#include "features/appointment/presentation/appointment_module.h"
#include "features/notifications/data/notification_center.h"
#include "features/notifications/data/notification_history.h"
#include "features/notifications/data/notification_repository.h"
#include "features/notifications/presentation/notifications_view_model.h"
#include "shared/boot/root_objects.h"
#include "shared/boot/shell_navigation.h"
#include "shared/ui/screen_services.h"

#include <QMetaObject>
#include <QPointer>

namespace glimmerpad::notifications {

namespace {

// The arguments are taken by value so that the coroutine frame owns them while the fetch is
// suspended, even if the lambda that started it is gone. `bus` is a QPointer because the bus may
// be destroyed in that time.
QCoro::Task<std::vector<NotificationDto>> pollUnread(std::shared_ptr<NotificationRepository> repository,
                                                     std::shared_ptr<InboxKeyTracker> inbox,
                                                     std::shared_ptr<InboxKeyTracker> deposits,
                                                     QPointer<data::DomainBus> bus) {
    // If the fetch throws, neither tracker is asked, so a failed poll does not use up a key change
    // and the next successful one can still report it.
    UnreadNotifications unread = co_await repository->fetchUnreadPoll();
    if (inbox->changed(unread.inboxKey))
        data::refreshNoticedDomains(bus, models::DataDomainSet{models::DataDomain::bookingRequests});
    // A changed deposit key refreshes appointments as well as online deposits, while the inbox key
    // concerns booking requests alone.
    if (deposits->changed(unread.depositKey))
        data::refreshNoticedDomains(bus, models::DataDomainSet{models::DataDomain::onlineDeposits,
                                                               models::DataDomain::appointments});
    // The explicit move is needed because a member of a local is not moved on return by itself;
    // without it the list would be copied.
    co_return std::move(unread.items);
}

// The debug line is written even without a logger. With one, the failure is also filed as a
// warning that carries the original exception.
void reportChimeFailure(const std::shared_ptr<obs::ObsLogger>& logger, std::exception_ptr failure) {
    const std::string text = obs::failureText(failure);
    qDebug().noquote() << QString::fromStdString("NotificationSoundService.ding failed: " + text);
    if (!logger)
        return;
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = "NotificationSoundService.ding failed: " + text;
    draft.context = {{"kind", "playback"}};
    draft.error = failure;
    logger->reportError(std::move(draft));
}

// The chime when the device's sound is on; a playback failure is filed, never passed on.
QCoro::Task<> ringChime(device::NotificationSoundService* sound, NotificationChime chime,
                        std::shared_ptr<obs::ObsLogger> logger) {
    // A null `sound` means there is no setting to consult, so the chime still plays; an empty
    // `chime` means silence. `sound` is a raw pointer and is not used after the await below.
    if (!chime || (sound && !sound->enabled()))
        co_return;
    try {
        // `chime` is this frame's own copy, so whatever the function captured stays alive until
        // playback ends.
        co_await chime();
    } catch (...) {
        reportChimeFailure(logger, std::current_exception());
    }
}

} // namespace

// Covers a module destroyed without stop. After stop the id is 0 and nothing is removed twice.
NotificationsModule::~NotificationsModule() {
    if (depositListener_)
        network::DepositStatusRevision::removeListener(depositListener_);
}

void NotificationsModule::build(const boot::AppContext& c) {
    const std::shared_ptr<const ScreenServices> services = c.read(boot::providers::screenServices);
    const auto logger = c.readOr(boot::providers::obsLogger, std::shared_ptr<obs::ObsLogger>());
    const QPointer<data::DomainBus> bus = c.read(boot::providers::domainBus);
    // The client is passed as a function, so the repository obtains it through requireClient at
    // the time it calls that function.
    repository_ = objects_.keep(
        std::make_shared<NotificationRepository>([services] { return services->requireClient(); }));
    bells_ = objects_.keep(std::make_unique<NotificationRefreshSignal>());
    // Every committed change of this primary's bells has the centre read at once.
    c.read(boot::providers::onBellsChanged)(bells_, [bells = bells_] { bells->nudge(); });
    deposits_ = objects_.keep(std::make_unique<NotificationRefreshSignal>());
    // The deposit intake raises the revision on the store thread; the centre reads on this one.
    const QPointer<NotificationRefreshSignal> deposits = deposits_;
    // Keep the returned id: stop and the destructor need it to unregister, and both read 0 as "no
    // listener". The lambda captures the QPointer and not `this`, so it never reaches into the
    // module.
    depositListener_ = network::DepositStatusRevision::addListener([deposits] {
        if (deposits)
            QMetaObject::invokeMethod(deposits, [deposits] { if (deposits) deposits->nudge(); }, Qt::QueuedConnection);
    });

    device::NotificationSoundService* sound =
        c.readOr(boot::providers::notificationSoundService, static_cast<device::NotificationSoundService*>(nullptr));
    const NotificationChime chime = c.readOr(boot::providers::notificationChime, NotificationChime());

    NotificationCenter::Operations ops;
    const auto repository = repository_;
    // Created once, outside the fetch lambda, because the trackers must outlive a single poll:
    // fresh ones each time would have no earlier key to compare with.
    const auto inbox = std::make_shared<InboxKeyTracker>();
    const auto depositKeys = std::make_shared<InboxKeyTracker>();
    ops.fetch = [repository, inbox, depositKeys, bus] { return pollUnread(repository, inbox, depositKeys, bus); };
    ops.markRead = [repository](std::int64_t id) { return repository->markRead(id); };
    ops.markAllRead = [repository] { return repository->markAllRead(); };
    ops.clearAll = [repository] { return repository->clearAll(); };
    // Passes on the type of each fresh notice, duplicates included, and has the domains derived
    // from them re-read.
    ops.onFresh = [bus](const std::vector<NotificationDto>& fresh) {
        std::vector<QString> types;
        for (const auto& n : fresh)
            types.push_back(n.type);
        data::refreshNoticedDomains(bus, data::notificationDomainsFor(types));
    };
    ops.ding = [sound, chime, logger] { return ringChime(sound, chime, logger); };
    ops.logger = logger;
    centre_ = objects_.keep(std::make_unique<NotificationCenter>(std::move(ops), services->timers));
    history_ = objects_.keep(std::make_unique<NotificationHistory>(
        [repository](std::optional<NotificationDto> after, int limit) { return repository->fetchPage(after, limit); },
        logger));

    NotificationTargetPorts ports;
    // The provider is checked first because the lambda below is never empty. Wrapping a missing
    // dialog would make the port look available, and openNotificationTarget skips only ports that
    // are empty. `go` is guarded by the navigation check for the same reason.
    if (c.has(boot::providers::showBookingRequestDetailDialog.name)) {
        const auto detail = c.read(boot::providers::showBookingRequestDetailDialog);
        ports.bookingRequestDetail = [detail](std::int64_t id) { return detail(id); };
    }
    ports.bookingRequests = c.readOr(boot::providers::showBookingRequestsDialog, appointment::ShowBookingRequests());
    ports.appointment = c.readOr(boot::providers::showConfirmedBookingDialog, appointment::ShowConfirmedBooking());
    boot::ShellNavigation* navigation = c.readOr(boot::providers::shellNavigation, static_cast<boot::ShellNavigation*>(nullptr));
    if (navigation)
        ports.go = [navigation](const QString& location, const QVariant& value) { navigation->go(location, value); };
    // The view-model keeps references to the centre and the history, so both are built before it
    // and must outlive it.
    viewModel_ = objects_.keep(std::make_unique<NotificationsViewModel>(*centre_, *history_, std::move(ports),
                                                                         services->dialogs));
    // Has to happen before the view-model's shown(), which passes these signals to the centre when
    // it starts.
    viewModel_->setNudges({bells_, deposits_});
}

// Only the bell signal is published; the deposit signal stays inside the module, fed by its
// listener.
void NotificationsModule::publish(boot::AppContext& c) {
    c.override(boot::providers::notificationRefreshSignal, bells_);
    c.override(boot::providers::notificationCenter, centre_);
    c.override(boot::providers::notificationHistory, history_);
    c.override(boot::providers::shellNotifications, static_cast<QObject*>(viewModel_));
}

void NotificationsModule::stop() {
    // Unregistering comes first so that no further deposit revision is turned into a nudge for a
    // centre that is being disposed of. The pointer checks below let stop run even if build never
    // did.
    if (depositListener_) {
        network::DepositStatusRevision::removeListener(depositListener_);
        depositListener_ = 0;
    }
    if (centre_)
        centre_->dispose();
    if (history_)
        history_->dispose();
}

} // namespace glimmerpad::notifications
