/*
 * Holds the state of the front desk dashboard: it reads settings, session, tickets, appointments,
 * staff and resources through queries and turns them into queue cards and status pills. The
 * constructor sets the fetchers, ties the queries to data domains and connects their signals, and
 * only then starts the first reads. A finished ticket or session read derives the statuses again
 * and rebuilds the cards; staff and resource reads touch only the statuses, and the clock only the
 * cards. The statuses are stored because the pill getters, which build their text on each call,
 * read from them. Taps look an item up by id in the last list read and pass it to a callback from
 * Deps.
 */
#include "features/front_desk/presentation/front_desk_view_model.h"
#include "core/utils/date_time_text.h"

#include "core/utils/minute_ticker.h"
#include "core/utils/money_format.h"
#include "core/utils/name_utils.h"
#include "features/cart/data/cart_notifier.h"
#include "features/front_desk/data/queue_card_figures.h"
#include "features/staff/data/staff_schedule_cache.h"
#include "shared/l10n/app_localizations.h"

#include <QLocale>

namespace glimmerpad::checkin {

namespace {

// Uses the English time format whatever language the app is in, so appointment times don't change
// with a language switch.
QString frontDeskTime(const QDateTime& t) {
    return timeText(t.time(), AppLanguage::English);
}

} // namespace

// The clock is made from services_, not from the parameter, which has been moved from by then;
// services_ therefore has to be declared before clock_. The queries, card models and clock take
// this object as their parent.
FrontDeskViewModel::FrontDeskViewModel(std::shared_ptr<const ScreenServices> services, Deps deps, QObject* parent)
    : QObject(parent), services_(std::move(services)), deps_(std::move(deps)),
      settings_(new QueryOf<FrontDeskSettings>(QStringLiteral("frontDeskSettings"), this)),
      tickets_(new QueryOf<std::vector<models::TicketWithDetails>>(QStringLiteral("frontDeskTickets"), this)),
      session_(new QueryOf<std::optional<std::int64_t>>(QStringLiteral("frontDeskSession"), this)),
      appointmentList_(new QueryOf<std::vector<QueueAppointment>>(QStringLiteral("todayAppointments"), this)),
      staffInputs_(new QueryOf<StaffInputs>(QStringLiteral("staffStatusInputs"), this)),
      resourceInputs_(new QueryOf<ResourceInputs>(QStringLiteral("resourceStatusInputs"), this)),
      bookingRequests_(new QueryOf<PendingBookingRequests>(QStringLiteral("pendingBookingRequests"), this)),
      inService_(new QueueCardsModel(this)), waiting_(new QueueCardsModel(this)),
      appointments_(new QueueCardsModel(this)),
      clock_(new utils::DashboardClock(services_->clock, this)) {
    // A request to open on Waiting is taken once, by the view made after it.
    if (deps_.pendingQueueTab && deps_.pendingQueueTab->has_value()) {
        if (**deps_.pendingQueueTab == QLatin1String("waiting"))
            tab_ = Waiting;
        // Cleared whatever it held, so a value other than "waiting" is dropped too and leaves the
        // default tab in place.
        deps_.pendingQueueTab->reset();
    }

    auto repo = deps_.repository;
    settings_->setFetch([repo] { return repo->settings(); });
    tickets_->setFetch([repo] { return repo->activeTickets(); });
    session_->setFetch([repo] { return repo->currentSessionId(); });
    // The time is taken when the fetch runs, not when the view is made, so a reload after midnight
    // asks with the new date.
    appointmentList_->setFetch([repo, this] { return repo->todayAppointments(now()); });
    // The strips are worked out from the queue this view already reads, so the tickets are read
    // once per change; only the staff, their duty and the resources are read besides.
    QPointer<staff::StaffScheduleCache> schedule = deps_.schedule;
    staffInputs_->setFetch([repo, schedule]() {
        // The captures are handed to an inner coroutine as parameters. Those live in the
        // coroutine's own frame, so the read can resume even if the lambda that started it has
        // been replaced or destroyed.
        return [](std::decay_t<decltype(repo)> repo,
                  std::decay_t<decltype(schedule)> schedule) -> QCoro::Task<StaffInputs> {
            StaffInputs in;
            in.active = co_await repo->activeStaff();
            if (schedule) {
                in.duty = co_await schedule->onDutyStaffIds();
            } else {
                // Without the schedules everyone active counts as in shift.
                for (const auto& s : in.active)
                    in.duty.inShiftNow.insert(s.id);
            }
            co_return in;
        }(repo, schedule);
    });
    auto resources = deps_.resources;
    auto links = deps_.serviceResources;
    resourceInputs_->setFetch([resources, links]() {
        return [](std::decay_t<decltype(resources)> resources,
                  std::decay_t<decltype(links)> links) -> QCoro::Task<ResourceInputs> {
            ResourceInputs in;
            // Without a resource reader the fetch still succeeds, with empty lists.
            // resourceInputs_ then has a value, and the strip can be derived instead of waiting
            // for one.
            if (!resources)
                co_return in;
            in.resources = co_await resources();
            if (links)
                in.links = co_await links();
            co_return in;
        }(resources, links);
    });

    using data::DataDomain;
    // Settings are tied to no data domain; reload() is what asks for them again.
    settings_->watch(*services_, {});
    tickets_->watch(*services_, {DataDomain::tickets});
    session_->watch(*services_, {DataDomain::sessions});
    appointmentList_->watch(*services_, {DataDomain::appointments});
    staffInputs_->watch(*services_, {DataDomain::staff, DataDomain::staffSchedule});
    resourceInputs_->watch(*services_, {DataDomain::resources});
    // The query object exists even without this port, so the getters can read its value unchecked,
    // but it gets a fetcher only here. Appointment changes also trigger a read of the requests.
    if (deps_.pendingBookingRequests) {
        bookingRequests_->setFetch(deps_.pendingBookingRequests);
        bookingRequests_->watch(*services_, {DataDomain::bookingRequests, DataDomain::appointments});
        connect(bookingRequests_, &Query::changed, this, &FrontDeskViewModel::changed);
    }

    // The cards follow the lists they are made of; the strips follow the queue too.
    for (Query* q : std::initializer_list<Query*>{tickets_, session_, appointmentList_})
        connect(q, &Query::changed, this, [this, q] {
            // A read that starts keeps the last list: nothing to make again yet.
            if (!q->loading()) {
                // Appointments feed no status, so a change in them rebuilds cards only. For
                // tickets and the session the statuses come first, so that changed() finds the
                // pills up to date.
                if (q != appointmentList_)
                    deriveStatuses();
                // The last tick is reused so that cards rebuilt between ticks show the same moment
                // as the rest; before the first tick the current time stands in.
                refreshCards(lastTick_.isValid() ? lastTick_ : now());
            }
            // Also sent when a read starts, as the handler skips only the rebuilding while
            // loading.
            emit changed();
        });
    // No card shows anything from these two inputs, so the card models are left alone.
    for (Query* q : std::initializer_list<Query*>{staffInputs_, resourceInputs_})
        connect(q, &Query::changed, this, [this, q] {
            if (!q->loading())
                deriveStatuses();
            emit changed();
        });
    connect(settings_, &Query::changed, this, &FrontDeskViewModel::changed);
    // Only card texts such as the elapsed and waited times depend on the moment, so a tick
    // rebuilds the cards without sending changed().
    connect(clock_, &utils::DashboardClock::ticked, this, [this](const QDateTime& at) {
        lastTick_ = at;
        refreshCards(at);
    });
    clock_->addListener();
    if (deps_.cart)
        connect(deps_.cart, &CartNotifier::stateChanged, this, &FrontDeskViewModel::changed);
    // Cards hold finished text, such as "Just arrived", and have to be rebuilt in the new
    // language. Pills are translated when read, so changed() is enough for them.
    services_->onLanguageChange(this, [this] {
        refreshCards(lastTick_.isValid() ? lastTick_ : now());
        emit changed();
    });
    // Comes last, so that the fetchers and handlers are in place before any read can report back.
    reload();
}

FrontDeskViewModel::~FrontDeskViewModel() {
    // Balances the addListener() in the constructor. The clock is a child of this object and is
    // deleted only after this body, so it is still valid here.
    clock_->removeListener();
}

void FrontDeskViewModel::reload() {
    settings_->reload();
    session_->reload();
    tickets_->reload();
    appointmentList_->reload();
    staffInputs_->reload();
    resourceInputs_->reload();
    // Without the port this query was never given a fetcher, so it must not be reloaded.
    if (deps_.pendingBookingRequests)
        bookingRequests_->reload();
}

// New bookings and reschedules together, so 2 and 1 give 3; zero until the first read has arrived.
int FrontDeskViewModel::bookingRequestCount() const {
    const auto& v = bookingRequests_->value();
    return v ? v->bookings + v->reschedules : 0;
}

// With appointments switched off, new bookings alone don't show the notice, but a reschedule does.
// For 2 bookings and no reschedules it stays hidden; with 1 reschedule it shows, and the count is
// then 3, bookings included. Settings not yet read count as switched on.
bool FrontDeskViewModel::showBookingRequests() const {
    const auto& v = bookingRequests_->value();
    return v && (appointmentsEnabled() || v->reschedules > 0) && bookingRequestCount() > 0;
}

void FrontDeskViewModel::openBookingRequests() {
    if (deps_.openBookingRequests)
        deps_.openBookingRequests();
}

QDateTime FrontDeskViewModel::now() const {
    return services_->now();
}

// Flattens two levels: the outer optional is empty until the session has been read, the inner one
// when the read found no session. Callers get the same empty result for both.
std::optional<std::int64_t> FrontDeskViewModel::sessionId() const {
    return session_->value() ? *session_->value() : std::nullopt;
}

// horizontal() is false both for a vertical layout and for settings not yet read; this tells the
// two apart.
bool FrontDeskViewModel::layoutKnown() const { return settings_->value().has_value(); }
bool FrontDeskViewModel::horizontal() const { return settings_->value() && settings_->value()->horizontalLayout; }
bool FrontDeskViewModel::appointmentsEnabled() const {
    // Counts as enabled until the settings arrive, so the tab isn't hidden and then brought back
    // on a normal start.
    return !settings_->value() || settings_->value()->appointmentsEnabled;
}
// tab_ itself is not changed, so a selected Appointments tab comes back if the setting is switched
// on again.
int FrontDeskViewModel::effectiveTab() const {
    return tab_ == Appointments && !appointmentsEnabled() ? InService : tab_;
}
int FrontDeskViewModel::inServiceCount() const { return inService_->count(); }
int FrontDeskViewModel::waitingCount() const { return waiting_->count(); }
int FrontDeskViewModel::appointmentCount() const { return appointments_->count(); }

// A first read that fails shows as Empty, not as endless loading. A later failure changes nothing
// as long as an earlier list is held, because the state then depends on the cards alone.
int FrontDeskViewModel::inServiceState() const {
    if (tickets_->failed() && !tickets_->value())
        return Empty;
    if (!tickets_->value())
        return Loading;
    return inService_->count() ? Cards : Empty;
}
int FrontDeskViewModel::waitingState() const {
    if (tickets_->failed() && !tickets_->value())
        return Empty;
    if (!tickets_->value())
        return Loading;
    return waiting_->count() ? Cards : Empty;
}
// Follows its own query, so the appointments can still be loading while both ticket queues already
// show cards.
int FrontDeskViewModel::appointmentState() const {
    if (appointmentList_->failed() && !appointmentList_->value())
        return Empty;
    if (!appointmentList_->value())
        return Loading;
    return appointments_->count() ? Cards : Empty;
}

// Clears both results first, so a strip with an input missing goes back to unknown and doesn't
// keep old pills. Tickets are needed for both strips; staff and resources are then handled
// separately, and one can be ready without the other.
void FrontDeskViewModel::deriveStatuses() {
    staffStatus_.reset();
    resourceStatus_.reset();
    if (!tickets_->value())
        return;
    // Not narrowed to the current session, unlike the cards in refreshCards: someone still serving
    // a ticket from an earlier session has to count. The session id is passed on as an argument of
    // its own.
    const auto working = inServiceTickets(*tickets_->value());
    const std::optional<std::int64_t> current = sessionId();
    if (const auto& in = staffInputs_->value())
        staffStatus_ = deriveStaffStatuses(staffForDashboard(in->active, in->duty, working), current, working,
                                           in->duty.onLeaveNow);
    if (const auto& in = resourceInputs_->value())
        resourceStatus_ = deriveResourceStatuses(current, working, in->resources, in->links);
}

int FrontDeskViewModel::staffState() const {
    // Unset means the tickets or the staff inputs have no value yet; an empty list is a finished
    // result with nobody to show.
    if (!staffStatus_)
        return Loading;
    return staffStatus_->empty() ? Empty : Cards;
}

QVariantList FrontDeskViewModel::staffPills() const {
    QVariantList out;
    if (!staffStatus_)
        return out;
    for (const auto& e : *staffStatus_) {
        QString status, line;
        switch (e.status) {
        case StaffStatus::busy: {
            // A ticket without a customer name reads "with —".
            const QString name = e.customerName.value_or(QStringLiteral("—"));
            status = QStringLiteral("busy");
            line = tr3(QStringLiteral("with ") + name, QString::fromUtf8("正在服務 ") + name,
                       QString::fromUtf8("正在服务 ") + name);
            break;
        }
        case StaffStatus::available:
            status = QStringLiteral("available");
            line = tr3("Available", "可服務", "可服务");
            break;
        case StaffStatus::onLeave:
            status = QStringLiteral("onLeave");
            line = tr3("On leave", "請假中", "请假中");
            break;
        }
        // Added to whichever line was chosen above, as in "with Ann · prior".
        if (e.isStale)
            line += QStringLiteral(" · ") + tr3("prior", "上一班", "上一班");
        out.push_back(QVariantMap{{QStringLiteral("staffId"), QVariant::fromValue(e.staff.id)},
                                  {QStringLiteral("name"), e.staff.name},
                                  {QStringLiteral("initials"), utils::initialsOf(e.staff.name)},
                                  {QStringLiteral("status"), status},
                                  {QStringLiteral("line"), line},
                                  {QStringLiteral("stale"), e.isStale}});
    }
    return out;
}

QVariantList FrontDeskViewModel::resourcePills() const {
    QVariantList out;
    if (!resourceStatus_)
        return out;
    for (const auto& e : *resourceStatus_) {
        QString line;
        // Capacity decides the wording once something is in use. With capacity 1 the line is "In
        // use"; with capacity 4 and two in use it is "In use 2/4", which fits a partly used
        // resource as well as a full one.
        if (e.state() == ResourceUseState::free)
            line = tr3("Free", "空閒", "空闲");
        else if (e.resource.capacity < 2)
            line = tr3("In use", "使用中", "使用中");
        else
            line = tr3("In use ", "使用中 ", "使用中 ") + QString::number(e.inUseCount) + u'/' +
                   QString::number(e.resource.capacity);
        if (e.isStale)
            line += QStringLiteral(" · ") + tr3("prior", "上一班", "上一班");
        out.push_back(QVariantMap{{QStringLiteral("name"), e.resource.name},
                                  {QStringLiteral("type"), e.resource.type},
                                  {QStringLiteral("line"), line},
                                  {QStringLiteral("full"), e.state() == ResourceUseState::full},
                                  {QStringLiteral("stale"), e.isStale}});
    }
    return out;
}

bool FrontDeskViewModel::cartEmpty() const {
    // A view made without a cart counts as having an empty one.
    return !deps_.cart || deps_.cart->state()->items.empty();
}

// Rebuilds the cards from the lists already held, reading nothing. All the time texts use the one
// moment passed in. A list that has no value yet is skipped, which leaves its model as it was. The
// result adds up what the setCards calls return.
int FrontDeskViewModel::refreshCards(const QDateTime& at) {
    int rebuilt = 0;
    const auto session = sessionId();
    if (tickets_->value()) {
        // Both ticket queues show the current session only, so this filter comes before the split
        // into serving and waiting.
        const auto active = currentSessionOnly(*tickets_->value(), session);
        std::vector<QVariantMap> serving, waiting;
        for (const auto& t : inServiceTickets(active)) {
            const QString name = t.displayName();
            const auto start = earliestStart(t);
            // An empty service line stays blank here, while a waiting card shows "—" for it. The
            // amount becomes "—" when the ticket has none, so a missing amount can't be taken for
            // zero.
            serving.push_back({{QStringLiteral("key"), QVariant::fromValue(t.ticket.id)},
                               {QStringLiteral("ticketId"), QVariant::fromValue(t.ticket.id)},
                               {QStringLiteral("name"), name},
                               {QStringLiteral("initials"), utils::initialsOf(name)},
                               {QStringLiteral("avatar"), avatarColour(name)},
                               {QStringLiteral("staff"), staffNames(t)},
                               {QStringLiteral("elapsed"), utils::formatElapsed(at, start)},
                               {QStringLiteral("progress"), serviceProgress(t)},
                               {QStringLiteral("services"), serviceLineText(t, QString())},
                               {QStringLiteral("amount"), t.ticket.displayAmount
                                                              ? utils::formatMoneyListAmount(t.ticket.displayAmount->dollars())
                                                              : QStringLiteral("—")}});
        }
        const QString justArrived = tr3("Just arrived", "剛到", "刚到");
        for (const auto& t : waitingTickets(active)) {
            const QString name = t.displayName();
            waiting.push_back({{QStringLiteral("key"), QVariant::fromValue(t.ticket.id)},
                               {QStringLiteral("ticketId"), QVariant::fromValue(t.ticket.id)},
                               {QStringLiteral("name"), name},
                               {QStringLiteral("initials"), utils::initialsOf(name)},
                               {QStringLiteral("services"), serviceLineText(t, QStringLiteral("—"))},
                               {QStringLiteral("waited"), waitingSince(at, t.ticket.createdAt, justArrived)}});
        }
        // Called for an empty list too; that is how the last card goes away when its ticket leaves
        // the queue.
        rebuilt += inService_->setCards(std::move(serving));
        rebuilt += waiting_->setCards(std::move(waiting));
    }
    // Separate from the tickets, so either list can fill its cards before the other arrives.
    // Appointments are not filtered by session, and those already checked in stay in the list with
    // a flag.
    if (appointmentList_->value()) {
        std::vector<QVariantMap> cards;
        for (const auto& a : *appointmentList_->value())
            cards.push_back({{QStringLiteral("key"), QVariant::fromValue(a.id)},
                             {QStringLiteral("appointmentId"), QVariant::fromValue(a.id)},
                             {QStringLiteral("name"), a.customerName},
                             {QStringLiteral("initials"), utils::initialsOf(a.customerName)},
                             {QStringLiteral("partySize"), QVariant::fromValue(a.partySize)},
                             {QStringLiteral("services"), a.serviceNames()},
                             {QStringLiteral("time"), frontDeskTime(a.scheduledAt)},
                             {QStringLiteral("checkedIn"), a.status == QLatin1String("checked_in")}});
        rebuilt += appointments_->setCards(std::move(cards));
    }
    return rebuilt;
}

void FrontDeskViewModel::selectTab(int tab) {
    // The range test relies on InService being the lowest tab value and Appointments the highest.
    // Choosing the tab already selected sends no signal.
    if (tab < InService || tab > Appointments || tab == tab_)
        return;
    tab_ = tab;
    emit changed();
}

void FrontDeskViewModel::newWalkIn() {
    // The cart is reset before navigating, so the sales screen doesn't open on the items of an
    // earlier sale.
    if (deps_.resetCartForNewSale)
        deps_.resetCartForNewSale();
    if (deps_.go)
        deps_.go(QStringLiteral("/sales"), {});
}

void FrontDeskViewModel::openTicket(qint64 ticketId) {
    if (deps_.go)
        deps_.go(QStringLiteral("/tickets"), QVariant::fromValue(ticketId));
}

void FrontDeskViewModel::tapWaiting(qint64 ticketId) {
    // The card carries only an id, so the full ticket is looked up in the last list read. If the
    // ticket has left that list since the card was drawn, the tap does nothing.
    if (!tickets_->value())
        return;
    for (const auto& t : *tickets_->value())
        if (t.ticket.id == ticketId) {
            // A ticket without service lines has nothing to start: it opens on the ticket screen.
            if (t.services.empty() || !deps_.openStartService)
                openTicket(ticketId);
            else
                deps_.openStartService(t);
            return;
        }
}

void FrontDeskViewModel::tapAppointment(qint64 appointmentId) {
    // The check-in callback can be set after construction through setCheckIn, so it is tested at
    // each tap. As with waiting tickets, an id no longer in the list is ignored.
    if (!appointmentList_->value() || !deps_.checkInAppointment)
        return;
    for (const auto& a : *appointmentList_->value())
        if (a.id == appointmentId) {
            deps_.checkInAppointment(a);
            return;
        }
}

} // namespace glimmerpad::checkin
