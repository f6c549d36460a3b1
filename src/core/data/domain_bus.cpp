/*
 * Keeps a flat list of subscriptions, one per key, and runs the callbacks of those whose domains
 * overlap an invalidated set. A pass first collects ids, then tell() looks each one up again, so
 * callbacks may subscribe and unsubscribe while it runs. Ids come from a counter that only grows,
 * so the new subscription of a replaced key is not mistaken for the old one.
 */
#include "core/data/domain_bus.h"

#include <QLoggingCategory>

#include <algorithm>
#include <exception>

Q_LOGGING_CATEGORY(lcDomainBus, "glimmerpad.data.domains")

namespace glimmerpad::data {

DomainBus::DomainBus(QObject* parent) : QObject(parent) {}

DomainBus::~DomainBus() {
    for (const Subscription& s : subscriptions_)
        disconnect(s.contextGone);
    subscriptions_.clear();
}

void DomainBus::subscribe(const QString& key, const DataDomainSet& domains, QObject* context,
                          std::function<void()> onInvalidated) {
    // The key's new subscription gets a new id and goes to the end of the list, so a pass already
    // under way skips it.
    unsubscribe(key);
    Subscription s;
    s.id = nextId_++;
    s.key = key;
    s.domains = domains;
    s.onInvalidated = std::move(onInvalidated);
    if (context) {
        s.tied = true;
        s.context = context;
        // Captures the id because iterators into the vector do not survive a later push_back or
        // erase.
        s.contextGone = connect(context, &QObject::destroyed, this, [this, id = s.id] {
            auto it = std::find_if(subscriptions_.begin(), subscriptions_.end(),
                                   [id](const Subscription& x) { return x.id == id; });
            if (it != subscriptions_.end())
                remove(it);
        });
    }
    subscriptions_.push_back(std::move(s));
}

void DomainBus::unsubscribe(const QString& key) {
    auto it = std::find_if(subscriptions_.begin(), subscriptions_.end(),
                           [&key](const Subscription& x) { return x.key == key; });
    if (it != subscriptions_.end())
        remove(it);
}

void DomainBus::remove(std::vector<Subscription>::iterator it) {
    // A subscription made without a context holds an empty connection, and disconnecting that does
    // nothing.
    disconnect(it->contextGone);
    subscriptions_.erase(it);
}

QStringList DomainBus::subscribers(DataDomain domain) const {
    QStringList keys;
    for (const Subscription& s : subscriptions_)
        if (s.domains.contains(domain))
            keys.append(s.key);
    return keys;
}

// Looked up again for every call: an earlier callback of the pass may have removed or replaced it.
void DomainBus::tell(std::uint64_t id) {
    auto it = std::find_if(subscriptions_.begin(), subscriptions_.end(),
                           [id](const Subscription& x) { return x.id == id; });
    // A dead context and one never given both leave the pointer null; `tied` tells them apart, so
    // only the dead one silences the callback.
    if (it == subscriptions_.end() || (it->tied && !it->context))
        return;
    const std::function<void()> callback = it->onInvalidated;  // the callback may unsubscribe itself
    const QString key = it->key;
    try {
        if (callback)
            callback();
    } catch (const std::exception& e) {
        // One query that cannot reload must not leave the others stale.
        qCWarning(lcDomainBus) << "[DomainBus]" << key << "failed to reload:" << e.what();
    } catch (...) {
        qCWarning(lcDomainBus) << "[DomainBus]" << key << "failed to reload";
    }
}

void DomainBus::invalidateDomains(const DataDomainSet& domains) {
    // With domains A then B, and subscribers x on B and y on both, A adds y, then B adds x and
    // skips y: the order is y, x.
    std::vector<std::uint64_t> order;
    for (DataDomain domain : domains)
        for (const Subscription& s : subscriptions_)
            if (s.domains.contains(domain) && std::find(order.begin(), order.end(), s.id) == order.end())
                order.push_back(s.id);
    // `order` is captured by reference, so an installed runner has to finish the pass before it
    // returns.
    const auto pass = [this, &order] {
        for (std::uint64_t id : order)
            tell(id);
    };
    if (outsideActionScope_)
        outsideActionScope_(pass);
    else
        pass();
}

void DomainBus::invalidateAllDomains() {
    DataDomainSet all;
    for (DataDomain d : models::kAllDataDomains)
        all.insert(d);
    invalidateDomains(all);
}

} // namespace glimmerpad::data
