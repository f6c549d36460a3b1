#pragma once

#include "core/models/data_domain.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace glimmerpad::data {

using models::DataDomain;
using models::DataDomainSet;

// Invalidation by data domain. A query subscribes, under its own cache key, to the domains it reads;
// the primary names the domains each write changed on its reply (ChangedDomainsInterceptor tells
// them here), and every query subscribed to one of them is told to read again. No list of queries is
// kept anywhere else: a new query only subscribes.
//
// Lives on the UI thread, like the queries it serves.
class DomainBus : public QObject {
    Q_OBJECT
public:
    // Runs the pass outside any elevated action scope, so the re-reads carry neither the write's scope
    // token nor its elevation grant. Installed by the composition root; runs the pass directly until then.
    using ScopeRunner = std::function<void(const std::function<void()>& pass)>;

    explicit DomainBus(QObject* parent = nullptr);
    // Lets go of every context before the subscriptions go: a context that dies with the bus (the bus
    // itself, or one of its children) would otherwise look for its subscription in a list already gone.
    ~DomainBus() override;

    void setOutsideActionScopeRunner(ScopeRunner runner) { outsideActionScope_ = std::move(runner); }

    // Subscribes the query `key` (its own cache key: one key per member of a family, such as
    // "ticketsByStatus/waiting") to the domains it reads, for as long as `context` lives (until
    // unsubscribe() without one). Subscribing a key again replaces its earlier subscription.
    void subscribe(const QString& key, const DataDomainSet& domains, QObject* context,
                   std::function<void()> onInvalidated);
    void unsubscribe(const QString& key);

    // The keys subscribed to `domain`, in the order they subscribed.
    QStringList subscribers(DataDomain domain) const;

    // Walks the domains in the set's order and, for each, its subscribers in the order they
    // subscribed. A query reached through two domains of one pass is told once: it reads once.
    // A query that subscribes during the pass is not told by it; one unsubscribed during it is not
    // told any more.
    void invalidateDomains(const DataDomainSet& domains);
    void invalidateAllDomains();

private:
    struct Subscription {
        std::uint64_t id = 0;
        QString key;
        DataDomainSet domains;
        bool tied = false;  // ends with its context
        QPointer<QObject> context;
        std::function<void()> onInvalidated;
        QMetaObject::Connection contextGone;
    };

    void remove(std::vector<Subscription>::iterator it);
    void tell(std::uint64_t id);

    ScopeRunner outsideActionScope_;
    std::vector<Subscription> subscriptions_;  // in subscription order
    std::uint64_t nextId_ = 1;
};

} // namespace glimmerpad::data
