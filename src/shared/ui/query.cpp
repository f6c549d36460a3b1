/*
 * Runs a query's read as a coroutine and lets only the newest load report its outcome. Each load
 * takes its own number from the shared counter and keeps its own handle on the life flag, then
 * checks both once the read returns. Reloads asked for by hand and those from the domain bus take
 * the same path.
 */
#include "shared/ui/query.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcQuery, "glimmerpad.ui.query")

namespace glimmerpad {

Query::Query(QString name, QObject* parent) : QObject(parent), name_(std::move(name)) {}

Query::~Query() {
    *alive_ = false;
}

QString Query::errorText() const {
    return failed() ? errorTextForStaff(failure_, refusals_) : QString();
}

void Query::reload() {
    load();
}

void Query::forget() {
    ++generation_;
}

void Query::watch(const ScreenServices& services, const data::DataDomainSet& domains) {
    // The failure's words follow the language.
    services.onLanguageChange(this, [this] {
        if (failed())
            emit changed();
    });
    data::DomainBus* bus = services.bus.data();
    if (!bus)
        return;
    // One key per query object: two screens showing the same read each reload once.
    const QString key = name_ + QLatin1Char('@') + QString::number(quintptr(this), 16);
    // An announcement before the first load is ignored, so watching never starts a read nobody has
    // asked for.
    bus->subscribe(key, domains, this, [this] {
        if (status_ != Status::Idle)
            reload();
    });
}

QCoro::Task<> Query::load() {
    // This copy keeps the flag readable after the query is destroyed during the wait.
    const std::shared_ptr<bool> alive = alive_;
    const quint64 generation = ++generation_;
    status_ = Status::Loading;
    emit changed();
    std::exception_ptr failure;
    try {
        co_await run(generation, alive);
    } catch (...) {
        failure = std::current_exception();
    }
    // The flag must be tested first, because generation_ belongs to a query that may no longer
    // exist.
    if (!*alive || generation != generation_)
        co_return; // a later load took over, or the query is gone
    failure_ = failure;
    status_ = failure ? Status::Failed : Status::Ready;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            qCDebug(lcQuery).noquote() << "[Query]" << name_ << "failed:" << e.what();
        } catch (...) {
        }
    }
    emit changed();
    emit settled();
}

} // namespace glimmerpad
