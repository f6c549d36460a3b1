#include "app/boot/staff_session_wiring.h"

namespace glimmerpad::boot {

StaffSessionGateAdapter::StaffSessionGateAdapter(staff::StaffSessionService& session) : session_(session) {
    watch_ = QObject::connect(&session_, &staff::StaffSessionService::sessionChanged, [this] { notifyChanged(); });
}

StaffSessionGateAdapter::~StaffSessionGateAdapter() {
    QObject::disconnect(watch_);
}

} // namespace glimmerpad::boot
