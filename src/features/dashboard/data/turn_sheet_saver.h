#pragma once

// The turn sheet's writes of the store-wide turn order: a header drop saves the new manual order,
// and the first showing of a new day in the rotate mode saves the rotation moved on by one. Both
// go to the primary one after another, in the order they were made; a drop shows at once and stays
// shown until the stored value has caught up (or the last save in flight failed, or someone else
// stored another value meanwhile). A roll is built from the value stored when its turn comes, with
// the drop on screen applied, so it never writes an older order back; and an order save keeps the
// rotation this sheet rolled, so it never writes an older rotation back.
//
// Lives on the UI thread; nothing here throws into Qt.

#include "core/utils/timer.h"
#include "features/dashboard/data/turn_order.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace glimmerpad::dashboard {

struct TurnSheetSaverPorts {
    // The stored value as the settings provider holds it now; the default while it has none.
    std::function<TurnSheetSettings()> settings;
    // Stores the whole settings text (the store setting turnSheetJson).
    std::function<QCoro::Task<>(std::string json)> write;
    // The columns of a day's sheet, for the roll of the rotation dated that day.
    std::function<QCoro::Task<std::vector<TurnColumn>>(QDate day)> sheetOf;
    // "save" or "rollLoad": a failure staff are told of.
    std::function<void(const QString& kind)> failed;
    // What the sheet shows changed.
    std::function<void()> changed;
    // The roll waits 15 s at most for the old day's sheet; the event loop's timers when empty.
    utils::TimerFactory timers;
};

class TurnSheetSaver {
public:
    explicit TurnSheetSaver(TurnSheetSaverPorts ports);
    ~TurnSheetSaver();
    TurnSheetSaver(const TurnSheetSaver&) = delete;
    TurnSheetSaver& operator=(const TurnSheetSaver&) = delete;

    // The stored value with the drop on screen, and with the rotation rolled here while the stored
    // one is older.
    TurnSheetSettings shown() const;
    TurnSheetSettings withDropped(TurnSheetSettings settings) const;
    TurnSheetSettings effective(TurnSheetSettings settings) const;

    // A header drop on `day` (columns as on screen): false, and nothing saved, when the day's mode
    // is not manual or the two columns are not in one group.
    bool reorder(const std::vector<TurnColumn>& columns, std::int64_t moved, std::int64_t target, const QDate& day,
                 const QDate& today);
    // The settings provider delivered a new value.
    void settingsChanged();
    // The sheet of `day` was drawn with columns: on today, in the rotate mode with a rotation dated
    // before today, rolls it once per day.
    void scheduleRoll(const QDate& day, const QDate& today);

    const std::optional<std::vector<std::int64_t>>& dropped() const;
    int pendingSaves() const;
    const std::optional<TurnRotation>& rolled() const;

private:
    struct Job {
        bool roll = false;
        TurnSheetSettings next; // an order save's value
        TurnRotation rotation;  // a roll's rotation
        QDate today;
    };
    struct State;
    static QCoro::Task<> runChain(std::shared_ptr<State> state);
    static QCoro::Task<> runOrderSave(std::shared_ptr<State> state, Job job);
    static QCoro::Task<> runRollSave(std::shared_ptr<State> state, Job job);
    static QCoro::Task<> roll(std::shared_ptr<State> state, QDate today);
    void enqueue(Job job);

    std::shared_ptr<State> state_;
};

} // namespace glimmerpad::dashboard
