/*
 * Creates the single StaffServices object on first use and gives C++ and QML that same object.
 */
#include "features/staff/presentation/staff_services.h"

#include "core/observability/obs_event.h"

#include <QQmlEngine>

namespace glimmerpad::staff {

StaffServices& StaffServices::instance() {
    static StaffServices* services = new StaffServices;
    return *services;
}

StaffServices* StaffServices::create(QQmlEngine*, QJSEngine*) {
    // Without this the QML engine could delete an object that C++ still uses.
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

void StaffServices::report(obs::ObsEventDraft draft) const {
    if (reporter_)
        reporter_(std::move(draft));
}

} // namespace glimmerpad::staff
