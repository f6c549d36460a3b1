#pragma once

#include "features/staff/data/time_clock_records.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <string>

namespace glimmerpad::staff {

class TimeClockRepository;

// The clock PIN dialog: four digits toggle that staff member's time clock. It ends with
// `finished(kind, title, message)` for the feedback toast, or with `cancelled()`.
class ClockPinDialogViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The shift badge owns the clock PIN dialog")
    Q_PROPERTY(int filledCount READ filledCount NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool error READ error NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    enum class FeedbackKind { ClockIn, ClockOut };
    Q_ENUM(FeedbackKind)

    explicit ClockPinDialogViewModel(ScreenServices services, QObject* parent = nullptr);
    ~ClockPinDialogViewModel() override;

    int filledCount() const { return int(digits_.size()); }
    bool busy() const { return busy_; }
    bool error() const { return problem_ != Problem::none; }
    QString errorText() const;

    Q_INVOKABLE void digit(const QString& d);
    Q_INVOKABLE void backspace();
    Q_INVOKABLE void clear();
    Q_INVOKABLE void cancel();

signals:
    void changed();
    void finished(glimmerpad::staff::ClockPinDialogViewModel::FeedbackKind kind, const QString& title,
                  const QString& message);
    void cancelled();
    // A failure: shake the card and give a heavy tap.
    void rejected();

private:
    enum class Problem { none, notRecognised, unreachable, unknownOutcome };
    QCoro::Task<> submit();

    ScreenServices services_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QString digits_;
    bool busy_ = false;
    Problem problem_ = Problem::none;
    // An attempt whose outcome stayed unknown (a time-out): typing the same PIN again repeats it
    // with the same key, so the primary does not toggle twice.
    QByteArray pendingPinHash_;
    std::string pendingKey_;
};

} // namespace glimmerpad::staff
