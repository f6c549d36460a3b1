#pragma once

#include "features/staff/data/shift_segments.h"
#include "features/staff/data/staff_schedule_records.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad {
class KitDialogs;
}

namespace glimmerpad::settings {

// What the shift editor closes with: the day's work segments (none for a deletion) and the weekdays
// they apply to.
struct ShiftEditResult {
    std::vector<staff::WeeklyShift> segments;
    bool cleared = false;
    std::vector<int> applyDays;
};

// One working day of one staff member: opens and closes, any number of breaks, and the weekdays the
// day applies to. Save checks the day and closes with its segments; it writes nothing itself.
class ShiftEditorViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The schedule matrix opens it")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool editing READ editing CONSTANT)
    Q_PROPERTY(QString startText READ startText NOTIFY changed)
    Q_PROPERTY(QString endText READ endText NOTIFY changed)
    // {"label", "startText", "endText"} per break.
    Q_PROPERTY(QVariantList breaks READ breaks NOTIFY changed)
    // {"weekday", "label", "selected"}, Sunday first.
    Q_PROPERTY(QVariantList days READ days NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)

public:
    ShiftEditorViewModel(int weekday, std::vector<staff::WeeklyShift> rows, KitDialogs* dialogs, QObject* parent = nullptr);
    ~ShiftEditorViewModel() override;

    QString title() const;
    bool editing() const { return editing_; }
    QString startText() const;
    QString endText() const;
    QVariantList breaks() const;
    QVariantList days() const;
    QString errorText() const;
    int startMinute() const { return start_; }
    int endMinute() const { return end_; }

    void setStart(int minute);
    void setEnd(int minute);
    // `index` counts breaks from 0.
    void setBreak(int index, int startMinute, int endMinute);
    Q_INVOKABLE void addBreak();
    Q_INVOKABLE void removeBreak(int index);
    Q_INVOKABLE void toggleDay(int weekday);
    // The time pickers (the 12-hour dial): "start", "end", "breakStart" or "breakEnd" with the break's index.
    Q_INVOKABLE void pick(const QString& which, int index = -1);
    Q_INVOKABLE void save();
    Q_INVOKABLE void remove();

    // The result once closed by Save or Delete.
    const std::optional<ShiftEditResult>& result() const { return result_; }

signals:
    void changed();
    void finished();

private:
    QCoro::Task<> runPick(QString which, int index);

    int weekday_;
    bool editing_;
    int start_ = 9 * 60;
    int end_ = 18 * 60;
    std::vector<staff::BreakWindow> breaks_;
    std::vector<int> applyDays_;
    std::optional<std::string> errorCode_;
    std::optional<ShiftEditResult> result_;
    KitDialogs* dialogs_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The staff's words for a day that does not add up, by its code.
QString shiftSegmentsErrorText(const std::string& code);

} // namespace glimmerpad::settings
