#include "features/staff/presentation/staff_services.h"

#include <QQmlEngine>

namespace glimmerpad::staff {

StaffServices& StaffServices::instance() {
    static StaffServices* services = new StaffServices;
    return *services;
}

StaffServices* StaffServices::create(QQmlEngine*, QJSEngine*) {
    QQmlEngine::setObjectOwnership(&instance(), QQmlEngine::CppOwnership);
    return &instance();
}

} // namespace glimmerpad::staff
