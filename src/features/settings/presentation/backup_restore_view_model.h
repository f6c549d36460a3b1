#pragma once

// The backup and restore page: it tells that the store is backed up to the cloud all the time and
// restored by signing in on a new device, and offers two data tools, each after the privilege to
// switch the device's role and a confirmation: load the demonstration data (then the PIN pad), and
// wipe this device's own store (then the setup wizard). While a tool runs a loader that cannot be
// dismissed covers the app and the cloud tick is suspended; both end with the tool.

#include "features/settings/data/admin_repository.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <memory>

namespace glimmerpad::settings {

// The loader's one line; the loader closes when this goes.
class BlockingLoaderModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A data tool makes it for its loader")
    Q_PROPERTY(QString text READ text CONSTANT)

public:
    BlockingLoaderModel(QString text, QObject* parent) : QObject(parent), text_(std::move(text)) {}
    QString text() const { return text_; }

private:
    QString text_;
};

class BackupRestoreViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings module makes it for its page")
    Q_PROPERTY(bool toolsAvailable READ toolsAvailable CONSTANT)

public:
    struct Deps {
        ScreenServices services;
        std::shared_ptr<AdminRepository> repository;                    // required for the tools
        std::function<void(bool suspended)> suspendCloudSync;          // the cloud tick's suspension
        // Runs the action at once while the session holds the right to switch the device's role,
        // else after a PIN that holds it; not at all when it is refused.
        std::function<QCoro::Task<>(std::function<QCoro::Task<>()> action)> withSwitchDeviceRole;
        std::function<void()> switchToPrimary;                          // the device's stored role
        std::function<QCoro::Task<>(bool endShift)> logout;             // the staff member signs out
        std::function<void()> resetWelcomePrompt;                       // may be empty
        std::function<void(bool complete)> setOnboarded;                // the router's onboarding flag
        std::function<void(QString location)> go;
    };

    explicit BackupRestoreViewModel(Deps deps, QObject* parent = nullptr);
    ~BackupRestoreViewModel() override;

    bool toolsAvailable() const { return deps_.repository != nullptr && deps_.withSwitchDeviceRole != nullptr; }

    Q_INVOKABLE void loadDemoData();
    Q_INVOKABLE void resetAllData();

    // The flows, awaited by the tests.
    QCoro::Task<> runLoadDemoData();
    QCoro::Task<> runResetAllData();

    // The loader on show, for the flows (none while no tool runs).
    BlockingLoaderModel* loader() const { return loader_; }

private:
    friend struct BackupToolSteps;

    Deps deps_;
    BlockingLoaderModel* loader_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::settings
