/*
 * Keeps the lists behind the live service tabs and answers which cards, or which state, the chosen
 * tab shows. Four queries feed it; when one settles, rebuild makes all lists and cards anew from
 * the values held, and the changed signal has QML read them again. A timer and a language change
 * take the same path without a new read. Taps come back with a card's key, which leads to a route
 * or, through the lists of the last rebuild, to a port.
 */
#include "features/dashboard/presentation/live_service_view_model.h"

#include "features/appointment/data/appointment_queries.h"
#include "features/dashboard/data/dashboard_kpi.h"
#include "features/dashboard/presentation/live_service_cards.h"
#include "features/front_desk/data/front_desk_status.h"
#include "features/front_desk/data/queue_card_figures.h"

#include <chrono>

namespace glimmerpad::dashboard {

LiveServiceViewModel::LiveServiceViewModel(std::shared_ptr<const ScreenServices> screen, LiveServicePorts ports,
                                           std::function<bool()> appointmentsEnabled, QObject* parent)
    : QObject(parent), screen_(std::move(screen)), ports_(std::move(ports)), appointmentsEnabled_(std::move(appointmentsEnabled)),
      tickets_(new QueryOf<std::vector<models::TicketWithDetails>>(QStringLiteral("liveServiceTickets"), this)),
      session_(new QueryOf<std::optional<std::int64_t>>(QStringLiteral("liveServiceSession"), this)),
      appointments_(new QueryOf<std::vector<appointment::AppointmentDto>>(QStringLiteral("liveServiceAppointments"), this)),
      services_(new QueryOf<std::vector<models::ServiceDto>>(QStringLiteral("liveServiceCatalogue"), this)) {
    // Another screen's request to open on Waiting is taken once; any other value is only cleared.
    if (ports_.pendingQueueTab && ports_.pendingQueueTab->has_value()) {
        if (**ports_.pendingQueueTab == QLatin1String("waiting"))
            tab_ = Waiting;
        // The slot is shared with whoever set it, so it is emptied here; otherwise the next visit
        // would jump to Waiting again.
        ports_.pendingQueueTab->reset();
    }
    tickets_->setFetch(ports_.activeTickets);
    session_->setFetch(ports_.currentSession);
    const std::shared_ptr<const ScreenServices> services = screen_;
    auto read = ports_.appointments;
    // The day is worked out at each load and not once here, so a read after midnight asks for the
    // new day.
    appointments_->setFetch([services, read] { return read(kpiAppointmentDayKey(services->now().date())); });
    services_->setFetch(ports_.services);
    using data::DataDomain;
    // Each query watches its own domain, so a write to one source does not read the other three
    // again.
    tickets_->watch(*screen_, {DataDomain::tickets});
    session_->watch(*screen_, {DataDomain::sessions});
    appointments_->watch(*screen_, {DataDomain::appointments});
    services_->watch(*screen_, {DataDomain::catalogue});
    for (Query* q : std::initializer_list<Query*>{tickets_, session_, appointments_, services_})
        connect(q, &Query::changed, this, [this, q] {
            // A read under way keeps the cards it had.
            if (!q->loading())
                rebuild();
            emit changed();
        });
    screen_->onLanguageChange(this, [this] {
        // The cards hold finished, translated texts, so a signal alone would hand out the old
        // language again.
        rebuild();
        emit changed();
    });
    clock_ = screen_->makeTimer();
    // Elapsed and waiting minutes age without new data; the cards are rebuilt from the values
    // already held.
    clock_->start(
        std::chrono::seconds(30),
        [this] {
            rebuild();
            emit changed();
        },
        true);
    // The first loads start after the handlers are connected, so their results reach rebuild.
    tickets_->reload();
    session_->reload();
    appointments_->reload();
    services_->reload();
}

int LiveServiceViewModel::effectiveTab() const {
    // The choice in tab_ is left alone, so Appointments is back as soon as appointments are on
    // again.
    return tab_ == Appointments && !appointmentsEnabled() ? InService : tab_;
}

void LiveServiceViewModel::rebuild() {
    // One reading of the clock serves all cards, so their minutes agree with each other.
    const QDateTime now = screen_->now();
    // There are two levels of optional: the outer one is empty until the session has been read,
    // the inner one when the read found none. Both reach the filter below as no session.
    const std::optional<std::int64_t> session = session_->value() ? *session_->value() : std::nullopt;
    // Empty until the services have loaded; the cards are built all the same, and once more when
    // the services arrive.
    std::map<std::int64_t, models::ServiceDto> catalogue;
    if (services_->value())
        for (const auto& s : *services_->value())
            catalogue.emplace(s.id, s);
    // Cleared before the values are looked at, so no card outlives the list it came from.
    inService_.clear();
    waiting_.clear();
    inServiceCards_.clear();
    waitingCards_.clear();
    if (const auto& tickets = tickets_->value()) {
        std::vector<models::TicketWithDetails> serving;
        for (const auto& t : *tickets)
            if (t.ticket.status == QLatin1String("in_service"))
                serving.push_back(t);
        // Both lists pass the session filter and are kept beside their cards, because tapCard
        // needs the full ticket and a card carries just display texts.
        inService_ = checkin::currentSessionOnly(serving, session);
        waiting_ = checkin::currentSessionOnly(checkin::waitingTickets(*tickets), session);
        for (const auto& t : inService_)
            inServiceCards_.push_back(inServiceCardData(t, now, catalogue).toVariant());
        for (const auto& t : waiting_)
            waitingCards_.push_back(waitingCardData(t, now).toVariant());
    }
    appointmentList_.clear();
    appointmentCards_.clear();
    if (const auto& list = appointments_->value()) {
        appointmentList_ = appointment::scheduledEarliestFirst(*list);
        for (const auto& a : appointmentList_)
            appointmentCards_.push_back(appointmentCardData(a).toVariant());
    }
}

int LiveServiceViewModel::stateOf(const Query* query, bool haveList, bool empty) const {
    // A list once held wins over a failed read: the cards stay, and Failed shows when there is
    // nothing else to show.
    if (!haveList)
        return query->failed() ? Failed : Loading;
    return empty ? Empty : Cards;
}

// Emptiness is judged after the filters, so tickets that belong to another session, or to the
// other tab, still leave this tab Empty.
int LiveServiceViewModel::contentState() const {
    switch (effectiveTab()) {
    case Waiting: return stateOf(tickets_, tickets_->value().has_value(), waiting_.empty());
    case Appointments: return stateOf(appointments_, appointments_->value().has_value(), appointmentList_.empty());
    default: return stateOf(tickets_, tickets_->value().has_value(), inService_.empty());
    }
}

QVariantList LiveServiceViewModel::cards() const {
    switch (effectiveTab()) {
    case Waiting: return waitingCards_;
    case Appointments: return appointmentCards_;
    default: return inServiceCards_;
    }
}

void LiveServiceViewModel::selectTab(int tab) {
    // The range test relies on InService being the lowest tab value and Appointments the highest.
    // Choosing the tab already set emits nothing.
    if (tab < InService || tab > Appointments || tab == tab_)
        return;
    tab_ = tab;
    emit changed();
}

// Follows the tab that is shown, not the stored one, since a key is a ticket's id on two tabs and
// an appointment's on the third. On Waiting and Appointments, a key that a rebuild has since
// removed does nothing.
void LiveServiceViewModel::tapCard(qint64 key) {
    switch (effectiveTab()) {
    case InService:
        emit navigate(QStringLiteral("/tickets"), QVariant::fromValue(key));
        return;
    case Waiting:
        for (const auto& t : waiting_)
            if (t.ticket.id == key) {
                // A ticket without service lines has nothing to start: it opens on the ticket screen.
                if (t.services.empty() || !ports_.openStartService)
                    emit navigate(QStringLiteral("/tickets"), QVariant::fromValue(key));
                else
                    ports_.openStartService(t);
                return;
            }
        return;
    case Appointments:
        for (const auto& a : appointmentList_)
            if (a.id == key) {
                // Passes the appointment as the last rebuild held it; without a port the tap has
                // no effect.
                if (ports_.openAppointment)
                    ports_.openAppointment(a);
                return;
            }
        return;
    }
}

double LiveServiceViewModel::cardWidth(int count, double available) const {
    return liveCardWidth(count, available);
}

} // namespace glimmerpad::dashboard
