/*
 * Answers schedule, availability and duty questions by combining reads from the primary, and keeps
 * two of them, weekly schedules and time off, per staff member. Each read checks its key or its
 * kept value first, then asks for the current client, then awaits the requests one after another.
 * The duty reads chain active staff, bundle key and bundles, and add the time clock when the
 * moment is about now. A generation counter ties the kept maps to invalidate, so a load that
 * started earlier cannot refill them with old data.
 */
#include "features/staff/data/staff_schedule_cache.h"

#include "core/data/domain_bus.h"
#include "core/network/client/api_client.h"
#include "features/staff/data/active_tickets.h"
#include "features/staff/data/staff_schedule_repository.h"
#include "features/staff/data/time_clock_repository.h"

#include <set>
#include <stdexcept>

namespace glimmerpad::staff {

namespace {

// Reads "1,2,3" as {1, 2, 3}, keeping order and duplicates. One bad part rejects the whole key;
// "1,,2" throws because split keeps the empty part between the commas.
std::vector<std::int64_t> scheduleCacheIdsOfKey(const QString& key) {
    std::vector<std::int64_t> ids;
    // Needed before the split: splitting an empty string yields one empty part, which would throw
    // below instead of meaning "no staff".
    if (key.isEmpty())
        return ids;
    for (const QString& part : key.split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 id = part.toLongLong(&ok);
        if (!ok)
            throw std::invalid_argument("not a staff id in the bundle key: " + part.toStdString());
        ids.push_back(id);
    }
    return ids;
}

std::vector<std::int64_t> scheduleCacheIdsOf(const std::vector<StaffDto>& staff) {
    std::vector<std::int64_t> ids;
    ids.reserve(staff.size());
    for (const auto& s : staff)
        ids.push_back(s.id);
    return ids;
}

// Every staff member, deactivated ones included (the plain list holds the active ones only).
QCoro::Task<std::vector<StaffDto>> scheduleCacheAllStaff(std::shared_ptr<network::ApiClient> client) {
    network::ApiRequest request = network::ApiClient::make("GET", "/api/staff", std::nullopt);
    request.queryParameters["includeInactive"] = "true";
    const auto reply = co_await client->send(std::move(request));
    co_return decodeStaffList(reply.body);
}

// The staff clocked in now; none when the clock cannot be read (the schedules alone decide then).
QCoro::Task<std::set<std::int64_t>> scheduleCacheClockedIn(std::shared_ptr<network::ApiClient> client) {
    std::set<std::int64_t> out;
    try {
        for (const ActiveClock& clock : co_await TimeClockRepository(std::move(client)).getActiveClocks())
            out.insert(clock.staffId);
    } catch (...) {
        // Drops whatever was inserted before the failure, so callers see either the full set or
        // none. The error goes no further, unlike those of the other reads.
        out.clear();
    }
    co_return out;
}

// A moment this close to now reads the time clock too: whoever is clocked in works then.
bool scheduleCacheMomentIsNow(const QDateTime& at, const QDateTime& now) {
    // Integer division truncates towards zero, so 4 min 59 s on either side gives 4 or -4 and
    // counts as now, while exactly 5 min gives 5 and does not.
    const qint64 minutesAway = now.msecsTo(at) / 60000;
    return minutesAway < 5 && minutesAway > -5;
}

} // namespace

QString staffAvailabilityKey(std::int64_t staffId, const QDateTime& at) {
    return QString::number(staffId) + QLatin1Char('|') + QString::fromStdString(TimeClockRepository::instantText(at));
}

QDateTime staffScheduleMomentOf(const QString& text) {
    const auto at = models::parseIsoDateTime(text.toStdString());
    if (!at || !at->isValid())
        throw std::invalid_argument("not an ISO-8601 moment: " + text.toStdString());
    return *at;
}

StaffScheduleCache::StaffScheduleCache(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    // Numbers the instances so that each has its own bus keys, such as
    // "staffScheduleCache/1/kept". The counter is a plain static, so instances have to be created
    // on one thread.
    static std::uint64_t instances = 0;
    busKey_ = QStringLiteral("staffScheduleCache/%1").arg(++instances);
    if (deps_.bus) {
        // Two subscriptions, because only a staffSchedule change makes the kept maps stale; the
        // other domains just notify and leave them in place.
        deps_.bus->subscribe(busKey_ + QStringLiteral("/kept"), {models::DataDomain::staffSchedule}, this,
                             [this] { invalidate(); });
        // Staff lists and tickets feed the reads made afresh: their watchers read again.
        deps_.bus->subscribe(busKey_ + QStringLiteral("/reads"),
                             {models::DataDomain::staff, models::DataDomain::tickets}, this,
                             [this] { emit changed(); });
    }
}

StaffScheduleCache::~StaffScheduleCache() = default;

// A missing provider and a provider without a client end in the same exception. Kept schedules are
// returned before this is reached, so they stay readable without a primary.
std::shared_ptr<network::ApiClient> StaffScheduleCache::requireClient() const {
    auto client = deps_.client ? deps_.client() : nullptr;
    if (!client)
        throw std::runtime_error("no primary to read schedules from");
    return client;
}

QDateTime StaffScheduleCache::now() const {
    return deps_.clock ? deps_.clock() : QDateTime::currentDateTime();
}

void StaffScheduleCache::invalidate() {
    // Raised so that loads now awaiting a reply find a different number and do not store their
    // result. The maps are cleared before changed() is emitted, since a watcher may read again
    // straight from its slot.
    ++generation_;
    schedules_.clear();
    timeOffs_.clear();
    availabilityMoments_.clear();
    emit changed();
}

// A member with no shifts is kept as an empty vector, which is a hit; only a member never stored
// gives nullopt.
std::optional<std::vector<WeeklyShift>> StaffScheduleCache::keptWeeklySchedule(std::int64_t staffId) const {
    const auto it = schedules_.find(staffId);
    return it == schedules_.end() ? std::nullopt : std::optional(it->second);
}

std::optional<std::vector<TimeOff>> StaffScheduleCache::keptTimeOff(std::int64_t staffId) const {
    const auto it = timeOffs_.find(staffId);
    return it == timeOffs_.end() ? std::nullopt : std::optional(it->second);
}

QCoro::Task<std::vector<WeeklyShift>> StaffScheduleCache::weeklySchedule(std::int64_t staffId) {
    if (auto kept = keptWeeklySchedule(staffId))
        co_return *kept;
    // Taken before the await and compared after it: if a load starts at 3 and an invalidation
    // makes it 4, the shifts are returned but not stored. Calls for the same member that overlap
    // each send their own request.
    const std::uint64_t generation = generation_;
    // Turns null if the cache is destroyed during the await. It has to be tested before
    // generation_ and the map, which are both reached through this.
    QPointer<StaffScheduleCache> self(this);
    StaffScheduleRepository repository(requireClient());
    auto shifts = co_await repository.getSchedule(staffId);
    // A load that an invalidation overtook is handed back but not kept.
    if (self && generation == generation_)
        schedules_[staffId] = shifts;
    co_return shifts;
}

QCoro::Task<std::vector<TimeOff>> StaffScheduleCache::timeOff(std::int64_t staffId) {
    if (auto kept = keptTimeOff(staffId))
        co_return *kept;
    // Same protocol as weeklySchedule: generation and guard are taken before the await and checked
    // before storing.
    const std::uint64_t generation = generation_;
    QPointer<StaffScheduleCache> self(this);
    StaffScheduleRepository repository(requireClient());
    auto list = co_await repository.getTimeOff(staffId);
    if (self && generation == generation_)
        timeOffs_[staffId] = list;
    co_return list;
}

QCoro::Task<std::vector<StaffScheduleBundle>> StaffScheduleCache::bundles(QString key) {
    const std::vector<std::int64_t> ids = scheduleCacheIdsOfKey(key);
    // Answered before a client is required, so an empty key succeeds even without a primary.
    if (ids.empty())
        co_return std::vector<StaffScheduleBundle>{};
    StaffScheduleRepository repository(requireClient());
    co_return co_await repository.getBulk(ids);
}

QCoro::Task<AvailabilityState> StaffScheduleCache::availabilityAt(QString key) {
    const int bar = key.indexOf(QLatin1Char('|'));
    bool ok = false;
    // bar > 0 rejects a key without a bar (-1) as well as one with nothing before it (0); in both
    // cases ok stays false and the key is refused.
    const qint64 staffId = bar > 0 ? key.left(bar).toLongLong(&ok) : 0;
    if (!ok)
        throw std::invalid_argument("not an availability key: " + key.toStdString());
    const QDateTime at = staffScheduleMomentOf(key.mid(bar + 1));

    auto client = requireClient();
    StaffScheduleRepository repository(client);
    // Both reads go straight to the repository, so they neither use nor fill the kept maps.
    const auto shifts = co_await repository.getSchedule(staffId);
    const auto timeOffs = co_await repository.getTimeOff(staffId);
    bool busy = false;
    const qint64 minutesAway = now().msecsTo(at) / 60000;
    // Active tickets tell about the present only, so they are fetched just for moments under five
    // minutes away; for others busy stays false.
    if (minutesAway < 5 && minutesAway > -5) {
        const auto tickets = co_await ticket::fetchActiveTickets(client);
        busy = isStaffBusyAt(staffId, at, now(), tickets);
    }
    co_return resolveAvailability(busy, at, shifts, timeOffs);
}

// The first call fixes the moment for this member and later calls reuse it, so the key stays the
// same as time passes. invalidate clears it, and the next call takes a new one.
QCoro::Task<AvailabilityState> StaffScheduleCache::availability(std::int64_t staffId) {
    auto it = availabilityMoments_.find(staffId);
    if (it == availabilityMoments_.end())
        it = availabilityMoments_.emplace(staffId, now()).first;
    co_return co_await availabilityAt(staffAvailabilityKey(staffId, it->second));
}

QCoro::Task<OnDutyStaffIds> StaffScheduleCache::onDutyAt(QDateTime at) {
    const auto client = requireClient();
    const auto active = co_await fetchActiveStaff(client);
    const auto list = co_await bundles(staffScheduleBundleKey(scheduleCacheIdsOf(active)));
    // An invalid time stands for now, which is read after the loads above and not when the call
    // began.
    const QDateTime moment = at.isValid() ? at : now();
    std::set<std::int64_t> clockedIn;
    if (scheduleCacheMomentIsNow(moment, now()))
        clockedIn = co_await scheduleCacheClockedIn(client);
    co_return staff::onDutyStaffIdsAt(moment, list, clockedIn);
}

QCoro::Task<OnDutyStaffIds> StaffScheduleCache::onDutyStaffIds() {
    co_return co_await onDutyAt(QDateTime());
}

QCoro::Task<OnDutyStaffIds> StaffScheduleCache::onDutyStaffIdsAt(QString key) {
    co_return co_await onDutyAt(staffScheduleMomentOf(key));
}

QCoro::Task<StaffPickerSource> StaffScheduleCache::staffPickerSource(QString key) {
    StaffPickerSource source;
    // Parsed before any request, so a bad key throws without network traffic. "now" becomes
    // nullopt and later the invalid time that onDutyAt takes as the present.
    const std::optional<QDateTime> at =
        key == QLatin1String("now") ? std::nullopt : std::optional(staffScheduleMomentOf(key));
    auto client = requireClient();
    source.active = co_await fetchActiveStaff(client);
    source.all = co_await scheduleCacheAllStaff(client);
    source.onDuty = co_await onDutyAt(at.value_or(QDateTime()));
    co_return source;
}

QCoro::Task<std::map<std::int64_t, std::int64_t>> StaffScheduleCache::serviceCategoryMap() {
    network::ApiRequest request = network::ApiClient::make("GET", "/api/services", std::nullopt);
    request.queryParameters["includeInactive"] = "true";
    const auto reply = co_await requireClient()->send(std::move(request));
    std::map<std::int64_t, std::int64_t> out;
    // A blank reply counts as no services; any other text that is not a JSON list raises an error.
    if (reply.body.find_first_not_of(" \t\r\n") == std::string::npos)
        co_return out;
    const auto document = models::JsonDocument::tryParse(reply.body);
    if (!document || !document->root().isList())
        throw models::JsonDecodeError("services", "must be a list");
    for (const models::JsonView item : document->root().elements()) {
        models::json::requireObject(item, "service");
        // Both ids are required, so one incomplete service fails the whole map. If an id occurs
        // twice, the last entry wins.
        out[models::json::integer(item, "id")] = models::json::integer(item, "categoryId");
    }
    co_return out;
}

// Follows the same steps as onDutyAt, but the moment has to be given and is parsed before a client
// is asked for.
QCoro::Task<StaffWorkingSets> StaffScheduleCache::staffWorkingAt(QString momentText) {
    const QDateTime moment = staffScheduleMomentOf(momentText);
    const auto client = requireClient();
    const auto active = co_await fetchActiveStaff(client);
    const auto list = co_await bundles(staffScheduleBundleKey(scheduleCacheIdsOf(active)));
    std::set<std::int64_t> clockedIn;
    if (scheduleCacheMomentIsNow(moment, now()))
        clockedIn = co_await scheduleCacheClockedIn(client);
    co_return staffShiftStateAt(moment, list, clockedIn);
}

} // namespace glimmerpad::staff
