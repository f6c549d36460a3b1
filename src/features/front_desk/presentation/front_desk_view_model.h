#pragma once

#include "features/cart/data/front_desk_repository.h"
#include "features/front_desk/data/front_desk_status.h"
#include "features/sales/presentation/queue_cards_model.h"
#include "features/staff/data/staff_availability.h"
#include "shared/ui/query.h"
#include "shared/ui/screen_services.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::staff {
class StaffScheduleCache;
}
namespace glimmerpad::utils {
class DashboardClock;
}

namespace glimmerpad::checkin {

class CartNotifier;

// The front desk's live state: the queue (in service, waiting, today's appointments), the staff
// and resource strips and the layout. Lists re-read when their data domains are invalidated; the
// times on the cards move with the dashboard clock without a read.
class FrontDeskViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page host makes it for its screen")
    Q_PROPERTY(bool layoutKnown READ layoutKnown NOTIFY changed)
    Q_PROPERTY(bool horizontal READ horizontal NOTIFY changed)
    Q_PROPERTY(bool appointmentsEnabled READ appointmentsEnabled NOTIFY changed)
    Q_PROPERTY(int selectedTab READ selectedTab NOTIFY changed)
    Q_PROPERTY(int effectiveTab READ effectiveTab NOTIFY changed)
    Q_PROPERTY(int inServiceCount READ inServiceCount NOTIFY changed)
    Q_PROPERTY(int waitingCount READ waitingCount NOTIFY changed)
    Q_PROPERTY(int appointmentCount READ appointmentCount NOTIFY changed)
    Q_PROPERTY(int inServiceState READ inServiceState NOTIFY changed)
    Q_PROPERTY(int waitingState READ waitingState NOTIFY changed)
    Q_PROPERTY(int appointmentState READ appointmentState NOTIFY changed)
    Q_PROPERTY(glimmerpad::checkin::QueueCardsModel* inServiceCards READ inServiceCards CONSTANT)
    Q_PROPERTY(glimmerpad::checkin::QueueCardsModel* waitingCards READ waitingCards CONSTANT)
    Q_PROPERTY(glimmerpad::checkin::QueueCardsModel* appointmentCards READ appointmentCards CONSTANT)
    Q_PROPERTY(int staffState READ staffState NOTIFY changed)
    Q_PROPERTY(QVariantList staffPills READ staffPills NOTIFY changed)
    Q_PROPERTY(QVariantList resourcePills READ resourcePills NOTIFY changed)
    Q_PROPERTY(bool cartEmpty READ cartEmpty NOTIFY changed)
    // The booking requests header of the queue panel: pending online bookings and reschedules.
    Q_PROPERTY(bool showBookingRequests READ showBookingRequests NOTIFY changed)
    Q_PROPERTY(int bookingRequestCount READ bookingRequestCount NOTIFY changed)

public:
    // Tabs of the queue band, in order.
    enum Tab { InService = 0, Waiting = 1, Appointments = 2 };
    Q_ENUM(Tab)
    // What a list shows: placeholders, the empty message, or its cards.
    enum ListState { Loading = 0, Empty = 1, Cards = 2 };
    Q_ENUM(ListState)

    struct Deps {
        std::shared_ptr<FrontDeskRepository> repository;
        CartNotifier* cart = nullptr;
        // The one-shot request for the next queue view to open on its waiting list.
        std::optional<QString>* pendingQueueTab = nullptr;
        QPointer<staff::StaffScheduleCache> schedule;
        std::function<void(const QString& route, const QVariant& argument)> go;
        std::function<void()> resetCartForNewSale;
        std::function<void(const models::TicketWithDetails&)> openStartService;
        std::function<void(const QueueAppointment&)> checkInAppointment;
        // Resources and their service links; none on a store without the resource routes.
        std::function<QCoro::Task<std::vector<ResourceDto>>()> resources;
        std::function<QCoro::Task<std::map<std::int64_t, std::vector<std::int64_t>>>()> serviceResources;
        // The pending booking requests and customer reschedule requests, and their inbox; none on a
        // store whose primary serves no booking-request inbox (no header then).
        std::function<QCoro::Task<PendingBookingRequests>()> pendingBookingRequests;
        std::function<void()> openBookingRequests;
    };

    FrontDeskViewModel(std::shared_ptr<const ScreenServices> services, Deps deps, QObject* parent = nullptr);
    ~FrontDeskViewModel() override;

    bool layoutKnown() const;
    bool horizontal() const;
    bool appointmentsEnabled() const;
    int selectedTab() const { return tab_; }
    int effectiveTab() const;
    int inServiceCount() const;
    int waitingCount() const;
    int appointmentCount() const;
    int inServiceState() const;
    int waitingState() const;
    int appointmentState() const;
    QueueCardsModel* inServiceCards() const { return inService_; }
    QueueCardsModel* waitingCards() const { return waiting_; }
    QueueCardsModel* appointmentCards() const { return appointments_; }
    int staffState() const;
    QVariantList staffPills() const;
    QVariantList resourcePills() const;
    bool cartEmpty() const;
    bool showBookingRequests() const;
    int bookingRequestCount() const;

    Q_INVOKABLE void selectTab(int tab);
    Q_INVOKABLE void newWalkIn();
    Q_INVOKABLE void openTicket(qint64 ticketId);
    Q_INVOKABLE void tapWaiting(qint64 ticketId);
    Q_INVOKABLE void tapAppointment(qint64 appointmentId);
    Q_INVOKABLE void reload();
    Q_INVOKABLE void openBookingRequests();

    void setCheckIn(std::function<void(const QueueAppointment&)> checkIn) { deps_.checkInAppointment = std::move(checkIn); }

    // Rebuilds the cards from the lists in memory at `now`; answers the number of cards rebuilt.
    int refreshCards(const QDateTime& now);

signals:
    void changed();

private:
    std::optional<std::int64_t> sessionId() const;
    QDateTime now() const;
    // The strips from the one queue read and the staff and resource reads.
    void deriveStatuses();

    // What the staff strip needs besides the queue: the active staff and who is on duty.
    struct StaffInputs {
        std::vector<staff::StaffDto> active;
        staff::OnDutyStaffIds duty;
    };
    // What the resource strip needs besides the queue: the resources and their service links.
    struct ResourceInputs {
        std::vector<ResourceDto> resources;
        std::map<std::int64_t, std::vector<std::int64_t>> links;
    };

    std::shared_ptr<const ScreenServices> services_;
    Deps deps_;
    int tab_ = InService;
    QueryOf<FrontDeskSettings>* settings_;
    QueryOf<std::vector<models::TicketWithDetails>>* tickets_;
    QueryOf<std::optional<std::int64_t>>* session_;
    QueryOf<std::vector<QueueAppointment>>* appointmentList_;
    QueryOf<StaffInputs>* staffInputs_;
    QueryOf<ResourceInputs>* resourceInputs_;
    std::optional<std::vector<StaffStatusEntry>> staffStatus_;
    std::optional<std::vector<ResourceStatusEntry>> resourceStatus_;
    QueryOf<PendingBookingRequests>* bookingRequests_;
    QueueCardsModel* inService_;
    QueueCardsModel* waiting_;
    QueueCardsModel* appointments_;
    utils::DashboardClock* clock_;
    QDateTime lastTick_;
};

} // namespace glimmerpad::checkin
