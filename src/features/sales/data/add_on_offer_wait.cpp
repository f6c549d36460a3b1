/*
 * Races a load of a service's add-ons against a timer and gives the caller the answer that comes
 * first. The loader coroutine and the timer callback share one race object, whose promise feeds
 * the future the caller awaits. That promise is started before either side can settle it.
 */
#include "features/sales/data/add_on_offer_wait.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QPromise>

namespace glimmerpad::checkin {

namespace {

using Offered = std::vector<AddOnService>;

// The first answer wins; the other is dropped.
struct OfferRace {
    QPromise<Offered> promise;
    bool settled = false;
    void settle(Offered offered) {
        if (settled)
            return;
        settled = true;
        promise.addResult(std::move(offered));
        promise.finish();
    }
};

// Takes its shared pointers by value, so the coroutine frame keeps them alive after the caller has
// stopped waiting.
QCoro::Task<> loadAddOnsInto(std::shared_ptr<CartAddOns> addOns, std::shared_ptr<AddOnCatalogue> catalogue,
                             std::int64_t serviceId, std::shared_ptr<OfferRace> race) {
    Offered offered;
    try {
        const auto addOnsForResult = co_await addOns->addOnsFor(serviceId);
        offered = addOnsForResult.addOns;
    } catch (...) {
        qWarning() << "[AddOnOfferWait] the add-ons of service" << serviceId << "could not be read";
    }
    // Reached after a failed load too, with an empty list; otherwise a caller without a timer
    // would wait forever.
    race->settle(std::move(offered));
    (void)catalogue;
}

} // namespace

QCoro::Task<std::vector<AddOnService>> addOnsWithin(std::shared_ptr<CartAddOns> addOns,
                                                    std::shared_ptr<AddOnCatalogue> catalogue,
                                                    std::int64_t serviceId, std::unique_ptr<utils::Timer> timer,
                                                    std::chrono::milliseconds limit) {
    if (!addOns)
        co_return Offered{};
    auto race = std::make_shared<OfferRace>();
    race->promise.start();
    QFuture<Offered> answer = race->promise.future();
    loadAddOnsInto(addOns, std::move(catalogue), serviceId, race);
    // A load that finished without suspending has already settled the race and needs no timer. A
    // null timer means waiting without a limit.
    if (!race->settled && timer)
        timer->start(limit, [race, serviceId] {
            qWarning() << "[AddOnOfferWait] the add-ons of service" << serviceId << "took too long; none offered";
            race->settle(Offered{});
        });
    Offered offered = co_await answer;
    if (timer)
        timer->stop();
    co_return offered;
}

} // namespace glimmerpad::checkin
