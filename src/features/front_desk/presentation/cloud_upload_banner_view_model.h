#pragma once

#include "features/front_desk/data/cloud_upload_notice.h"
#include "shared/ui/screen_services.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::checkin {

// The cloud-upload notice above every main screen of the primary: shown while the store's cloud
// account is not registered, until it is dismissed. Hidden on a secondary, and whenever the status
// or the dismissal flag cannot be read.
class CloudUploadBannerViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The composition root makes it for the main scaffold")
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString actionLabel READ actionLabel NOTIFY changed)

public:
    struct Deps {
        std::function<bool()> isPrimary;
        std::shared_ptr<CloudAccountPort> account;
        std::shared_ptr<CloudUploadDismissal> dismissal;
        // The user-action breadcrumb (action, screen).
        std::function<void(const std::string& action, const std::string& screen)> userAction;
    };

    CloudUploadBannerViewModel(std::shared_ptr<const ScreenServices> services, Deps deps, QObject* parent = nullptr);

    bool visible() const { return visible_; }
    QString message() const;
    QString actionLabel() const;

    // Reads the status and the flag again (also after a role change).
    Q_INVOKABLE void reload();
    Q_INVOKABLE void verify();
    Q_INVOKABLE void dismiss();

    QCoro::Task<> load();
    QCoro::Task<> runVerify();
    QCoro::Task<> runDismiss();

signals:
    void changed();

private:
    void setVisible(bool visible);
    void userAction(const std::string& action) const;

    std::shared_ptr<const ScreenServices> services_;
    Deps deps_;
    bool visible_ = false;
    int generation_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::checkin
