#pragma once

#include "core/utils/timer.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class QJSEngine;
class QQmlEngine;

namespace glimmerpad::network {
class ApiClient;
}
namespace glimmerpad::data {
class DomainBus;
}
namespace glimmerpad::obs {
struct ObsEventDraft;
}

namespace glimmerpad::staff {

class OwnerPinResetPort;
class StaffScheduleCache;
class CashSessionPort;

// Where the staff screens find the client of the primary: the composition root sets the source
// once (read afresh at each use, so a new primary address is followed); tests set their own.
class StaffServices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    static StaffServices& instance();
    static StaffServices* create(QQmlEngine*, QJSEngine*);

    void setClientSource(std::function<std::shared_ptr<network::ApiClient>()> source) {
        clientSource_ = std::move(source);
    }
    // None until a source is set or while the device has no primary.
    std::shared_ptr<network::ApiClient> client() const { return clientSource_ ? clientSource_() : nullptr; }

    void setOwnerPinResetSource(std::function<std::shared_ptr<OwnerPinResetPort>()> source) {
        ownerResetSource_ = std::move(source);
    }
    std::shared_ptr<OwnerPinResetPort> ownerPinReset() const {
        return ownerResetSource_ ? ownerResetSource_() : nullptr;
    }

    // The shared schedule reads; none until start-up sets them.
    void setScheduleCache(StaffScheduleCache* cache) { scheduleCache_ = cache; }
    StaffScheduleCache* scheduleCache() const { return scheduleCache_; }

    // The cash session as the top bar reads it; none while no cash-session service exists.
    void setCashSessionSource(std::function<std::shared_ptr<CashSessionPort>()> source) {
        cashSessionSource_ = std::move(source);
    }
    std::shared_ptr<CashSessionPort> cashSession() const { return cashSessionSource_ ? cashSessionSource_() : nullptr; }

    // Invalidation by data domain; none until start-up sets it.
    void setDomainBus(data::DomainBus* bus) { bus_ = bus; }
    data::DomainBus* domainBus() const { return bus_; }

    // The event logger of the running program; events are dropped while none is set.
    void setReporter(std::function<void(obs::ObsEventDraft)> reporter) { reporter_ = std::move(reporter); }
    void report(obs::ObsEventDraft draft) const;

    // Where the screens' own waits take their timers from; the event loop's while none is set.
    void setTimers(utils::TimerFactory timers) { timers_ = std::move(timers); }
    std::unique_ptr<utils::Timer> makeTimer() const { return utils::orEventLoopTimers(timers_)(); }

private:
    StaffServices() = default;
    std::function<std::shared_ptr<network::ApiClient>()> clientSource_;
    std::function<std::shared_ptr<OwnerPinResetPort>()> ownerResetSource_;
    StaffScheduleCache* scheduleCache_ = nullptr;
    std::function<std::shared_ptr<CashSessionPort>()> cashSessionSource_;
    data::DomainBus* bus_ = nullptr;
    std::function<void(obs::ObsEventDraft)> reporter_;
    utils::TimerFactory timers_;
};

} // namespace glimmerpad::staff
