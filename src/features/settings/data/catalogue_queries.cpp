/*
 * Reads the catalogue's lists through the primary's client, keeps each with a status (idle,
 * loading, ready, failed), and combines some of them into the pickable services and a service's
 * add-ons. A catalogue change told on the domain bus reloads a watched read at once and marks an
 * unwatched one stale, to be loaded when next needed. A generation number moves on with each new
 * load and each release, which sets late answers aside. The add-on lookups wait on these reads
 * through promises that take the first outcome, an answer or a time limit.
 */
#include "features/settings/data/catalogue_queries.h"

#include "core/utils/detach.h"

#include <QCoro/QCoroFuture>
#include <QDebug>
#include <QFuture>
#include <QPromise>

#include <set>
#include <stdexcept>

namespace glimmerpad::settings {

// ---- one cached read ----

CatalogueReadBase::CatalogueReadBase(QString key, Options options, data::DomainBus* bus, QObject* parent)
    : QObject(parent), key_(std::move(key)), options_(std::move(options)), bus_(bus) {
    // settleFailure() calls the factory without testing it, so an empty one has to be replaced
    // before any load.
    options_.timers = utils::orEventLoopTimers(std::move(options_.timers));
    if (bus_) {
        const data::DataDomainSet domains{data::DataDomain::catalogue};
        bus_->subscribe(key_, domains, this, [this] { invalidate(); });
    }
}

CatalogueReadBase::~CatalogueReadBase() {
    *alive_ = false;
}

// A watched read restarts even while it is loading, since the answer under way may predate the
// change. An idle read needs no stale mark, because ensureLoaded() loads it anyway.
void CatalogueReadBase::invalidate() {
    if (watchers_ > 0) {
        startLoad();
        return;
    }
    if (status_ != Status::idle)
        stale_ = true;
}

// The handle owns no memory: its deleter gives the watch back when the last copy goes. The
// captured flag lets a handle outlive the read, in which case the deleter does nothing.
std::shared_ptr<void> CatalogueReadBase::watch() {
    ++watchers_;
    ensureLoaded();
    const std::shared_ptr<bool> alive = alive_;
    return std::shared_ptr<void>(static_cast<void*>(this), [this, alive](void*) {
        if (*alive)
            release();
    });
}

// beginLoad() clears the stale mark, so a stale read that is loading was invalidated after that
// load began. The load is left to finish, and as settling does not clear the mark, a later call
// loads again.
void CatalogueReadBase::ensureLoaded() {
    if (status_ == Status::idle || (stale_ && status_ != Status::loading))
        startLoad();
}

void CatalogueReadBase::release() {
    // A kept read holds its value, status and running load when the last watcher leaves. Others
    // fall back to idle, so the next watch() loads afresh.
    if (--watchers_ > 0 || options_.keepAlive)
        return;
    ++generation_; // an answer still under way counts for nothing
    if (retryTimer_)
        retryTimer_->stop();
    dropValue();
    status_ = Status::idle;
    failure_ = nullptr;
    stale_ = false;
    emit changed();
}

void CatalogueReadBase::beginLoad() {
    // Moving the generation on parts this load from the one before it. The old retry timer is
    // stopped too, or it would repeat an attempt that has been replaced.
    ++generation_;
    retries_ = 0;
    stale_ = false;
    if (retryTimer_)
        retryTimer_->stop();
    status_ = Status::loading;
    emit changed();
}

// Returns true while a retry is due. The status then stays loading and no signal is sent, so
// watchers learn of a failure only when retries are off or the policy gives no further delay. The
// policy sees the retries already made, 0 at the first failure. A value from an earlier load is
// not dropped here.
bool CatalogueReadBase::settleFailure(std::exception_ptr failure, std::function<void()> retryAttempt) {
    failure_ = failure;
    if (options_.retry) {
        if (const auto delay = data::salonProviderRetry(retries_, failure)) {
            ++retries_;
            if (!retryTimer_)
                retryTimer_ = options_.timers();
            retryTimer_->start(*delay, std::move(retryAttempt));
            return true;
        }
    }
    status_ = Status::failed;
    emit changed();
    return false;
}

void CatalogueReadBase::settleValue() {
    failure_ = nullptr;
    status_ = Status::ready;
    emit changed();
}

// ---- the reads ----

namespace {

// The digits are tested first because toLongLong() also takes signs, as in "+5" or "-5". Empty
// text throws, and so does a number beyond the 64-bit range, such as "9223372036854775808"; "007"
// gives 7.
std::int64_t catalogueKeyId(const QString& key) {
    bool digits = !key.isEmpty();
    for (const QChar c : key)
        digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    bool ok = false;
    const qlonglong id = digits ? key.toLongLong(&ok) : 0;
    if (!ok)
        throw std::invalid_argument("not a decimal id: " + key.toStdString());
    return id;
}

// The readers take their parameters by value, so the client and key live in the coroutine's own
// frame while the request is awaited.
QCoro::Task<CategoryList> readCategories(CatalogueClient client, bool includeInactive) {
    CategoryRepository repository(std::move(client));
    co_return co_await repository.list(includeInactive);
}

QCoro::Task<CategoryList> readCategoriesOfType(CatalogueClient client, QString type) {
    const CategoryType kind = categoryTypeFromApi(type);
    CategoryRepository repository(std::move(client));
    co_return co_await repository.listByType(kind);
}

QCoro::Task<ServiceList> readServices(CatalogueClient client, bool includeInactive) {
    ServiceRepository repository(std::move(client));
    co_return co_await repository.getAll(includeInactive);
}

QCoro::Task<ServiceList> readServicesOfCategory(CatalogueClient client, QString key) {
    const std::int64_t id = catalogueKeyId(key);
    ServiceRepository repository(std::move(client));
    co_return co_await repository.fetchByCategory(id);
}

QCoro::Task<ProductList> readProducts(CatalogueClient client) {
    ProductRepository repository(std::move(client));
    co_return co_await repository.listAll();
}

QCoro::Task<ProductList> readProductsOfCategory(CatalogueClient client, QString key, bool includeInactive) {
    const std::int64_t id = catalogueKeyId(key);
    ProductRepository repository(std::move(client));
    co_return co_await repository.listByCategory(id, includeInactive);
}

QCoro::Task<ServiceAddOnLinks> readAddOnLinks(CatalogueClient client) {
    ServiceAddOnRepository repository(std::move(client));
    co_return co_await repository.fetchAll();
}

QCoro::Task<AvailabilityRows> readAvailability(CatalogueClient client, QString key) {
    const std::int64_t id = catalogueKeyId(key);
    ServiceAvailabilityRepository repository(std::move(client));
    co_return co_await repository.fetchForService(id);
}

CatalogueReadBase::Options keptRead(const utils::TimerFactory& timers, bool retry = true) {
    return {true, retry, timers};
}

CatalogueReadBase::Options releasedRead(const utils::TimerFactory& timers, bool retry = true) {
    return {false, retry, timers};
}

// The first answer wins: the resolved add-ons, or nothing (a failure or the time limit).
struct AddOnRace {
    QPromise<std::optional<ServiceList>> promise;
    bool settled = false;
    void settle(std::optional<ServiceList> outcome) {
        if (settled)
            return;
        settled = true;
        promise.addResult(std::move(outcome));
        promise.finish();
    }
};

// Runs detached and may go on after the time limit; the shared race keeps the promise alive for
// it. Failures become an empty outcome, so settle() is reached either way and the waiting side is
// not left hanging.
QCoro::Task<> resolveAddOnsInto(CatalogueQueries* queries, std::int64_t serviceId, std::shared_ptr<AddOnRace> race) {
    std::optional<ServiceList> resolved;
    try {
        resolved = co_await queries->resolveAddOns(serviceId);
    } catch (...) {
        qWarning() << "[CatalogueQueries] the add-ons of service" << serviceId << "could not be read";
    }
    race->settle(std::move(resolved));
}

// Waiting for the first settled state of the pickable services.
struct PickableWait {
    QPromise<ServiceList> promise;
    bool settled = false;
    QMetaObject::Connection connection;
    std::unique_ptr<utils::Timer> timer;
    std::shared_ptr<void> watching;

    // While loading, even an older value is not taken. Once settled, a value wins over a failure,
    // so services at hand still answer although their last reload failed.
    void settle(const PickableServicesState& state) {
        if (settled || state.status == CatalogueReadBase::Status::loading)
            return;
        if (state.value) {
            finish(*state.value, nullptr);
        } else if (state.status == CatalogueReadBase::Status::failed) {
            finish(std::nullopt, state.failure);
        }
    }
    void finish(std::optional<ServiceList> value, std::exception_ptr failure) {
        if (settled)
            return;
        settled = true;
        if (value)
            promise.addResult(std::move(*value));
        else
            promise.setException(failure ? failure : std::make_exception_ptr(std::runtime_error("no services")));
        promise.finish();
    }
};

} // namespace

CatalogueQueries::CatalogueQueries(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), categories_(deps_.client), services_(deps_.client),
      products_(deps_.client), addOns_(deps_.client), availability_(deps_.client),
      servicesByCategory_(
          QStringLiteral("catalogue/servicesByCategory"),
          [client = deps_.client](QString key) { return readServicesOfCategory(client, std::move(key)); },
          keptRead(deps_.timers), deps_.bus, this),
      productsByCategory_(
          QStringLiteral("catalogue/productsByCategory"),
          [client = deps_.client](QString key) { return readProductsOfCategory(client, std::move(key), false); },
          keptRead(deps_.timers), deps_.bus, this),
      allProductsByCategory_(
          QStringLiteral("catalogue/allProductsByCategory"),
          [client = deps_.client](QString key) { return readProductsOfCategory(client, std::move(key), true); },
          keptRead(deps_.timers), deps_.bus, this),
      categoriesByType_(
          QStringLiteral("catalogue/categoriesByType"),
          [client = deps_.client](QString key) { return readCategoriesOfType(client, std::move(key)); },
          keptRead(deps_.timers), deps_.bus, this),
      serviceAvailability_(
          QStringLiteral("catalogue/serviceAvailability"),
          [client = deps_.client](QString key) { return readAvailability(client, std::move(key)); },
          releasedRead(deps_.timers), deps_.bus, this) {
    // makeTimer() calls this factory without testing it, so it needs its fallback here.
    deps_.timers = utils::orEventLoopTimers(std::move(deps_.timers));
    // The loaders below capture this copy and so need nothing from the object itself.
    const CatalogueClient client = deps_.client;
    // Made in the order the catalogue domain tells them.
    activeServicesRead_ = new CatalogueRead<ServiceList>(
        QStringLiteral("catalogue/activeServices"), [client] { return readServices(client, false); }, keptRead(deps_.timers),
        deps_.bus, this);
    activeProductsRead_ = new CatalogueRead<ProductList>(
        QStringLiteral("catalogue/activeProducts"), [client] { return readProducts(client); }, keptRead(deps_.timers), deps_.bus,
        this);
    allServicesRead_ = new CatalogueRead<ServiceList>(
        QStringLiteral("catalogue/allServices"), [client] { return readServices(client, true); }, keptRead(deps_.timers),
        deps_.bus, this);
    categoriesRead_ = new CatalogueRead<CategoryList>(
        QStringLiteral("catalogue/categories"), [client] { return readCategories(client, false); }, keptRead(deps_.timers),
        deps_.bus, this);
    allCategoriesRead_ = new CatalogueRead<CategoryList>(
        QStringLiteral("catalogue/allCategories"), [client] { return readCategories(client, true); }, keptRead(deps_.timers),
        deps_.bus, this);
    // Not retried by itself: a failure shows at once, and resolveAddOnsOf() or
    // retryFailedAddOnLinks() asks for the next attempt.
    addOnLinksRead_ = new CatalogueRead<ServiceAddOnLinks>(
        QStringLiteral("catalogue/serviceAddOnLinks"), [client] { return readAddOnLinks(client); },
        keptRead(deps_.timers, false), deps_.bus, this);
    // Without retries a failure settles at once, which lets pickableServices() fall back to every
    // active service instead of waiting longer for the categories.
    pickerCategoriesRead_ = new CatalogueRead<CategoryList>(
        QStringLiteral("catalogue/pickerServiceCategories"), [client] { return readCategoriesOfType(client, QStringLiteral("service")); },
        releasedRead(deps_.timers, false), deps_.bus, this);
    // Either read can alter the combined list, so both feed the one signal that
    // pickableServicesWithin() waits for.
    connect(activeServicesRead_, &CatalogueReadBase::changed, this, &CatalogueQueries::pickableServicesChanged);
    connect(pickerCategoriesRead_, &CatalogueReadBase::changed, this, &CatalogueQueries::pickableServicesChanged);
}

CatalogueQueries::~CatalogueQueries() {
    *alive_ = false;
}

std::unique_ptr<utils::Timer> CatalogueQueries::makeTimer() const { return deps_.timers(); }

PickableServicesState CatalogueQueries::pickableServices() const {
    using Status = CatalogueReadBase::Status;
    const auto& services = *activeServicesRead_;
    const auto& categories = *pickerCategoriesRead_;
    PickableServicesState out;
    // An idle read is shown as loading, so that a waiter does not take it for settled.
    out.status = services.status() == Status::idle ? Status::loading : services.status();
    out.failure = services.failure();
    // The services are held back until the categories have a value or have failed; otherwise a
    // picker could briefly offer services of inactive categories.
    if (!categories.hasValue() && !categories.failed())
        return PickableServicesState{};
    // Without the categories, every active service: pickers offer too many rather than none.
    const bool byCategory = categories.hasValue();
    // Take active services in categories 1 and 2, of which only 1 is active: those of 1 are kept.
    // Had the categories failed without a value, both groups would be kept.
    std::set<std::int64_t> active;
    if (byCategory)
        for (const auto& c : *categories.value())
            if (c.isActive)
                active.insert(c.id);
    if (services.value()) {
        ServiceList kept;
        for (const auto& s : *services.value())
            if (s.isActive && (!byCategory || active.count(s.categoryId) > 0))
                kept.push_back(s);
        out.value = std::move(kept);
    }
    return out;
}

std::shared_ptr<void> CatalogueQueries::watchPickableServices() {
    auto services = activeServicesRead_->watch();
    auto categories = pickerCategoriesRead_->watch();
    // One handle carries both watches, and dropping its last copy gives both back.
    return std::make_shared<std::pair<std::shared_ptr<void>, std::shared_ptr<void>>>(std::move(services),
                                                                                       std::move(categories));
}

// Answers from what is loaded and starts no read. None means not known yet, while an empty list
// means the service is known to have no add-ons to offer.
std::optional<ServiceList> CatalogueQueries::loadedAddOnsFor(std::int64_t serviceId) const {
    const auto& links = addOnLinksRead_->value();
    // Links a catalogue write made stale while nobody watched them need a read first.
    if (!links || addOnLinksRead_->stale())
        return std::nullopt;
    // A service without links is answered without waiting for the pickable services.
    if (links->of(serviceId).empty())
        return ServiceList{};
    const PickableServicesState pickable = pickableServices();
    if (pickable.value && pickable.status != CatalogueReadBase::Status::loading)
        return activeAddOnsFor(serviceId, *links, *pickable.value);
    return std::nullopt;
}

// A failed or slow lookup calls onFailed and gives an empty list instead of throwing. The limit
// ends only the waiting: the lookup is not cancelled, and its late answer is dropped by the race.
QCoro::Task<ServiceList> CatalogueQueries::reloadAddOnsFor(std::int64_t serviceId, std::function<void()> onFailed) {
    auto race = std::make_shared<AddOnRace>();
    race->promise.start();
    QFuture<std::optional<ServiceList>> answer = race->promise.future();
    utils::detach(resolveAddOnsInto(this, serviceId, race), nullptr);
    std::unique_ptr<utils::Timer> timer = makeTimer();
    // The lookup runs at once up to its first suspension, so with everything loaded it may have
    // settled already and needs no timer.
    if (!race->settled)
        timer->start(kAddOnResolveLimit, [race, serviceId] {
            qWarning() << "[CatalogueQueries] the add-ons of service" << serviceId << "took too long; none offered";
            race->settle(std::nullopt);
        });
    const std::optional<ServiceList> outcome = co_await answer;
    timer->stop();
    if (outcome)
        co_return ServiceList(*outcome);
    if (onFailed)
        onFailed();
    co_return ServiceList();
}

QCoro::Task<ServiceList> CatalogueQueries::resolveAddOns(std::int64_t serviceId) {
    // The flag is handed over by value, so the coroutine can still test it after this object is
    // gone.
    return resolveAddOnsOf(this, alive_, serviceId);
}

QCoro::Task<ServiceList> CatalogueQueries::resolveAddOnsOf(CatalogueQueries* self, std::shared_ptr<bool> alive,
                                                           std::int64_t serviceId) {
    // An earlier failure should not decide this lookup: a watched read reloads at once, an
    // unwatched one is marked stale and so due for a load.
    if (self->addOnLinksRead_->failed())
        self->addOnLinksRead_->invalidate();
    const ServiceAddOnLinks links = co_await self->addOnLinksRead_->get();
    // The object may have been destroyed during the wait, so this comes before self is used again.
    if (!*alive)
        throw std::runtime_error("the catalogue is gone");
    if (links.of(serviceId).empty())
        co_return ServiceList();
    const ServiceList services = co_await self->pickableServicesWithin();
    co_return activeAddOnsFor(serviceId, links, services);
}

QCoro::Task<ServiceList> CatalogueQueries::pickableServicesWithin() {
    auto wait = std::make_shared<PickableWait>();
    wait->promise.start();
    QFuture<ServiceList> answer = wait->promise.future();
    // Watching comes before the first look, because it starts reads that are idle or stale. The
    // look then catches a state that is already settled, for which no further signal need come.
    wait->watching = watchPickableServices();
    wait->settle(pickableServices());
    if (!wait->settled) {
        // Nothing suspends between the first look and this connection, so no change is missed.
        wait->connection = connect(this, &CatalogueQueries::pickableServicesChanged, this,
                                   [this, wait] { wait->settle(pickableServices()); });
        wait->timer = makeTimer();
        // This limit covers the wait for services alone; the wait for the links before it is
        // bounded only in reloadAddOnsFor().
        wait->timer->start(kAddOnResolveLimit, [wait] {
            wait->finish(std::nullopt, std::make_exception_ptr(std::runtime_error("the services took too long")));
        });
    }
    // The failure is held until the connection, timer and watch have been given up, so both
    // outcomes pass through the same cleanup.
    std::exception_ptr failure;
    std::optional<ServiceList> services;
    try {
        services = co_await answer;
    } catch (...) {
        failure = std::current_exception();
    }
    disconnect(wait->connection);
    if (wait->timer)
        wait->timer->stop();
    // Giving the watch up here lets the picker categories go back to idle when nobody else watches
    // them.
    wait->watching.reset();
    if (failure)
        std::rethrow_exception(failure);
    co_return ServiceList(*services);
}

void CatalogueQueries::retryFailedAddOnLinks() {
    if (!addOnLinksRead_->failed())
        return;
    // Both calls are needed. A watched read restarts on invalidate(), and ensureLoaded() then
    // finds it loading and does nothing; an unwatched one only turns stale, and ensureLoaded()
    // starts it.
    addOnLinksRead_->invalidate();
    addOnLinksRead_->ensureLoaded();
}

} // namespace glimmerpad::settings
