#pragma once

// The catalogue as every screen reads it: categories, services, products, the add-on links and the
// booking windows of a service, each a cached read that loads through its repository and reads
// again when a write announces the `catalogue` domain. Screens never patch these lists; the
// primary's reply to a catalogue write names the domain, and every read loaded reads again (one
// that nobody watches when it is next read).
//
// A read holds one state: idle, loading (with the value before, if any), ready, or failed (with the
// value before). Kept-alive reads keep their state once read; the others drop it when their last
// watcher goes and load again at the next watch. A failed load is tried again only when it had no
// reply (a transport failure), after 200, 400 and 800 ms; the picker's categories and the add-on
// links are never tried again by themselves. UI thread only.

#include "core/data/domain_bus.h"
#include "core/data/provider_retry.h"
#include "core/utils/timer.h"
#include "features/settings/data/catalogue_repositories.h"
#include "features/settings/data/service_add_ons.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <chrono>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace glimmerpad::settings {

class CatalogueReadBase : public QObject {
    Q_OBJECT
public:
    enum class Status { idle, loading, ready, failed };

    struct Options {
        bool keepAlive = true;  // false: the state goes with the last watcher
        bool retry = true;      // the transport retry policy
        utils::TimerFactory timers;
    };

    CatalogueReadBase(QString key, Options options, data::DomainBus* bus, QObject* parent);
    ~CatalogueReadBase() override;

    const QString& key() const { return key_; }
    Status status() const { return status_; }
    bool loading() const { return status_ == Status::loading; }
    bool failed() const { return status_ == Status::failed; }
    std::exception_ptr failure() const { return failure_; }
    // Invalidated while nobody watched: the next read loads.
    bool stale() const { return stale_; }
    virtual bool hasValue() const = 0;

    // Marks the state stale: a watched read loads again at once, another at its next read.
    void invalidate();
    // Keeps the read loaded while the token lives; the first watch of an idle or stale read loads it.
    std::shared_ptr<void> watch();
    int watchers() const { return watchers_; }
    // Loads when idle or stale; otherwise nothing.
    void ensureLoaded();

signals:
    // Any change of status, value or failure.
    void changed();

protected:
    virtual void startLoad() = 0;
    virtual void dropValue() = 0;
    // One attempt ended. True when the read is retried (the state stays loading).
    bool settleFailure(std::exception_ptr failure, std::function<void()> retryAttempt);
    void settleValue();
    void beginLoad();
    bool isCurrent(quint64 generation) const { return generation == generation_; }
    quint64 generation() const { return generation_; }
    std::shared_ptr<bool> alive() const { return alive_; }

private:
    void release();

    QString key_;
    Options options_;
    Status status_ = Status::idle;
    std::exception_ptr failure_;
    bool stale_ = false;
    int watchers_ = 0;
    int retries_ = 0;
    quint64 generation_ = 0;
    std::unique_ptr<utils::Timer> retryTimer_;
    data::DomainBus* bus_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The answer of one load, awaited by every read that asked while it ran. The waiters resume at
// once when it settles, on the turn that brought the answer.
template <class T>
struct CatalogueLoad {
    bool done = false;
    std::optional<T> value;
    std::exception_ptr failure;
    std::vector<std::coroutine_handle<>> waiters;

    void settle(std::optional<T> v, std::exception_ptr f) {
        if (done)
            return;
        done = true;
        value = std::move(v);
        failure = value ? nullptr : (f ? f : std::make_exception_ptr(std::runtime_error("no value")));
        auto resume = std::move(waiters);
        waiters.clear();
        for (auto h : resume)
            h.resume();
    }

    struct Awaiter {
        std::shared_ptr<CatalogueLoad> load;
        bool await_ready() const noexcept { return load->done; }
        void await_suspend(std::coroutine_handle<> h) { load->waiters.push_back(h); }
        T await_resume() const {
            if (!load->value)
                std::rethrow_exception(load->failure);
            return *load->value;
        }
    };
};

// One cached read of a T.
template <class T>
class CatalogueRead : public CatalogueReadBase {
public:
    using Fetch = std::function<QCoro::Task<T>()>;

    CatalogueRead(QString key, Fetch fetch, Options options, data::DomainBus* bus, QObject* parent = nullptr)
        : CatalogueReadBase(std::move(key), std::move(options), bus, parent), fetch_(std::move(fetch)) {}

    bool hasValue() const override { return value_.has_value(); }
    // The last value read; kept while a reload runs or after it failed.
    const std::optional<T>& value() const { return value_; }

    // The value at once when ready; the failure at once when failed (a failed read loads again only
    // once invalidated); else the value of the load under way, or of a fresh one. Throws what the
    // load threw.
    QCoro::Task<T> get() {
        if (status() == Status::ready && value_ && !stale())
            co_return T(*value_);
        if (status() == Status::failed && !stale())
            std::rethrow_exception(failure());
        if (status() != Status::loading)
            startLoad();
        typename CatalogueLoad<T>::Awaiter answer{pending_};
        co_return co_await answer;
    }

protected:
    void startLoad() override {
        // Before the state says loading: a watcher told of it may ask for the value at once.
        auto load = std::make_shared<CatalogueLoad<T>>();
        pending_ = load;
        beginLoad();
        attempt(generation(), std::move(load));
    }
    void dropValue() override { value_.reset(); }

private:
    void attempt(quint64 generation, std::shared_ptr<CatalogueLoad<T>> load) {
        runAttempt(this, alive(), generation, fetch_, std::move(load));
    }

    static QCoro::Task<> runAttempt(CatalogueRead* self, std::shared_ptr<bool> alive, quint64 generation, Fetch fetch,
                                    std::shared_ptr<CatalogueLoad<T>> load) {
        std::optional<T> fresh;
        std::exception_ptr failure;
        try {
            fresh = co_await fetch();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!*alive || !self->isCurrent(generation)) {
            load->settle(std::move(fresh), failure);
            co_return;
        }
        if (failure) {
            const bool again = self->settleFailure(failure, [self, alive, generation, load] {
                if (*alive && self->isCurrent(generation))
                    self->attempt(generation, load);
                else
                    load->settle(std::nullopt, std::make_exception_ptr(std::runtime_error("superseded")));
            });
            if (!again)
                load->settle(std::nullopt, failure);
            co_return;
        }
        self->value_ = fresh;
        self->settleValue();
        // Last: a waiter may end what holds this read.
        load->settle(std::move(fresh), nullptr);
    }

    Fetch fetch_;
    std::optional<T> value_;
    std::shared_ptr<CatalogueLoad<T>> pending_;
};

// Reads of one kind keyed by text ("12", "service"): each key loads and is cached on its own, under
// the bus key "<name>/<key>".
template <class T>
class CatalogueFamily {
public:
    using FetchOf = std::function<QCoro::Task<T>(QString key)>;

    CatalogueFamily(QString name, FetchOf fetchOf, CatalogueReadBase::Options options, data::DomainBus* bus,
                    QObject* owner)
        : name_(std::move(name)), fetchOf_(std::move(fetchOf)), options_(std::move(options)), bus_(bus),
          owner_(owner) {}

    CatalogueRead<T>& operator()(const QString& key) {
        auto& member = members_[key];
        if (!member) {
            FetchOf fetchOf = fetchOf_;
            member = new CatalogueRead<T>(
                name_ + QLatin1Char('/') + key, [fetchOf, key] { return fetchOf(key); }, options_, bus_, owner_);
        }
        return *member;
    }
    // The members made so far.
    std::vector<CatalogueRead<T>*> members() const {
        std::vector<CatalogueRead<T>*> out;
        for (const auto& [key, m] : members_)
            out.push_back(m);
        return out;
    }

private:
    QString name_;
    FetchOf fetchOf_;
    CatalogueReadBase::Options options_;
    data::DomainBus* bus_;
    QObject* owner_;
    std::map<QString, CatalogueRead<T>*> members_; // owned by owner_
};

using CategoryList = std::vector<CategoryDto>;
using ServiceList = std::vector<ServiceDto>;
using ProductList = std::vector<ProductDto>;
using AvailabilityRows = std::vector<booking::ServiceAvailabilityRow>;

// The state of the pickable services: a list derived from the active services and the picker's
// service categories.
struct PickableServicesState {
    CatalogueReadBase::Status status = CatalogueReadBase::Status::loading;
    std::optional<ServiceList> value;
    std::exception_ptr failure;
};

inline constexpr std::chrono::milliseconds kAddOnResolveLimit{1500};

class CatalogueQueries : public QObject {
    Q_OBJECT
public:
    struct Deps {
        CatalogueClient client;          // read at each request
        data::DomainBus* bus = nullptr;  // no invalidation without one
        utils::TimerFactory timers;      // the retries and the add-on limit; the event loop's when empty
    };

    explicit CatalogueQueries(Deps deps, QObject* parent = nullptr);
    ~CatalogueQueries() override;

    CategoryRepository& categoryRepository() { return categories_; }
    ServiceRepository& serviceRepository() { return services_; }
    ProductRepository& productRepository() { return products_; }
    ServiceAddOnRepository& serviceAddOnRepository() { return addOns_; }
    ServiceAvailabilityRepository& serviceAvailabilityRepository() { return availability_; }

    // Active categories of both kinds; every category.
    CatalogueRead<CategoryList>& categories() { return *categoriesRead_; }
    CatalogueRead<CategoryList>& allCategories() { return *allCategoriesRead_; }
    // Active categories of a kind ("service" or "product"; another key fails without a request).
    CatalogueRead<CategoryList>& categoriesByType(const QString& type) { return categoriesByType_(type); }
    // Active service categories for pickers: released when unwatched, never tried again.
    CatalogueRead<CategoryList>& pickerServiceCategories() { return *pickerCategoriesRead_; }
    CatalogueRead<ServiceList>& activeServices() { return *activeServicesRead_; }
    CatalogueRead<ServiceList>& allServices() { return *allServicesRead_; }
    // Keyed by the category id's decimal text; another key fails without a request.
    CatalogueRead<ServiceList>& servicesByCategory(const QString& categoryId) { return servicesByCategory_(categoryId); }
    CatalogueRead<ProductList>& activeProducts() { return *activeProductsRead_; }
    CatalogueRead<ProductList>& productsByCategory(const QString& categoryId) { return productsByCategory_(categoryId); }
    CatalogueRead<ProductList>& allProductsByCategory(const QString& categoryId) {
        return allProductsByCategory_(categoryId);
    }
    // Never tried again by itself: see retryFailedAddOnLinks.
    CatalogueRead<ServiceAddOnLinks>& serviceAddOnLinks() { return *addOnLinksRead_; }
    // Released when unwatched.
    CatalogueRead<AvailabilityRows>& serviceAvailability(std::int64_t serviceId) {
        return serviceAvailability_(QString::number(serviceId));
    }

    // Services that pickers offer: active services filed in an active service category; every active
    // service while the categories cannot be read.
    PickableServicesState pickableServices() const;
    // Keeps both inputs loaded while the token lives.
    std::shared_ptr<void> watchPickableServices();

    // ---- add-ons of a service, for the desk, the cart and the ticket panel ----
    // From what is loaded only: none when an answer needs a load (links not read yet, or made stale
    // by a write while nobody watched them); empty for a service without links (even while the
    // services still load).
    std::optional<ServiceList> loadedAddOnsFor(std::int64_t serviceId) const;
    // Loads what is missing within 1.5 s; never fails: a failure or the limit gives none and calls
    // onFailed once. The loads go on and keep their values for the next call.
    QCoro::Task<ServiceList> reloadAddOnsFor(std::int64_t serviceId, std::function<void()> onFailed = {});
    // The loading path of reloadAddOnsFor: the links (loaded again when they failed), then the
    // pickable services when the service has links. Throws what they threw.
    QCoro::Task<ServiceList> resolveAddOns(std::int64_t serviceId);
    // The first settled pickable services within 1.5 s; throws their failure or a time-out.
    QCoro::Task<ServiceList> pickableServicesWithin();
    // A failed load of the links starts again; otherwise nothing.
    void retryFailedAddOnLinks();

signals:
    void pickableServicesChanged();

private:
    std::unique_ptr<utils::Timer> makeTimer() const;
    static QCoro::Task<ServiceList> resolveAddOnsOf(CatalogueQueries* self, std::shared_ptr<bool> alive,
                                                    std::int64_t serviceId);

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Deps deps_;
    CategoryRepository categories_;
    ServiceRepository services_;
    ProductRepository products_;
    ServiceAddOnRepository addOns_;
    ServiceAvailabilityRepository availability_;

    CatalogueRead<ServiceList>* activeServicesRead_ = nullptr;
    CatalogueFamily<ServiceList> servicesByCategory_;
    CatalogueRead<ProductList>* activeProductsRead_ = nullptr;
    CatalogueFamily<ProductList> productsByCategory_;
    CatalogueRead<ServiceList>* allServicesRead_ = nullptr;
    CatalogueFamily<ProductList> allProductsByCategory_;
    CatalogueRead<CategoryList>* categoriesRead_ = nullptr;
    CatalogueRead<CategoryList>* allCategoriesRead_ = nullptr;
    CatalogueFamily<CategoryList> categoriesByType_;
    CatalogueFamily<AvailabilityRows> serviceAvailability_;
    CatalogueRead<ServiceAddOnLinks>* addOnLinksRead_ = nullptr;
    CatalogueRead<CategoryList>* pickerCategoriesRead_ = nullptr;
};

} // namespace glimmerpad::settings
