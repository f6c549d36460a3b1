#pragma once

#include "features/staff/data/staff_session_service.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

template <class T> class QPromise;

namespace glimmerpad::staff {

// The one place where a second PIN is typed: a manager's PIN that elevates the session for a
// permission, or the signed-in member's own PIN after the primary refused their token. One dialog
// at a time; a second request waits for the first to close.
class PrivilegeDialogViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The privilege dialog belongs to the staff session")
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    Q_PROPERTY(bool reauthenticate READ reauthenticate NOTIFY openChanged)
    Q_PROPERTY(int filledCount READ filledCount NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool error READ error NOTIFY changed)

public:
    static constexpr int kPinLength = 4;

    // The page on top of the router's stack, for binding an elevation to it; empty when unknown.
    using CurrentPage = std::function<QString()>;

    PrivilegeDialogViewModel(StaffSessionService& session, CurrentPage currentPage = {}, QObject* parent = nullptr);
    ~PrivilegeDialogViewModel() override;

    // Shows the dialog and completes with whether the PIN was accepted.
    QCoro::Task<bool> ask(Permission permission, PermissionSet alsoRequired = {}, QString forRoute = {},
                          bool reauthenticate = false);

    bool isOpen() const { return open_; }
    bool reauthenticate() const { return reauth_; }
    int filledCount() const { return static_cast<int>(digits_.size()); }
    bool busy() const { return busy_; }
    bool error() const { return error_; }

    Q_INVOKABLE void digit(const QString& digit);
    Q_INVOKABLE void backspace();
    Q_INVOKABLE void clear();
    // Closes with a refusal; ignored while a PIN is being verified.
    Q_INVOKABLE void cancel();
    // The screen of "/privilege-required": asks on behalf of the return location and answers with
    // routeAnswered.
    Q_INVOKABLE void askForRoute(const QString& permissionWire, const QString& returnLocation);

signals:
    void openChanged();
    void changed();
    // A refused PIN: the card shakes and a heavy haptic is given.
    void refused();
    void selectionClick();
    void routeAnswered(bool granted, const QString& returnLocation);

private:
    QCoro::Task<> submit();
    QCoro::Task<> runRouteAsk(Permission permission, QString returnLocation);
    void finish(bool granted);

    StaffSessionService& session_;
    CurrentPage currentPage_;
    bool open_ = false;
    bool reauth_ = false;
    Permission permission_ = Permission::editOrderItems;
    PermissionSet also_;
    QString forRoute_;
    QString digits_;
    bool busy_ = false;
    bool error_ = false;
    std::shared_ptr<QPromise<bool>> answer_;
    std::optional<QFuture<bool>> running_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::staff
