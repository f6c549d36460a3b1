/*
 * Keeps the list of staff on shift in a query and turns it into a heading and rows for QML. The
 * query fetches through TimeClockRepository, watches the time clock domain and stamps loadedAt_ on
 * each successful load. Heading and rows are computed from shown() whenever they are read, so
 * changed() is all the view needs to refresh them.
 */
#include "features/staff/presentation/clock_roster_view_model.h"

#include "core/network/client/api_client.h"
#include "features/staff/data/time_clock_repository.h"
#include "features/staff/presentation/staff_refusals.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::staff {

ClockRosterViewModel::ClockRosterViewModel(ScreenServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)),
      clocks_(new QueryOf<std::vector<ActiveClock>>(QStringLiteral("activeClocks"), this)) {
    const ScreenServices s = services_;
    clocks_->setFetch([s]() {
        // The services are passed as a parameter, not captured, because parameters are copied into
        // the coroutine frame. Captures live in the lambda object, which is gone before the reply
        // arrives.
        return [](std::decay_t<decltype(s)> s) -> QCoro::Task<std::vector<ActiveClock>> {
            TimeClockRepository repository(s.requireClient());
            co_return co_await repository.getActiveClocks();
        }(s);
    });
    clocks_->watch(services_, {models::DataDomain::timeClock});
    clocks_->setRefusalTexts(staffRefusalText);
    // A failed load leaves loadedAt_ alone, so it keeps marking the moment the last good list came
    // in.
    connect(clocks_, &Query::settled, this, [this] {
        if (!clocks_->ready())
            return;
        loadedAt_ = services_.now();
        emit changed();
    });
    connect(clocks_, &Query::changed, this, &ClockRosterViewModel::changed);
    services_.onLanguageChange(this, [this] { emit changed(); });
}

// While it loads or after a failure the list counts as empty.
std::vector<ActiveClock> ClockRosterViewModel::shown() const {
    if (!clocks_->ready() || !clocks_->value())
        return {};
    return *clocks_->value();
}

QString ClockRosterViewModel::heading() const {
    const QString n = QString::number(shown().size());
    return tr3(QStringLiteral("On shift (") + n + QStringLiteral(")"), QStringLiteral("當班中（") + n + QStringLiteral("）"),
               QStringLiteral("当班中（") + n + QStringLiteral("）"));
}

QVariantList ClockRosterViewModel::rows() const {
    QVariantList out;
    for (const auto& c : shown()) {
        QVariantMap row;
        row.insert(QStringLiteral("staffId"), qint64(c.staffId));
        row.insert(QStringLiteral("name"), c.staffName);
        // Elapsed time is measured to loadedAt_ and stands still between loads. A clock-in at 9:07
        // PM loaded 3660 seconds later reads "9:07 PM · 1h 1m".
        row.insert(QStringLiteral("detail"),
                   clockTimeText(c.clockedInAt) + QStringLiteral(" · ") + elapsedText(c.clockedInAt.secsTo(loadedAt_)));
        // An id of 0 means nobody is signed in, so it must not match a row whose staffId is 0.
        row.insert(QStringLiteral("isSelf"), currentStaffId_ != 0 && qint64(c.staffId) == currentStaffId_);
        out.append(row);
    }
    return out;
}

void ClockRosterViewModel::setCurrentStaffId(qint64 id) {
    if (id == currentStaffId_)
        return;
    currentStaffId_ = id;
    emit changed();
}

} // namespace glimmerpad::staff
