/*
 * Runs the PIN prompt for one request at a time: ask shows the dialog and suspends on a future,
 * digit collects the PIN and starts submit on the last digit, and submit has the session verify
 * it. A granted PIN or a cancel goes through finish, which completes that future; a refused PIN
 * leaves the dialog open and the future pending for another try. The coroutines hold a copy of
 * alive_ and test it after a wait before they touch members.
 */
#include "features/staff/presentation/privilege_dialog_view_model.h"

#include <QCoroFuture>
#include <QPromise>

namespace glimmerpad::staff {

PrivilegeDialogViewModel::PrivilegeDialogViewModel(StaffSessionService& session, CurrentPage currentPage,
                                                   QObject* parent)
    : QObject(parent), session_(session), currentPage_(std::move(currentPage)) {}

PrivilegeDialogViewModel::~PrivilegeDialogViewModel() {
    *alive_ = false;
    // alive_ is already false here, so a coroutine resumed by this refusal knows that the members
    // are gone.
    if (answer_) {
        answer_->addResult(false);
        answer_->finish();
    }
}

QCoro::Task<bool> PrivilegeDialogViewModel::ask(Permission permission, PermissionSet alsoRequired, QString forRoute,
                                                bool reauthenticate) {
    const std::shared_ptr<bool> alive = alive_;
    // Several callers can wait on the same future. The first to resume sets running_ again, so the
    // others must test it anew and wait for that dialog too.
    while (running_) {
        QFuture<bool> other = *running_;
        co_await other;
        if (!*alive)
            co_return false;
    }
    answer_ = std::make_shared<QPromise<bool>>();
    answer_->start();
    QFuture<bool> mine = answer_->future();
    running_ = mine;
    permission_ = permission;
    also_ = alsoRequired;
    forRoute_ = forRoute;
    reauth_ = reauthenticate;
    digits_.clear();
    busy_ = false;
    error_ = false;
    open_ = true;
    emit changed();
    emit openChanged();
    co_await mine;
    co_return mine.result();
}

void PrivilegeDialogViewModel::askForRoute(const QString& permissionWire, const QString& returnLocation) {
    const auto permission = permissionFromWire(permissionWire.toStdString());
    // A permission name that does not parse is asked for as accessSettings.
    runRouteAsk(permission.value_or(Permission::accessSettings), returnLocation);
}

QCoro::Task<> PrivilegeDialogViewModel::runRouteAsk(Permission permission, QString returnLocation) {
    const std::shared_ptr<bool> alive = alive_;
    const PermissionSet nothingElse;
    const bool granted = co_await ask(permission, nothingElse, returnLocation);
    if (*alive)
        emit routeAnswered(granted, returnLocation);
}

void PrivilegeDialogViewModel::finish(bool granted) {
    if (!open_)
        return;
    open_ = false;
    busy_ = false;
    digits_.clear();
    emit changed();
    emit openChanged();
    // Both members are emptied before the promise completes, so a waiting ask finds running_ free
    // and can install its own promise.
    std::shared_ptr<QPromise<bool>> answer = std::move(answer_);
    running_.reset();
    if (answer) {
        answer->addResult(granted);
        answer->finish();
    }
}

void PrivilegeDialogViewModel::digit(const QString& digit) {
    if (!open_ || busy_ || digits_.size() >= kPinLength || digit.size() != 1 || !digit.front().isDigit())
        return;
    emit selectionClick();
    digits_ += digit;
    error_ = false;
    emit changed();
    if (digits_.size() == kPinLength)
        submit();
}

void PrivilegeDialogViewModel::backspace() {
    if (!open_ || busy_ || digits_.isEmpty())
        return;
    emit selectionClick();
    digits_.chop(1);
    error_ = false;
    emit changed();
}

void PrivilegeDialogViewModel::clear() {
    if (!open_ || busy_)
        return;
    digits_.clear();
    error_ = false;
    emit changed();
}

void PrivilegeDialogViewModel::cancel() {
    if (busy_)
        return;
    finish(false);
}

QCoro::Task<> PrivilegeDialogViewModel::submit() {
    const std::shared_ptr<bool> alive = alive_;
    busy_ = true;
    emit changed();
    // Page and PIN are copied before the wait, as the page on top and digits_ can change during
    // it.
    const QString page = forRoute_.isEmpty() && currentPage_ ? currentPage_() : QString();
    const QString pin = digits_;
    // Asking for a permission P with the set {P} leaves others empty and takes the single elevate.
    PermissionSet others;
    for (Permission p : also_)
        if (p != permission_)
            others.insert(p);
    bool granted = false;
    if (reauth_)
        granted = co_await session_.reauthenticate(pin);
    else if (others.empty())
        granted = co_await session_.elevations().elevate(pin, permission_);
    else
        granted = co_await session_.elevations().elevateAll(pin, permission_, others);
    if (!*alive)
        co_return;
    // The elevation is bound before finish, so the caller of ask resumes with it already scoped. A
    // route given to ask wins over the current page.
    if (granted) {
        if (!forRoute_.isEmpty())
            session_.elevations().scopeLastElevationTo(forRoute_);
        else if (!page.isEmpty())
            session_.elevations().scopeLastElevationTo(page, true);
    }
    if (!open_)
        co_return;
    if (granted) {
        finish(true);
        co_return;
    }
    digits_.clear();
    busy_ = false;
    error_ = true;
    emit changed();
    emit refused();
}

} // namespace glimmerpad::staff
