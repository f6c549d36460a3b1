#pragma once

// The store's deposit rule being edited on the appointment settings page: what the section's
// switches, chips, fields and peak rows hold, the checks that run before a save, and where a
// refusal of the primary lands. The two amounts are kept as typed text, the deposit amount per
// mode while the other mode is shown. Errors are filed by field key (the store settings keys);
// "_section" holds one that belongs to no field.

#include "core/booking/deposit_config_rules.h"
#include "features/booking/data/booking_deposit_settings.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::settings {

// What can be wrong with one peak window, the first that applies.
enum class PeakWindowIssue { endNotAfterStart, notOnStep, duplicate };

// One entry (or none) per window, in order: end not after start; a minute off the 15-minute steps;
// the same window listed earlier. Overlaps and the 0..1440 range are not checked here.
std::vector<std::optional<PeakWindowIssue>> peakWindowIssues(const std::vector<booking::DepositPeakWindow>& windows);

// The window "Add time" proposes: Monday 09:00-17:00 for an empty list, else the last window's
// hours on the first following weekday (Sunday wraps to Monday) that does not list them yet;
// none when all seven do.
std::optional<booking::DepositPeakWindow> nextPeakWindow(const std::vector<booking::DepositPeakWindow>& windows);

// Hour and minute of a minute of the day; 1440 is 00:00.
struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    bool operator==(const TimeOfDay&) const = default;
};
TimeOfDay minuteToTimeOfDay(int minute);
// The minute a picked time stands for at the end of a window: 00:00 is the end of the day (1440).
int endMinuteOfPick(int hour, int minute);

class DepositSettingsDraft : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The appointment settings page makes it")
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(QString mode READ modeText WRITE setModeText NOTIFY changed)
    Q_PROPERTY(QString valueText READ valueText WRITE setValueText NOTIFY changed)
    Q_PROPERTY(bool newCustomersOnly READ newCustomersOnly WRITE setNewCustomersOnly NOTIFY changed)
    Q_PROPERTY(bool minTotalOn READ minTotalOn WRITE setMinTotalOn NOTIFY changed)
    Q_PROPERTY(QString minTotalText READ minTotalText WRITE setMinTotalText NOTIFY changed)
    Q_PROPERTY(bool peakOn READ peakOn WRITE setPeakOn NOTIFY changed)
    // [{weekday, startMinute, endMinute, issue}] with issue "", "endNotAfterStart", "notOnStep" or "duplicate".
    Q_PROPERTY(QVariantList windows READ windowRows NOTIFY changed)
    Q_PROPERTY(bool canAddWindow READ canAddWindow NOTIFY changed)
    Q_PROPERTY(QString servicesScope READ servicesScope WRITE setServicesScope NOTIFY changed)
    Q_PROPERTY(QString staffScope READ staffScope WRITE setStaffScope NOTIFY changed)
    Q_PROPERTY(bool revealed READ revealed NOTIFY changed)
    // The rule's fields are shown: deposits on, or errors revealed them while off.
    Q_PROPERTY(bool open READ open NOTIFY changed)
    // Field key to error code.
    Q_PROPERTY(QVariantMap errors READ errorMap NOTIFY changed)
    // The saved peak text could not be read and stays as it is.
    Q_PROPERTY(bool peakUnreadable READ peakUnreadable NOTIFY changed)

public:
    explicit DepositSettingsDraft(QObject* parent = nullptr);

    void load(const booking::BookingDepositSettings& settings);

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    const std::optional<std::string>& mode() const { return mode_; }
    QString modeText() const { return mode_ ? QString::fromStdString(*mode_) : QString(); }
    void setMode(std::optional<std::string> mode);
    void setModeText(const QString& mode);
    QString valueText() const { return valueText_; }
    void setValueText(const QString& text);
    bool newCustomersOnly() const { return newCustomersOnly_; }
    void setNewCustomersOnly(bool on);
    bool minTotalOn() const { return minTotalOn_; }
    void setMinTotalOn(bool on);
    QString minTotalText() const { return minTotalText_; }
    void setMinTotalText(const QString& text);
    bool peakOn() const { return peakOn_; }
    void setPeakOn(bool on);
    const std::vector<booking::DepositPeakWindow>& windows() const { return windows_; }
    void setWindows(std::vector<booking::DepositPeakWindow> windows);
    QString servicesScope() const { return QString::fromStdString(servicesScope_); }
    void setServicesScope(const QString& scope);
    QString staffScope() const { return QString::fromStdString(staffScope_); }
    void setStaffScope(const QString& scope);
    bool revealed() const { return revealed_; }
    bool open() const { return enabled_ || revealed_; }
    const std::map<std::string, std::string>& errors() const { return errors_; }
    QVariantMap errorMap() const;
    bool peakUnreadable() const { return saved_.rawPeakWindows.has_value(); }
    const booking::BookingDepositSettings& saved() const { return saved_; }

    QVariantList windowRows() const;
    bool canAddWindow() const { return nextPeakWindow(windows_).has_value(); }
    Q_INVOKABLE void addWindow();
    Q_INVOKABLE void removeWindow(int index);
    Q_INVOKABLE void setWindowWeekday(int index, int weekday);
    Q_INVOKABLE void setWindowStart(int index, int hour, int minute);
    Q_INVOKABLE void setWindowEnd(int index, int hour, int minute);

    // The typed amount as stored (a whole percent, or cents); none when empty or unreadable.
    std::optional<std::int64_t> value() const;
    // None while the minimum is off or its text does not read.
    std::optional<std::int64_t> minTotalCents() const;
    // What a save would write.
    booking::BookingDepositSettings toSettings() const;
    // Runs every check with the counts of marked services and staff (none: not applied) and files
    // the errors; true when there is none.
    bool validate(std::optional<std::int64_t> servicesMarked = std::nullopt,
                  std::optional<std::int64_t> staffMarked = std::nullopt);
    // Whether a save would change something (a rule switched on with nothing entered counts).
    bool isDirty() const;
    // A refusal of the primary: onto its field for the codes a field shows, else under "_section".
    void applyServerError(const booking::DepositConfigError& error);
    // After a successful save; does not notify.
    void markSaved();

signals:
    void changed();

private:
    // A switch, scope or window change: clears the errors and notifies.
    template <class F> void edit(F&& change) {
        change();
        errors_.clear();
        emit changed();
    }
    void revealIfOff();

    booking::BookingDepositSettings saved_;
    bool enabled_ = false;
    std::optional<std::string> mode_;
    QString valueText_;
    bool newCustomersOnly_ = false;
    bool minTotalOn_ = false;
    QString minTotalText_;
    bool peakOn_ = false;
    std::vector<booking::DepositPeakWindow> windows_;
    std::string servicesScope_ = "all";
    std::string staffScope_ = "all";
    bool revealed_ = false;
    std::map<std::string, std::string> errors_;
    std::map<std::string, QString> typedByMode_;
};

} // namespace glimmerpad::settings
