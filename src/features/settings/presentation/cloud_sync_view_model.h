#pragma once

// The cloud sync page: where the store's cloud sync stands (the account, the support code, the
// last sync, the rows waiting and those the cloud refused, offline, activation, authorization,
// another uploader, the retries and the last error), a manual pass, and "Enable cloud upload" while
// the store has no registered account. The card follows the sync status, the cloud user status and
// the store profile; the outcome of each manual pass is a toast.

#include "features/settings/data/device_role_controller.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::cloudsync {
class CloudSyncStatusNotifier;
}

namespace glimmerpad::settings {

// The card's lines as the page shows them; an empty text is a line not shown.
struct CloudSyncCardLines {
    QString account, supportCode, lastSync, pending, rejected, offline, activation, authorization, conflict, retries,
        lastError;
};

// The lines of the card for a status, a cloud user status ("registered" or anything else, none while
// it is not read) and the store's support code, in the active language.
CloudSyncCardLines cloudSyncCardLines(const cloudsync::CloudSyncStatusState& status,
                                      const std::optional<std::string>& userStatus, const std::string& storeCode);

class CloudSyncViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings module makes it for its page")
    Q_PROPERTY(QString accountLine READ accountLine NOTIFY changed)
    Q_PROPERTY(QString supportCodeLine READ supportCodeLine NOTIFY changed)
    Q_PROPERTY(QString lastSyncLine READ lastSyncLine NOTIFY changed)
    Q_PROPERTY(QString pendingLine READ pendingLine NOTIFY changed)
    Q_PROPERTY(QString rejectedLine READ rejectedLine NOTIFY changed)
    Q_PROPERTY(QString offlineLine READ offlineLine NOTIFY changed)
    Q_PROPERTY(QString activationLine READ activationLine NOTIFY changed)
    Q_PROPERTY(QString authorizationLine READ authorizationLine NOTIFY changed)
    Q_PROPERTY(QString conflictLine READ conflictLine NOTIFY changed)
    Q_PROPERTY(QString retriesLine READ retriesLine NOTIFY changed)
    Q_PROPERTY(QString lastErrorLine READ lastErrorLine NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool registered READ registered NOTIFY changed)
    Q_PROPERTY(bool enableShown READ enableShown NOTIFY changed)

public:
    struct Deps {
        ScreenServices services;
        DeviceRoleController* controller = nullptr;                   // required
        QPointer<cloudsync::CloudSyncStatusNotifier> status;          // none: the status of a device never synced
        // The app setting cloud_user_status, none when missing or empty; failures read as none.
        std::function<QCoro::Task<std::optional<std::string>>()> readUserStatus;
        // The store's support code (the app setting store_code), none when it has none.
        std::function<QCoro::Task<std::optional<std::string>>()> readStoreCode;
        // Calls the function whenever the store profile changes, for as long as the receiver lives.
        std::function<void(QObject* receiver, std::function<void()> changed)> onStoreChanged;
        // The registration of a cloud account as a full page, true when one was registered; empty
        // while the device has no such flow (the button is then not shown).
        std::function<QCoro::Task<bool>()> registerAccount;
        // After a registration: offers the first backup while the page is shown; may be empty.
        std::function<QCoro::Task<>(std::function<bool()> stillShown)> offerFirstBackup;
        // Leaves a user-action breadcrumb; may be empty.
        std::function<void(const std::string& action, const std::string& screen)> userAction;
    };

    explicit CloudSyncViewModel(Deps deps, QObject* parent = nullptr);
    ~CloudSyncViewModel() override;

    QString accountLine() const { return lines_.account; }
    QString supportCodeLine() const { return lines_.supportCode; }
    QString lastSyncLine() const { return lines_.lastSync; }
    QString pendingLine() const { return lines_.pending; }
    QString rejectedLine() const { return lines_.rejected; }
    QString offlineLine() const { return lines_.offline; }
    QString activationLine() const { return lines_.activation; }
    QString authorizationLine() const { return lines_.authorization; }
    QString conflictLine() const { return lines_.conflict; }
    QString retriesLine() const { return lines_.retries; }
    QString lastErrorLine() const { return lines_.lastError; }
    bool busy() const;
    bool registered() const { return userStatus_ == "registered"; }
    bool enableShown() const { return !registered() && static_cast<bool>(deps_.registerAccount); }

    Q_INVOKABLE void syncNow();
    Q_INVOKABLE void enableCloudUpload();
    // Reads the cloud user status and the support code again.
    Q_INVOKABLE void reload();

    // The flows, awaited by the tests.
    QCoro::Task<> load();
    QCoro::Task<> runEnableCloudUpload();

signals:
    void changed();

private:
    void refresh();
    void onControllerState();

    Deps deps_;
    std::optional<std::string> userStatus_;
    std::string storeCode_;
    CloudSyncCardLines lines_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::settings
