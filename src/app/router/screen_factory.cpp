/*
 * Turns a page of the router into the initial properties of its screen and manages the lifetime of
 * what is made for them. propertiesFor puts that under a fresh named holder below the loader;
 * settle deletes the older holders and hands the newest to the loaded item, and release drops the
 * holders still below the loader. They keep no list between them: settle and release find the
 * holders by object name.
 */
#include "app/router/screen_factory.h"

#include "app/router/app_router.h"
#include "app/router/route_table.h"
#include "shared/boot/screen_needs.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcRouter)

namespace glimmerpad::router {

namespace {

const char* const kHolderName = "screenHolder";

} // namespace

ScreenFactory::ScreenFactory(const boot::AppContext& context, const boot::ScreenNeedsRegistry& needs,
                             AppRouter& router, QObject* parent)
    : QObject(parent), context_(context), needs_(needs), router_(&router) {}

QObject* ScreenFactory::router() const { return router_.data(); }

QVariantMap ScreenFactory::propertiesFor(const QVariantMap& page, QObject* owner) {
    const int route = routeIndexOf(page.value(QStringLiteral("route")).toString());
    if (route < 0 || !owner)
        return {};
    const RouteDef& def = routeTable()[static_cast<std::size_t>(route)];
    if (def.file.isEmpty())
        return {};
    // Made before the registry runs, so that when a maker throws halfway, what it already parented
    // here still has an owner.
    auto* holder = new QObject(owner);
    holder->setObjectName(QLatin1String(kHolderName));
    try {
        const boot::ScreenScope scope{context_, router_.data(), router_.data(),
                                      page.value(QStringLiteral("arguments")).toMap(), holder};
        return needs_.properties(def.needsKey, scope);
    } catch (const std::exception& e) {
        // A screen whose services are missing shows nothing rather than take the program down.
        qCWarning(lcRouter).noquote() << "[ScreenFactory]" << def.path << "cannot be made:" << e.what();
    }
    return {};
}

void ScreenFactory::settle(QObject* owner) {
    if (!owner)
        return;
    const QList<QObject*> holders = owner->findChildren<QObject*>(QLatin1String(kHolderName), Qt::FindDirectChildrenOnly);
    // Children are listed in the order they were added, so the last is the newest: of three
    // holders, indexes 0 and 1 are deleted.
    for (qsizetype i = 0; i + 1 < holders.size(); ++i)
        delete holders[i];
    // The newest goes with its screen: a screen is torn down before what it was bound to.
    if (!holders.isEmpty())
        if (auto* screen = owner->property("item").value<QObject*>())
            holders.last()->setParent(screen);
}

void ScreenFactory::release(QObject* owner) {
    if (!owner)
        return;
    qDeleteAll(owner->findChildren<QObject*>(QLatin1String(kHolderName), Qt::FindDirectChildrenOnly));
}

} // namespace glimmerpad::router
