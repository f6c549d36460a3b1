#pragma once

#include "features/settings/data/holiday_conflicts.h"
#include "features/settings/data/store_info.h"
#include "features/settings/presentation/settings_form_frame.h"
#include "features/settings/presentation/store_info_editors.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::boot {
class ShellNavigation;
}

namespace glimmerpad::settings {

class SettingsProviders;
class StoreInfoProvider;
class StoreMediaRepository;

// One holiday entered or changed in the holiday dialog: its date (picked from today on, or the
// edited holiday's own date), name, closed or open, and an open holiday's hours, proposed from the
// weekday of the date until a time is chosen. Save checks the draft and, when it passes, answers
// the holiday through `accepted`.
class HolidayDialogViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The store info page makes it for its dialog")
    Q_PROPERTY(bool editing READ editing CONSTANT)
    Q_PROPERTY(QString dateLabel READ dateLabel NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(bool closed READ closed NOTIFY changed)
    Q_PROPERTY(int openMinute READ openMinute NOTIFY changed)
    Q_PROPERTY(int closeMinute READ closeMinute NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)

public:
    HolidayDialogViewModel(std::optional<booking::StoreHoliday> holiday, std::vector<std::string> takenDates,
                           WeeklyHours weekly, KitDialogs* dialogs, std::function<QDateTime()> now,
                           QObject* parent = nullptr);

    bool editing() const { return edited_.has_value(); }
    QString dateLabel() const;
    QString name() const { return draft_.name; }
    bool closed() const { return draft_.closed; }
    int openMinute() const { return draft_.open; }
    int closeMinute() const { return draft_.close; }
    QString error() const { return error_; }
    const std::optional<booking::StoreHoliday>& result() const { return result_; }

    Q_INVOKABLE void setName(const QString& name);
    Q_INVOKABLE void setClosed(bool closed);
    Q_INVOKABLE void setOpenMinute(int minute);
    Q_INVOKABLE void setCloseMinute(int minute);
    Q_INVOKABLE QVariantList timeEntries(int current) const;
    Q_INVOKABLE void pickDate();
    Q_INVOKABLE void save();

    // The date as the picker would give it.
    void chooseDate(QDate date);
    QCoro::Task<> pickDateNow();

signals:
    void changed();
    void accepted();

private:
    std::optional<booking::StoreHoliday> edited_;
    std::vector<std::string> takenDates_;
    booking::StoreHours weekly_;
    KitDialogs* dialogs_;
    std::function<QDateTime()> now_;
    HolidayDraft draft_;
    bool hoursTouched_ = false;
    QString error_;
    std::optional<booking::StoreHoliday> result_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The store info page: contact data, time zone, weekly hours, holidays (one by one and as a closed
// range) and the branding images. Edits change the page's working copy only; Save writes what
// changed in one request, after asking when the new holidays close days that have booked
// appointments. The images are uploaded or removed at once. Left with changes, it asks whether to
// save them first.
class StoreInfoViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page host makes it for its screen")
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)
    Q_PROPERTY(bool hoursUnreadable READ hoursUnreadable NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)
    Q_PROPERTY(bool unsaved READ unsaved NOTIFY changed)
    Q_PROPERTY(bool detecting READ detecting NOTIFY changed)
    Q_PROPERTY(QVariantMap fields READ fields NOTIFY changed)
    // The hours editor: open weekdays, the shared window, per-day rows ({weekday, label, open,
    // close}), which preset matches (an index of Every day, Mon–Sat, Weekdays; -1 none), the summary.
    Q_PROPERTY(QVariantList openDays READ openDays NOTIFY changed)
    Q_PROPERTY(int sharedOpen READ sharedOpen NOTIFY changed)
    Q_PROPERTY(int sharedClose READ sharedClose NOTIFY changed)
    Q_PROPERTY(bool perDay READ perDay NOTIFY changed)
    Q_PROPERTY(QVariantList dayRows READ dayRows NOTIFY changed)
    Q_PROPERTY(int presetIndex READ presetIndex NOTIFY changed)
    Q_PROPERTY(QString hoursSummary READ hoursSummary NOTIFY changed)
    // The holidays editor: rows {key, label, summary}, upcoming then (while shown) past.
    Q_PROPERTY(QVariantList upcomingHolidays READ upcomingHolidays NOTIFY changed)
    Q_PROPERTY(QVariantList pastHolidays READ pastHolidays NOTIFY changed)
    Q_PROPERTY(bool showPast READ showPast NOTIFY changed)
    Q_PROPERTY(bool hasHolidays READ hasHolidays NOTIFY changed)
    // The batch section.
    Q_PROPERTY(QString batchStartLabel READ batchStartLabel NOTIFY changed)
    Q_PROPERTY(QString batchEndLabel READ batchEndLabel NOTIFY changed)
    Q_PROPERTY(QString batchStartError READ batchStartError NOTIFY changed)
    Q_PROPERTY(QString batchEndError READ batchEndError NOTIFY changed)
    // Branding.
    Q_PROPERTY(QString logoUrl READ logoUrl NOTIFY changed)
    Q_PROPERTY(QString coverUrl READ coverUrl NOTIFY changed)
    Q_PROPERTY(QString logoPath READ logoPath NOTIFY changed)
    Q_PROPERTY(bool coverShown READ coverShown NOTIFY changed)
    Q_PROPERTY(QVariantMap media READ media NOTIFY changed)

public:
    struct Deps {
        ScreenServices services;
        std::function<std::shared_ptr<StoreInfoRepository>()> repository;
        StoreInfoProvider* shared = nullptr;                    // invalidated after each write
        std::shared_ptr<AppointmentWindowSource> appointments;  // none: no conflict question
        std::function<std::shared_ptr<StoreMediaRepository>()> media;
        SettingsProviders* settings = nullptr;                  // none: the cover tile shows
        // The platform's zone name ("UTC" when it cannot tell).
        std::function<QString()> detectTimezone;
        // Where the logo copy is written ("store_logo.png" in it).
        QString dataDirectory;
        std::chrono::milliseconds conflictLimit{5000};
        // Asks before the page with changes is left; none for a page shown alone.
        boot::ShellNavigation* navigation = nullptr;
    };

    explicit StoreInfoViewModel(Deps deps, QObject* parent = nullptr);
    ~StoreInfoViewModel() override;

    bool loaded() const { return form_.loaded(); }
    QString loadError() const { return form_.loadError(); }
    bool hoursUnreadable() const { return hoursUnreadable_; }
    bool saving() const { return saving_; }
    bool unsaved() const { return form_.unsaved(); }
    bool detecting() const { return detecting_; }
    QVariantMap fields() const;
    QVariantList openDays() const;
    int sharedOpen() const { return shared_.open; }
    int sharedClose() const { return shared_.close; }
    bool perDay() const { return perDay_; }
    QVariantList dayRows() const;
    int presetIndex() const;
    QString hoursSummary() const;
    QVariantList upcomingHolidays() const;
    QVariantList pastHolidays() const;
    bool showPast() const { return showPast_; }
    bool hasHolidays() const { return !holidays_.empty(); }
    QString batchStartLabel() const { return batchStart_ ? holidayDateLabel(*batchStart_) : QString(); }
    QString batchEndLabel() const { return batchEnd_ ? holidayDateLabel(*batchEnd_) : QString(); }
    QString batchStartError() const { return batchStartError_; }
    QString batchEndError() const { return batchEndError_; }
    QString logoUrl() const { return QString::fromStdString(logoUrl_.value_or("")); }
    QString coverUrl() const { return QString::fromStdString(coverUrl_.value_or("")); }
    QString logoPath() const { return QString::fromStdString(logoPath_.value_or("")); }
    bool coverShown() const;
    QVariantMap media() const;

    const WeeklyHours& hours() const { return hours_; }
    const std::vector<booking::StoreHoliday>& holidays() const { return holidays_; }

    Q_INVOKABLE void load();
    // A contact field ("name", "address", "phone", "email", "timezone").
    Q_INVOKABLE void setField(const QString& key, const QString& value);
    Q_INVOKABLE QVariantList timeEntries(int current) const;
    Q_INVOKABLE void applyPreset(int index);
    Q_INVOKABLE void toggleDay(int weekday);
    Q_INVOKABLE void setShared(int open, int close);
    Q_INVOKABLE void setDay(int weekday, int open, int close);
    Q_INVOKABLE void togglePerDay();
    Q_INVOKABLE void toggleShowPast();
    Q_INVOKABLE void addHoliday();
    Q_INVOKABLE void editHoliday(const QString& key);
    Q_INVOKABLE void removeHoliday(const QString& key);
    Q_INVOKABLE void pickBatchStart();
    Q_INVOKABLE void pickBatchEnd();
    Q_INVOKABLE void submitBatch();
    Q_INVOKABLE void autoDetectTimezone();
    Q_INVOKABLE void save();
    // An image file the picker gave ("logo" or "cover"); an empty path is a cancelled pick.
    Q_INVOKABLE void uploadImage(const QString& kind, const QString& path);
    Q_INVOKABLE void removeImage(const QString& kind);

    QCoro::Task<> loadNow();
    QCoro::Task<> saveNow();
    QCoro::Task<> editHolidayNow(std::optional<booking::StoreHoliday> holiday);
    QCoro::Task<> removeHolidayNow(booking::StoreHoliday holiday);
    QCoro::Task<> pickBatchNow(bool start);
    QCoro::Task<> uploadImageNow(QString kind, QString path);
    QCoro::Task<> removeImageNow(QString kind);
    // The batch section's dates as the picker would give them.
    void chooseBatchDates(std::optional<QDate> start, std::optional<QDate> end);
    // Replaces the working holidays (the holidays editor's change).
    void setHolidays(std::vector<booking::StoreHoliday> holidays);

signals:
    void changed();

private:
    void showLoaded(const StoreInfoRepository::EditableRead& read);
    // The profile as Save writes it.
    StoreInfo draftInfo() const;
    QCoro::Task<bool> confirmClosedDays(std::vector<booking::StoreHoliday> holidays);
    void setHours(WeeklyHours hours);
    void setMediaState(const QString& kind, bool busy, const QString& error);
    void reportMediaFailure(const std::string& action, const std::string& kind, std::exception_ptr failure);
    QDate today() const { return deps_.services.now().date(); }

    Deps deps_;
    SettingsForm form_;
    bool hoursUnreadable_ = false;
    bool saving_ = false;
    bool detecting_ = false;
    QString name_, address_, phone_, email_, timezone_;
    std::optional<std::string> logoPath_, logoUrl_, coverUrl_;
    WeeklyHours hours_;
    std::vector<booking::StoreHoliday> holidays_, baseline_;
    std::optional<StoreInfo> loadedProfile_;
    booking::DayHours shared_{540, 1080};
    bool perDay_ = false;
    bool showPast_ = false;
    std::optional<QDate> batchStart_, batchEnd_;
    QString batchStartError_, batchEndError_;
    QVariantMap media_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::settings
