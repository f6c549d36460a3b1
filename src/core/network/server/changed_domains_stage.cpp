#include "core/network/server/changed_domains_stage.h"

#include "core/data/changed_domains.h"
#include "core/database/app_database.h"

namespace glimmerpad::network {

namespace {

// Closes the capture however the request ends, an exception or a dropped coroutine included.
class OpenCapture {
public:
    explicit OpenCapture(db::AppDatabase& store) : store_(store), capture_(store.openChangeCapture()) {}
    ~OpenCapture() { store_.closeChangeCapture(capture_); }
    OpenCapture(const OpenCapture&) = delete;
    OpenCapture& operator=(const OpenCapture&) = delete;
    const db::AppDatabase::ChangeCapture& operator*() const { return *capture_; }

private:
    db::AppDatabase& store_;
    std::shared_ptr<db::AppDatabase::ChangeCapture> capture_;
};

// The stage itself: a plain coroutine, so nothing it reads lives in the closure that started it.
QCoro::Task<HttpResponse> nameChangedDomains(db::AppDatabase* store, HttpRequest& request, Next next) {
    if (!store)
        co_return co_await next(request);
    OpenCapture capture(*store);
    HttpResponse response = co_await next(request);
    // A route whose work ran outside this request's capture names every domain itself.
    if (response.headers.value(data::kChangedDomainsHeader) == data::kEveryDomain)
        co_return response;
    const db::AppDatabase::ChangeCapture& changed = *capture;
    if (changed.unknown) {
        response.headers.set(data::kChangedDomainsHeader, data::kEveryDomain);
    } else if (!changed.tables.empty()) {
        // A route may name domains of its own (a write to a bookkeeping table that a screen shows):
        // they stay beside those of its tables.
        data::DataDomainSet domains = data::domainsOfTables(changed.tables);
        if (const auto own = response.headers.get(data::kChangedDomainsHeader))
            for (const data::DataDomain d : data::parseChangedDomains(*own))
                domains.insert(d);
        if (const std::string named = data::changedDomainsText(domains); !named.empty())
            response.headers.set(data::kChangedDomainsHeader, named);
    }
    co_return response;
}

} // namespace

Middleware changedDomainsMiddleware(db::AppDatabase* store) {
    return [store](HttpRequest& request, Next next) { return nameChangedDomains(store, request, std::move(next)); };
}

} // namespace glimmerpad::network
