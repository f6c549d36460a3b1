#pragma once

#include "core/models/permission.h"
#include "core/models/service_dto.h"
#include "features/settings/presentation/deposit_settings_draft.h"
#include "features/staff/data/staff_dto.h"
#include "features/staff/data/staff_repository.h"
#include "features/staff/data/staff_session_service.h"
#include "features/staff/presentation/privilege_elevation.h"
#include "shared/platform/share_sheet.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::settings {

class SettingsRepository;

// Writes the deposit flags the picker changed, one request after another: every mark before any
// unmark, active members only. `written` runs after each write; the first failure stops the rest
// and passes on, the writes before it staying saved.
QCoro::Task<> applyDepositStaffSelection(staff::StaffRepository& repository, std::vector<staff::StaffDto> staff,
                                         QSet<qint64> ticked, std::optional<QString> actionToken, bool isElevation,
                                         std::function<void()> written);

// The appointment settings page: the module switch, the calendar's slot and clock, the online
// booking rules and the store's deposit rule. Nothing is written while the staff edit; the save
// writes the deposit rule first (when it changed) and then the eight other settings one by one.
// The module switch and the deposit rule need `manageAppointmentModule`: a PIN elevation asked for
// them is kept for the next save and ended when it finishes.
class AppointmentGeneralSettingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page host makes it for its screen")
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(int slotInterval READ slotInterval WRITE setSlotInterval NOTIFY changed)
    Q_PROPERTY(bool timeFormat24h READ timeFormat24h WRITE setTimeFormat24h NOTIFY changed)
    Q_PROPERTY(bool autoConfirm READ autoConfirm WRITE setAutoConfirm NOTIFY changed)
    Q_PROPERTY(bool groupBooking READ groupBooking WRITE setGroupBooking NOTIFY changed)
    Q_PROPERTY(bool onlineBooking READ onlineBooking WRITE setOnlineBooking NOTIFY changed)
    Q_PROPERTY(bool moduleEnabled READ moduleEnabled NOTIFY changed)
    Q_PROPERTY(bool hideStaff READ hideStaff WRITE setHideStaff NOTIFY changed)
    Q_PROPERTY(QString daysText READ daysText WRITE setDaysText NOTIFY changed)
    Q_PROPERTY(QString daysError READ daysError NOTIFY changed)
    Q_PROPERTY(glimmerpad::settings::DepositSettingsDraft* deposit READ deposit CONSTANT)
    Q_PROPERTY(bool depositEditable READ depositEditable NOTIFY changed)
    // The marked services and staff: -1 while their list is not known.
    Q_PROPERTY(int servicesMarked READ servicesMarked NOTIFY changed)
    Q_PROPERTY(QStringList serviceLabels READ serviceLabels NOTIFY changed)
    Q_PROPERTY(QString unpricedWarning READ unpricedWarning NOTIFY changed)
    Q_PROPERTY(int staffMarked READ staffMarked NOTIFY changed)
    Q_PROPERTY(QStringList staffNames READ staffNames NOTIFY changed)
    Q_PROPERTY(QString summary READ summary NOTIFY changed)
    // The deposit staff picker: open, its rows {id, name, roleName, ticked}, its state.
    Q_PROPERTY(bool pickerOpen READ pickerOpen NOTIFY changed)
    Q_PROPERTY(QString pickerState READ pickerState NOTIFY changed)
    Q_PROPERTY(QVariantList pickerRows READ pickerRows NOTIFY changed)
    Q_PROPERTY(bool pickerChanged READ pickerChanged NOTIFY changed)
    Q_PROPERTY(bool pickerSaving READ pickerSaving NOTIFY changed)
    Q_PROPERTY(QString pickerMessage READ pickerMessage NOTIFY changed)
    // The booking link: "loading", "none" (no booking page yet, or it could not be read), "ready".
    Q_PROPERTY(QString linkState READ linkState NOTIFY changed)
    Q_PROPERTY(QString bookingUrl READ bookingUrl NOTIFY changed)
    // The QR dialog's image is with the share sheet.
    Q_PROPERTY(bool qrSharing READ qrSharing NOTIFY changed)

public:
    struct Deps {
        ScreenServices services;
        std::function<std::shared_ptr<SettingsRepository>()> repository;
        // Whether the signed-in member's role holds the permission.
        std::function<bool(Permission)> holds;
        // A PIN elevation; none: nobody can approve on this device.
        staff::PrivilegeElevation elevate;
        std::function<QCoro::Task<std::vector<models::ServiceDto>>()> activeServices;
        std::function<QCoro::Task<std::vector<staff::StaffDto>>()> activeStaff;
        // Opens the menu settings, where each service's deposit switch is.
        std::function<void()> openServices;
        // The device's clock; the system's when empty.
        std::function<bool()> uses24Hour;
        // The store's booking page address; none while it has none.
        std::function<QCoro::Task<std::optional<std::string>>()> bookingUrl;
        // The platform's share sheet; none: the link is copied and the QR image cannot be shared.
        std::shared_ptr<ShareSheet> shareSheet;
        // A "user_action" breadcrumb of a save that went through.
        std::function<void(nlohmann::ordered_json data, std::string sentence)> userAction;
    };

    explicit AppointmentGeneralSettingsViewModel(Deps deps, QObject* parent = nullptr);
    ~AppointmentGeneralSettingsViewModel() override;

    bool loaded() const { return loaded_; }
    bool saving() const { return saving_; }
    int slotInterval() const { return slotInterval_; }
    void setSlotInterval(int minutes);
    bool timeFormat24h() const { return timeFormat24h_; }
    void setTimeFormat24h(bool on);
    bool autoConfirm() const { return autoConfirm_; }
    void setAutoConfirm(bool on);
    bool groupBooking() const { return groupBooking_; }
    void setGroupBooking(bool on);
    bool onlineBooking() const { return onlineBooking_; }
    void setOnlineBooking(bool on);
    bool moduleEnabled() const { return moduleEnabled_; }
    bool hideStaff() const { return hideStaff_; }
    void setHideStaff(bool on);
    QString daysText() const { return daysText_; }
    void setDaysText(const QString& text);
    QString daysError() const { return daysError_; }
    DepositSettingsDraft* deposit() { return &draft_; }
    bool depositEditable() const;
    int servicesMarked() const;
    QStringList serviceLabels() const;
    QString unpricedWarning() const;
    int staffMarked() const;
    QStringList staffNames() const;
    QString summary() const;

    bool pickerOpen() const { return pickerOpen_; }
    QString pickerState() const;
    QVariantList pickerRows() const;
    bool pickerChanged() const;
    bool pickerSaving() const { return pickerSaving_; }
    QString pickerMessage() const { return pickerMessage_; }
    QString linkState() const { return linkState_; }
    QString bookingUrl() const { return bookingUrl_; }
    bool qrSharing() const { return qrSharing_; }

    Q_INVOKABLE void load();
    Q_INVOKABLE void save();
    Q_INVOKABLE void toggleModule(bool on);
    // The deposit section's changes, each after the right to edit the rule.
    Q_INVOKABLE void switchDeposits(bool on);
    Q_INVOKABLE void editDeposit(const QString& what, const QVariant& value);
    Q_INVOKABLE void editWindow(const QString& what, int index, int a = 0, int b = 0);
    Q_INVOKABLE void unlockDeposit();
    Q_INVOKABLE void chooseServices();
    Q_INVOKABLE void chooseStaff();
    Q_INVOKABLE void togglePickerRow(qint64 id);
    Q_INVOKABLE void confirmPicker();
    Q_INVOKABLE void closePicker();
    // Peak times as the page's clock writes them.
    Q_INVOKABLE QString minuteText(int minute) const;
    Q_INVOKABLE QString weekdayLabel(int weekday) const;
    // The booking link: copied as plain text; handed to the share sheet as text; its QR image
    // handed to the share sheet as a PNG file. Each opening of the QR dialog starts it not sharing.
    Q_INVOKABLE void copyLink();
    Q_INVOKABLE void shareLink();
    Q_INVOKABLE void qrDialogOpened();
    Q_INVOKABLE void shareQr();
    QCoro::Task<> readLink();
    QCoro::Task<> shareLinkNow();
    QCoro::Task<> shareQrNow();

    QCoro::Task<> loadNow();
    QCoro::Task<> saveNow();
    QCoro::Task<> toggleModuleNow(bool on);
    QCoro::Task<bool> ensureDepositAllowed();
    QCoro::Task<> switchDepositsNow(bool on);
    QCoro::Task<> chooseStaffNow();
    QCoro::Task<> confirmPickerNow();
    QCoro::Task<> readLists();

signals:
    void changed();

private:
    void hold(staff::PrivilegeGrant grant);
    void endHeld();
    std::optional<std::string> heldScope() const;
    bool use24Hour() const;
    QString depositSaveFailure(const std::exception_ptr& failure, bool refusal) const;
    void toastError(const QString& text) const;
    std::vector<staff::StaffDto> activePickerStaff() const;
    void retickPicker();

    Deps deps_;
    bool loaded_ = false;
    bool saving_ = false;
    int slotInterval_ = 30;
    bool timeFormat24h_ = false;
    bool autoConfirm_ = true;
    bool groupBooking_ = false;
    bool onlineBooking_ = true;
    bool moduleEnabled_ = true;
    bool hideStaff_ = false;
    QString daysText_;
    QString daysError_;
    DepositSettingsDraft draft_;
    bool depositUnlocked_ = false;
    std::optional<staff::PrivilegeGrant> held_;
    std::optional<std::vector<models::ServiceDto>> services_;
    std::optional<std::vector<staff::StaffDto>> staff_;
    bool staffFailed_ = false;
    bool pickerOpen_ = false;
    std::optional<QSet<qint64>> ticks_;
    bool pickerSaving_ = false;
    QString pickerMessage_;
    QString linkState_ = QStringLiteral("loading");
    QString bookingUrl_;
    bool qrSharing_ = false;
    // Counts the QR dialog's openings: a share answers into the opening it started from only.
    int qrOpening_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::settings
