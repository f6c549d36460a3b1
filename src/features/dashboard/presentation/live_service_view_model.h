#pragma once

// The dashboard's live service section: the tickets in service, the waiting tickets and today's
// still scheduled appointments as three tabs of cards. Each list reads again when a write names
// its domain and keeps its cards meanwhile; the cards' times move on every 30 seconds.

#include "core/models/service_dto.h"
#include "core/models/ticket_with_details.h"
#include "features/appointment/data/appointment_dto.h"
#include "shared/ui/query.h"
#include "shared/ui/screen_services.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::settings {
class StoreSettingWatch;
}

namespace glimmerpad::dashboard {

struct LiveServicePorts {
    static constexpr bool checkedPorts = true;
    // Tickets waiting, in service or ready; the open cash session's id.
    std::function<QCoro::Task<std::vector<models::TicketWithDetails>>()> activeTickets;
    std::function<QCoro::Task<std::optional<std::int64_t>>()> currentSession;
    // The appointments of a window key.
    std::function<QCoro::Task<std::vector<appointment::AppointmentDto>>(QString windowKey)> appointments;
    // Every service of the catalogue.
    std::function<QCoro::Task<std::vector<models::ServiceDto>>()> services;
    // The one-shot request of another screen to open on the waiting tab.
    std::optional<QString>* pendingQueueTab = nullptr;
    std::function<void(const models::TicketWithDetails&)> openStartService;
    std::function<void(const appointment::AppointmentDto&)> openAppointment;
};

class LiveServiceViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The dashboard makes it")
    Q_PROPERTY(int selectedTab READ selectedTab NOTIFY changed)
    Q_PROPERTY(int effectiveTab READ effectiveTab NOTIFY changed)
    Q_PROPERTY(bool appointmentsEnabled READ appointmentsEnabled NOTIFY changed)
    Q_PROPERTY(int inServiceCount READ inServiceCount NOTIFY changed)
    Q_PROPERTY(int waitingCount READ waitingCount NOTIFY changed)
    Q_PROPERTY(int appointmentCount READ appointmentCount NOTIFY changed)
    Q_PROPERTY(int contentState READ contentState NOTIFY changed)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)

public:
    enum Tab { InService = 0, Waiting = 1, Appointments = 2 };
    Q_ENUM(Tab)
    enum ContentState { Loading = 0, Failed = 1, Empty = 2, Cards = 3 };
    Q_ENUM(ContentState)

    LiveServiceViewModel(std::shared_ptr<const ScreenServices> screen, LiveServicePorts ports,
                         std::function<bool()> appointmentsEnabled, QObject* parent = nullptr);

    int selectedTab() const { return tab_; }
    int effectiveTab() const;
    bool appointmentsEnabled() const { return !appointmentsEnabled_ || appointmentsEnabled_(); }
    int inServiceCount() const { return int(inService_.size()); }
    int waitingCount() const { return int(waiting_.size()); }
    int appointmentCount() const { return int(appointmentList_.size()); }
    // The effective tab's.
    int contentState() const;
    QVariantList cards() const;

    Q_INVOKABLE void selectTab(int tab);
    // A tap on a card of the effective tab.
    Q_INVOKABLE void tapCard(qint64 key);
    // The width of each of `count` cards in `available` design units.
    Q_INVOKABLE double cardWidth(int count, double available) const;

    // The settings changed: the appointments tab may come or go.
    void settingsChanged() { emit changed(); }

signals:
    void changed();
    void navigate(const QString& route, const QVariant& argument);

private:
    void rebuild();
    int stateOf(const Query* query, bool haveList, bool empty) const;

    std::shared_ptr<const ScreenServices> screen_;
    LiveServicePorts ports_;
    std::function<bool()> appointmentsEnabled_;
    int tab_ = InService;
    QueryOf<std::vector<models::TicketWithDetails>>* tickets_;
    QueryOf<std::optional<std::int64_t>>* session_;
    QueryOf<std::vector<appointment::AppointmentDto>>* appointments_;
    QueryOf<std::vector<models::ServiceDto>>* services_;
    std::vector<models::TicketWithDetails> inService_;
    std::vector<models::TicketWithDetails> waiting_;
    std::vector<appointment::AppointmentDto> appointmentList_;
    QVariantList inServiceCards_, waitingCards_, appointmentCards_;
    std::unique_ptr<utils::Timer> clock_;
};

} // namespace glimmerpad::dashboard
