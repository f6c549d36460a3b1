#pragma once

// The device role page: which role this device plays, whether it reaches the store's API, the
// address other devices enter, the data only this device holds, and the switch between primary and
// secondary. The switching itself is the controller's; the page asks what it needs answered first
// (the privilege and a confirmation to become primary; unfinished e-gift work, the primary's
// address and a confirmation to become secondary; what to do with rows never uploaded) and shows
// the outcome as a toast.

#include "core/device/change_listeners.h"
#include "core/sync/sync_buffer_service.h"
#include "features/settings/data/device_role_controller.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::device {
class DeviceRoleNotifier;
class PrimaryAddressProvider;
enum class DeviceRole;
}

namespace glimmerpad::settings {

// The address line of the status card: on a primary this device's own address for the others to
// enter, elsewhere the stored address of the primary, in the active language.
QString statusIpLine(const std::optional<std::string>& ownIp, device::DeviceRole role,
                     const std::optional<std::string>& primaryIp);
// The error toast of a failed switch, in the active language.
QString deviceRoleSyncFailedMessage(const std::string& code);

// The address dialog: the primary's address typed or found by a scan, checked before it closes.
class PrimaryAddressDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The device role page makes it for its dialog")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool scanning READ scanning NOTIFY changed)

public:
    struct Deps {
        ScreenServices services;
        // The store id of the store profile; none or empty when the device has no cloud store.
        std::function<QCoro::Task<std::optional<std::string>>()> storeId;
        // The verified primary of the store on this network, or none.
        std::function<QCoro::Task<std::optional<std::string>>(std::string storeId)> locate;
    };

    PrimaryAddressDialogModel(Deps deps, QString initial, QObject* parent = nullptr);
    ~PrimaryAddressDialogModel() override;

    QString text() const { return text_; }
    // Any edit clears the error shown.
    void setText(const QString& text);
    QString errorText() const { return errorText_; }
    bool scanning() const { return scanning_; }

    // The trimmed text when it is an IPv4 address (the dialog then closes with it), else the error.
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void scan();
    QCoro::Task<> runScan();

signals:
    void changed();
    void confirmed(QString address);

private:
    Deps deps_;
    QString text_;
    QString errorText_;
    bool scanning_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class DeviceRoleViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings module makes it for its page")
    Q_PROPERTY(bool online READ online NOTIFY changed)
    Q_PROPERTY(QString roleText READ roleText NOTIFY changed)
    Q_PROPERTY(QString ipLine READ ipLine NOTIFY changed)
    Q_PROPERTY(QString unsentText READ unsentText NOTIFY changed)
    Q_PROPERTY(QString heldLabel READ heldLabel NOTIFY changed)
    Q_PROPERTY(bool offersPrimary READ offersPrimary NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

public:
    struct Deps {
        ScreenServices services;
        DeviceRoleController* controller = nullptr;                 // required
        device::DeviceRoleNotifier* roles = nullptr;                 // required
        device::PrimaryAddressProvider* primaryAddress = nullptr;    // required
        // This device's Wi-Fi IPv4 address; none when it cannot be read.
        std::function<QCoro::Task<std::optional<std::string>>()> ownIp;
        // Rows a former primary left unsent in this device's outbox.
        std::function<QCoro::Task<std::int64_t>()> unsentPrimaryRows;
        // The held outage writes of this device's write buffer.
        std::function<QCoro::Task<std::vector<sync::HeldOutageWrite>>()> held;
        // Runs the action at once while the session holds the right to switch the device's role,
        // else after a PIN that holds it; not at all when it is refused.
        std::function<QCoro::Task<>(std::function<QCoro::Task<>()> action)> withSwitchDeviceRole;
        // The address dialog's scan.
        PrimaryAddressDialogModel::Deps scan;
        // Lays the held outage writes page over this one.
        std::function<void()> openHeldWrites;
    };

    explicit DeviceRoleViewModel(Deps deps, QObject* parent = nullptr);
    ~DeviceRoleViewModel() override;

    bool online() const { return online_; }
    QString roleText() const;
    QString ipLine() const;
    QString unsentText() const;
    QString heldLabel() const;
    // The button offers "Become Primary" (on a secondary), else "Become Secondary".
    bool offersPrimary() const;
    bool busy() const;

    Q_INVOKABLE void switchRole();
    Q_INVOKABLE void openHeldWrites();
    // Reads the own address, the unsent rows and the held writes again (the page is shown again).
    Q_INVOKABLE void reload();

    // The flows and reads, awaited by the tests.
    QCoro::Task<> ping();
    QCoro::Task<> load();
    QCoro::Task<> runSwitch();

    // The address dialog on show, for the tests (none while none is).
    PrimaryAddressDialogModel* addressDialog() const { return addressDialog_; }

signals:
    void changed();

private:
    friend struct DeviceRoleFlows;
    void onControllerState();

    Deps deps_;
    bool online_ = false;
    std::optional<std::string> ownIp_;
    std::int64_t unsent_ = 0;
    std::int64_t held_ = 0;
    QPointer<PrimaryAddressDialogModel> addressDialog_;
    device::Subscription roleWatch_, addressWatch_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::settings
