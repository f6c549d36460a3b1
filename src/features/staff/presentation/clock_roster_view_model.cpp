#include "features/staff/presentation/clock_roster_view_model.h"

#include "core/network/client/api_client.h"
#include "features/staff/data/time_clock_repository.h"
#include "shared/l10n/app_localizations.h"
#include "features/staff/presentation/staff_services.h"

namespace glimmerpad::staff {

ClockRosterViewModel::ClockRosterViewModel(QObject* parent) : QObject(parent) {
    connect(&AppLocalizations::instance(), &AppLocalizations::languageChanged, this, &ClockRosterViewModel::changed);
}

ClockRosterViewModel::~ClockRosterViewModel() { *alive_ = false; }

QString ClockRosterViewModel::heading() const {
    const QString n = QString::number(clocks_.size());
    return tr3(QStringLiteral("On shift (") + n + QStringLiteral(")"),
                 QStringLiteral("當班中（") + n + QStringLiteral("）"), QStringLiteral("当班中（") + n + QStringLiteral("）"));
}

QVariantList ClockRosterViewModel::rows() const {
    QVariantList out;
    for (const auto& c : clocks_) {
        QVariantMap row;
        row.insert(QStringLiteral("staffId"), qint64(c.staffId));
        row.insert(QStringLiteral("name"), c.staffName);
        row.insert(QStringLiteral("detail"),
                   clockTimeText(c.clockedInAt) + QStringLiteral(" · ") + elapsedText(c.clockedInAt.secsTo(loadedAt_)));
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

void ClockRosterViewModel::reload() { load(); }

QCoro::Task<> ClockRosterViewModel::load() {
    const auto alive = alive_;
    const quint64 generation = ++generation_;
    auto repository = repository_;
    if (!repository)
        if (auto client = StaffServices::instance().client())
            repository = std::make_shared<TimeClockRepository>(client);
    std::vector<ActiveClock> fresh;
    try {
        if (repository)
            fresh = co_await repository->getActiveClocks();
    } catch (const std::exception& e) {
        qDebug().noquote() << "[ClockRoster] active clocks failed:" << e.what();
    }
    if (!*alive || generation != generation_)
        co_return;
    clocks_ = std::move(fresh);
    loadedAt_ = clock_ ? clock_() : QDateTime::currentDateTime();
    emit changed();
    emit loaded();
}

} // namespace glimmerpad::staff
