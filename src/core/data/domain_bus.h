#pragma once

#include "shared/models/data_domain.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace glimmerpad::data {

using models::DataDomain;
using models::DataDomainSet;

// The providers (cached queries) of each data domain, in the order they are invalidated. Features own the
// queries; each query subscribes under its provider name, and a provider family subscribes every member
// under the one name, so it is invalidated as a whole.
const QStringList& domainProviders(DataDomain domain);

// Invalidation by data domain. A write names the domains it changed; every query subscribed under one of
// their providers is told to mark itself stale and read again. Queries mark themselves stale and reload
// after the pass, so a query reached twice still reads once.
class DomainBus : public QObject {
    Q_OBJECT
public:
    // Runs the pass outside any elevated action scope, so the re-reads carry neither the write's scope
    // token nor its elevation grant. Installed by the composition root; runs the pass directly until then.
    using ScopeRunner = std::function<void(const std::function<void()>& pass)>;

    explicit DomainBus(QObject* parent = nullptr);

    void setOutsideActionScopeRunner(ScopeRunner runner) { outsideActionScope_ = std::move(runner); }

    // Walks the domains in the set's order and, for each, its providers in list order. Repeats are kept.
    void invalidateDomains(const DataDomainSet& domains);
    void invalidateAllDomains();

    // Calls `onInvalidated` whenever `provider` is invalidated, while `context` lives.
    QMetaObject::Connection subscribe(const QString& provider, QObject* context, std::function<void()> onInvalidated);

signals:
    void providerInvalidated(const QString& provider);

private:
    ScopeRunner outsideActionScope_;
};

} // namespace glimmerpad::data
