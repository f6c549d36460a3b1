/*
 * Presents the staff session service to QML by passing on its two change signals, reading its
 * state on demand and forwarding the overlays' actions to it, without a copy of the session that
 * could go stale.
 */
#include "features/staff/presentation/staff_session_model.h"

#include "features/staff/presentation/privilege_dialog_view_model.h"

namespace glimmerpad::staff {

StaffSessionModel::StaffSessionModel(StaffSessionService& service, PrivilegeDialogViewModel& privilegeDialog,
                                     QObject* parent)
    : QObject(parent), service_(service), dialog_(privilegeDialog) {
    connect(&service_, &StaffSessionService::sessionChanged, this, &StaffSessionModel::sessionChanged);
    connect(&service_, &StaffSessionService::flagsChanged, this, &StaffSessionModel::flagsChanged);
}

QString StaffSessionModel::staffName() const {
    // With nobody signed in there is no session to read, so the name is empty.
    return service_.session() ? service_.session()->staff().name : QString();
}

void StaffSessionModel::acknowledgeTakeover() {
    service_.takeover().acknowledgeTakeover();
}

void StaffSessionModel::logout() {
    service_.logout(true);
}

} // namespace glimmerpad::staff
