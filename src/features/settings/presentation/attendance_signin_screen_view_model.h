#pragma once

#include "features/settings/presentation/staff_admin_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace glimmerpad::settings {

class SettingsRepository;

// The store's attendance settings: whether a PIN sign-in clocks in (and a sign-out clocks out), and
// after how many idle minutes a device signs its staff member out. Nothing is written until Save,
// which sends both, one after the other.
class AttendanceSigninScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page host makes it for its screen")
    // "loading", "error", "ready".
    Q_PROPERTY(QString state READ state NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool shiftMode READ shiftMode WRITE setShiftMode NOTIFY changed)
    Q_PROPERTY(int idleMinutes READ idleMinutes WRITE setIdleMinutes NOTIFY changed)
    // {"value", "label"} for 0, 3, 5, 10, 15 and 30 minutes.
    Q_PROPERTY(QVariantList idleChoices READ idleChoices NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)

public:
    using Repository = std::function<std::shared_ptr<SettingsRepository>()>;

    AttendanceSigninScreenViewModel(StaffAdminServices services, Repository repository, QObject* parent = nullptr);
    ~AttendanceSigninScreenViewModel() override;

    QString state() const;
    QString errorText() const { return errorText_; }
    bool shiftMode() const { return shiftMode_; }
    void setShiftMode(bool on);
    int idleMinutes() const { return static_cast<int>(idleMinutes_); }
    void setIdleMinutes(int minutes);
    QVariantList idleChoices() const;
    bool saving() const { return saving_; }

    Q_INVOKABLE void reload();
    Q_INVOKABLE void save();
    QCoro::Task<> runLoad();
    QCoro::Task<> runSave();

signals:
    void changed();

private:
    StaffAdminServices services_;
    Repository repository_;
    bool loaded_ = false;
    bool failed_ = false;
    QString errorText_;
    bool shiftMode_ = false;
    std::int64_t idleMinutes_ = 0;
    bool saving_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::settings
