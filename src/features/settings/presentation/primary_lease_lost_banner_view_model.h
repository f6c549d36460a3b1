#pragma once

// The red notice above every main screen of a primary whose cloud sync stopped because another
// device took over the store's cloud lease: how many changes have not been backed up, and the way
// to the device role page. It shows only on a primary while the sync status says the lease was
// lost, and goes by itself once either changes.

#include "core/device/change_listeners.h"
#include "shared/ui/screen_services.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace glimmerpad::cloudsync {
class CloudSyncStatusNotifier;
}
namespace glimmerpad::device {
class DeviceRoleNotifier;
}

namespace glimmerpad::settings {

// The notice's message for the number of changes not backed up yet, in the active language.
QString leaseLostMessage(std::int64_t pendingCount);

class PrimaryLeaseLostBannerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings module makes it for the main scaffold")
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)

public:
    struct Deps {
        device::DeviceRoleNotifier* roles = nullptr;                  // required
        QPointer<cloudsync::CloudSyncStatusNotifier> status;          // none: nothing to show
        std::function<void(QString location)> go;                     // the shell's navigation
        // The user-action breadcrumb (action, screen).
        std::function<void(const std::string& action, const std::string& screen)> userAction;
    };

    PrimaryLeaseLostBannerViewModel(const ScreenServices& services, Deps deps, QObject* parent = nullptr);
    ~PrimaryLeaseLostBannerViewModel() override;

    bool visible() const;
    QString message() const;
    QString actionLabel() const;

    // "Check Device Role": the breadcrumb, then the device role page.
    Q_INVOKABLE void checkDeviceRole();

signals:
    void changed();

private:
    Deps deps_;
    device::Subscription roleWatch_;
};

} // namespace glimmerpad::settings
