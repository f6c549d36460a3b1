#pragma once
// The line timing dialog: moves one line of a booking to another start and gives it another
// length, in steps or by a picked time. It knows nothing of the booking: the caller hands it the
// line's lengths, its timing, the booking's start and a function naming a problem with a proposed
// timing, and gets back the new timing, or none when nothing changed or the dialog was left.

#include "core/booking/explicit_timing.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTime>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::appointment {

struct LineTimingDialogSetup {
    QString serviceName;
    std::int64_t baseMinutes = 0;      // the service's own length
    std::int64_t extraTimeMinutes = 0; // blocked, processing and extra-servicing minutes after it
    booking::LineTiming initialTiming;
    QDateTime orderStart;
    bool use24h = false;
    std::function<std::optional<QString>(const booking::LineTiming&)> problemFor;
    // The time picker for the start; none when it is not offered.
    std::function<QCoro::Task<std::optional<QTime>>(QTime)> pickTime;
};

class ApptLineTimingViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened by the form that edits the line")
    Q_PROPERTY(QString serviceName READ serviceName CONSTANT)
    Q_PROPERTY(QString rangeText READ rangeText NOTIFY changed)
    Q_PROPERTY(QString startText READ startText NOTIFY changed)
    Q_PROPERTY(QString lengthText READ lengthText NOTIFY changed)
    Q_PROPERTY(QString extraText READ extraText NOTIFY changed)
    Q_PROPERTY(QString problemText READ problemText NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)

public:
    explicit ApptLineTimingViewModel(LineTimingDialogSetup setup, QObject* parent = nullptr);
    ~ApptLineTimingViewModel() override;

    QString serviceName() const { return setup_.serviceName; }
    QString rangeText() const;
    QString startText() const;
    QString lengthText() const;
    QString extraText() const;
    QString problemText() const;
    bool canSave() const { return !blockingProblem(); }
    std::int64_t start() const { return start_; }
    std::int64_t length() const { return base_; }

    Q_INVOKABLE void stepStart(int delta);
    Q_INVOKABLE void stepLength(int delta);
    Q_INVOKABLE void pickStart();
    QCoro::Task<> pickStartRun();
    // The dialog's answer on "Save": the new timing, or none when it equals the initial one.
    std::optional<booking::LineTiming> saved() const;
    // The answer as the dialog hands it back: a map {startOffsetMin, durationOverrideMin?}, or
    // nothing when there is no change.
    Q_INVOKABLE QVariant saveAnswer() const;
    static std::optional<booking::LineTiming> timingOfAnswer(const QVariant& answer);

protected:
    // A change of language words the readings again.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void changed();

private:
    booking::LineTiming candidate() const;
    std::optional<QString> blockingProblem() const;
    QString beforeText() const;
    QString at(std::int64_t minuteOfDay) const;
    std::int64_t orderStartMin() const;

    LineTimingDialogSetup setup_;
    std::int64_t start_ = 0;
    std::int64_t base_ = 0;
    bool hitOrderStart_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::appointment
