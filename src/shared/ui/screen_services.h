#pragma once

#include "core/data/domain_bus.h"
#include "core/utils/timer.h"

#include <QDateTime>
#include <QPointer>

#include <functional>
#include <memory>

namespace glimmerpad::network {
class ApiClient;
}
namespace glimmerpad::obs {
struct ObsEventDraft;
}

namespace glimmerpad {

class AppLocalizations;
class AppToast;
class KitDialogs;

// What every screen's view-model is given, whatever its feature: the composition root publishes one
// into the container, the page host hands it to the view-models the route table names, and a test
// fills one with an in-process primary. Nothing here is process-wide: two engines (the program and
// the guided tour's sandbox, or two tests) have their own.
struct ScreenServices {
    // The client of the primary, read at each use so that a new primary address is followed; none
    // while the device has no primary.
    std::function<std::shared_ptr<network::ApiClient>()> client;
    // Invalidation by data domain: the queries watch it; the client's interceptor tells it what each
    // reply of the primary names. Without one, queries reload only when asked.
    QPointer<data::DomainBus> bus;
    // Files an event with the program's event logger; dropped when empty.
    std::function<void(obs::ObsEventDraft)> report;
    // Where the screens' own waits take their timers; the event loop's when empty.
    utils::TimerFactory timers;
    // The wall clock; the system's local time when empty.
    std::function<QDateTime()> clock;
    // The kit's dialogs on the root overlay; none for a screen shown alone.
    KitDialogs* dialogs = nullptr;
    // The kit objects of the engine the screens show in: its toasts, and its catalogue, whose
    // language switch re-words the screens' texts. None: no toast shows, texts change on the next read.
    QPointer<AppToast> toast;
    QPointer<AppLocalizations> localizations;

    // The client, or an ApiError of kind connectionError ("no primary") while there is none.
    std::shared_ptr<network::ApiClient> requireClient() const;
    QDateTime now() const { return clock ? clock() : QDateTime::currentDateTime(); }
    std::unique_ptr<utils::Timer> makeTimer() const { return utils::orEventLoopTimers(timers)(); }
    void file(obs::ObsEventDraft draft) const;
    // Calls `fn` whenever the language changes, for as long as `receiver` lives.
    void onLanguageChange(QObject* receiver, std::function<void()> fn) const;
};

} // namespace glimmerpad
