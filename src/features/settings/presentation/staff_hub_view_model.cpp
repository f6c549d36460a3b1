/*
 * Supplies the staff hub's figures from three separate queries: active staff, roles and the
 * on-shift count. Each query watches the data domains it depends on, and its change signal is
 * passed on as the view model's own, so bound getters are read again and build their text from the
 * current query value. Opening the time clock takes another path: it ends in openRequested, after
 * a privilege request when the current role lacks manageStaff.
 */
#include "features/settings/presentation/staff_hub_view_model.h"

#include "core/network/client/api_client.h"
#include "features/staff/data/role_repository.h"
#include "features/staff/data/staff_repository.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::settings {

namespace {

// Zero prints as "0" and only a missing value prints as the dash, so an empty list can be told
// from one not yet loaded.
QString staffHubFigure(const std::optional<std::size_t>& n) {
    return n ? QString::number(*n) : QStringLiteral("—");
}

} // namespace

StaffHubScreenViewModel::StaffHubScreenViewModel(StaffAdminServices services, OnShiftCount onShift, QObject* parent)
    : QObject(parent), services_(std::move(services)),
      staff_(new QueryOf<std::vector<staff::StaffDto>>(QStringLiteral("activeStaff"), this)),
      roles_(new QueryOf<std::vector<staff::RoleDto>>(QStringLiteral("roles"), this)),
      onShift_(new QueryOf<int>(QStringLiteral("onDutyStaffIds"), this)) {
    // The closures copy the services instead of using this. The inner lambdas take them as a
    // parameter because a coroutine frame keeps its parameters, while captures die with the lambda
    // object.
    const ScreenServices s = services_.screen;
    staff_->setFetch([s]() {
        return [](ScreenServices s) -> QCoro::Task<std::vector<staff::StaffDto>> {
            staff::StaffRepository repository(s.requireClient());
            co_return co_await repository.getAllActive();
        }(s);
    });
    roles_->setFetch([s]() {
        return [](ScreenServices s) -> QCoro::Task<std::vector<staff::RoleDto>> {
            staff::RoleRepository repository(s.requireClient());
            co_return co_await repository.getAll();
        }(s);
    });
    if (onShift)
        onShift_->setFetch(std::move(onShift));
    staff_->watch(services_.screen, {models::DataDomain::staff});
    roles_->watch(services_.screen, {models::DataDomain::staff});
    onShift_->watch(services_.screen, {models::DataDomain::staff, models::DataDomain::staffSchedule});
    // Connected before the reload, so a change emitted during the reload is not missed.
    for (Query* q : {static_cast<Query*>(staff_), static_cast<Query*>(roles_), static_cast<Query*>(onShift_)}) {
        connect(q, &Query::changed, this, &StaffHubScreenViewModel::changed);
        q->reload();
    }
    // The badge is translated on each read, so a signal is enough to switch its language.
    services_.screen.onLanguageChange(this, [this] { emit changed(); });
}

// A suspended runOpenTimeClock holds the same flag and reads it when it resumes.
StaffHubScreenViewModel::~StaffHubScreenViewModel() {
    *alive_ = false;
}

QString StaffHubScreenViewModel::staffFigure() const {
    const auto& v = staff_->value();
    return staffHubFigure(v ? std::optional<std::size_t>(v->size()) : std::nullopt);
}

QString StaffHubScreenViewModel::rolesFigure() const {
    const auto& v = roles_->value();
    return staffHubFigure(v ? std::optional<std::size_t>(v->size()) : std::nullopt);
}

QString StaffHubScreenViewModel::onShiftFigure() const {
    const auto& v = onShift_->value();
    return staffHubFigure(v ? std::optional<std::size_t>(static_cast<std::size_t>(*v)) : std::nullopt);
}

QString StaffHubScreenViewModel::staffBadge() const {
    const auto& v = staff_->value();
    if (!v)
        return QString();
    return QString::number(v->size()) + tr3(" active", " 名啟用", " 名启用");
}

void StaffHubScreenViewModel::openTimeClock() { runOpenTimeClock(); }

QCoro::Task<> StaffHubScreenViewModel::runOpenTimeClock() {
    const QString location = QStringLiteral("/settings/time-clock");
    if (!services_.can(Permission::manageStaff)) {
        if (!services_.elevate)
            co_return;
        // After the wait this object may be gone, so the flag is held in the coroutine frame and
        // tested before the signal is emitted.
        const auto alive = alive_;
        const staff::PrivilegeElevation elevate = services_.elevate;
        const std::optional<staff::PrivilegeGrant> grant = co_await elevate(Permission::manageStaff, location);
        if (!grant || !*alive)
            co_return;
    }
    emit openRequested(location);
}

} // namespace glimmerpad::settings
