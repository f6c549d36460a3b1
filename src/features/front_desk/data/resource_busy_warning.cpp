/*
 * Reads which resources of a service are busy, folds them into one notice and hands that to the
 * asking screen. The fold is a plain function, so the wording data can be had without any fetch.
 */
#include "features/front_desk/data/resource_busy_warning.h"

#include <QStringList>

namespace glimmerpad::checkin {

QCoro::Task<std::vector<BusyResource>> ResourceClientAvailability::fetchBusyResources(std::int64_t serviceId) {
    // The local copy keeps the repository alive while the read is suspended, even if this object
    // goes away meanwhile.
    const std::shared_ptr<resources::ResourceRepository> repository = repository_;
    std::vector<BusyResource> busy = co_await repository->fetchBusyResources(serviceId);
    co_return busy;
}

std::optional<ResourceBusyNotice> resourceBusyNotice(const std::vector<BusyResource>& busy) {
    if (busy.empty())
        return std::nullopt;
    ResourceBusyNotice notice;
    QStringList names;
    // Starts true and is and-ed per resource, so a single one without an appointment makes it
    // false for good. The empty case has to return earlier, or it would count as booked.
    notice.onlyBooked = true;
    for (const auto& r : busy) {
        names << r.name;
        notice.onlyBooked = notice.onlyBooked && r.hasAppointment;
    }
    notice.names = names.join(QStringLiteral(", "));
    return notice;
}

QCoro::Task<> warnIfResourceBusy(ResourceAvailabilitySource& source, std::int64_t serviceId,
                                 std::function<bool()> stillShown,
                                 std::function<void(const ResourceBusyNotice&)> warn) {
    const std::vector<BusyResource> busy = co_await source.fetchBusyResources(serviceId);
    const auto notice = resourceBusyNotice(busy);
    // Checked after the read, since the screen can close while it runs. An empty `stillShown`
    // counts as shown.
    if (!notice || (stillShown && !stillShown()))
        co_return;
    if (warn)
        warn(*notice);
}

} // namespace glimmerpad::checkin
