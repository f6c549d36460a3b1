#pragma once

#include "features/staff/data/staff_session_service.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

namespace glimmerpad::staff {

class PrivilegeDialogViewModel;

// A verified owner PIN reset that the PIN screen completes: the cloud's token and the owner's staff id.
struct PinResetGrant {
    QString token;
    std::int64_t staffId = 0;
};

// What setting the new owner PIN came to.
enum class PinResetResult { done, pinInUse, notAllowed, offline, failed };

// The services of the PIN screen that other parts of the program provide. Each has an empty
// behaviour until start-up fills it.
struct PinScreenHooks {
    // The owner PIN reset dialog: the verified reset, or none when cancelled.
    std::function<QCoro::Task<std::optional<PinResetGrant>>()> ownerPinReset;
    std::function<QCoro::Task<PinResetResult>(const PinResetGrant&, const QString& newPin)> resetPin;
    // Shows the reset's success dialog and completes when it has closed.
    std::function<QCoro::Task<>()> showResetSuccess;
    // Re-attaches this device to the primary at the address as a secondary; true on success.
    std::function<QCoro::Task<bool>(const QString& address)> becomeSecondary;
    // Whether this device is the primary, and the stored address of its primary.
    std::function<bool()> isPrimary;
    std::function<QString()> primaryAddress;
    // Looks for this store's primary on the network: a verified one, else any candidate; none when
    // nothing answered. Throws when the scan itself failed.
    std::function<QCoro::Task<std::optional<QString>>()> scanForPrimary;
    // Runs after a successful sign-in (pending sale recovery, the welcome tour).
    std::function<QCoro::Task<>()> afterSignIn;
    // Files an event with the program's event logger; dropped when empty.
    std::function<void(obs::ObsEventDraft)> report;
};

// The staff session as the screens see it: who is signed in, the idle warning and the takeover
// notice, with the actions the session overlays offer.
class StaffSessionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The staff session belongs to the application")
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY sessionChanged)
    Q_PROPERTY(QString staffName READ staffName NOTIFY sessionChanged)
    Q_PROPERTY(bool idleWarning READ idleWarning NOTIFY flagsChanged)
    Q_PROPERTY(int idleWarningSeconds READ idleWarningSeconds NOTIFY flagsChanged)
    Q_PROPERTY(bool takeoverNotice READ takeoverNotice NOTIFY flagsChanged)
    Q_PROPERTY(glimmerpad::staff::PrivilegeDialogViewModel* privilegeDialog READ privilegeDialog CONSTANT)

public:
    StaffSessionModel(StaffSessionService& service, PrivilegeDialogViewModel& privilegeDialog,
                      QObject* parent = nullptr);

    StaffSessionService& service() const { return service_; }
    PrivilegeDialogViewModel* privilegeDialog() const { return &dialog_; }
    PinScreenHooks& hooks() { return hooks_; }

    bool signedIn() const { return service_.signedIn(); }
    QString staffName() const;
    bool idleWarning() const { return service_.activity().idleWarning(); }
    int idleWarningSeconds() const { return service_.activity().idleWarningSeconds(); }
    bool takeoverNotice() const { return service_.takeover().takeoverNotice(); }

    // The PIN screens alive now: each counts itself in and out.
    int pinScreensOpen() const { return pinScreens_; }
    void pinScreenOpened() { ++pinScreens_; }
    void pinScreenClosed() { --pinScreens_; }

    Q_INVOKABLE void dismissWarning() { service_.activity().dismissWarning(); }
    Q_INVOKABLE void acknowledgeTakeover();
    Q_INVOKABLE void logout();

signals:
    void sessionChanged();
    void flagsChanged();

private:
    StaffSessionService& service_;
    PrivilegeDialogViewModel& dialog_;
    PinScreenHooks hooks_;
    int pinScreens_ = 0;
};

} // namespace glimmerpad::staff
