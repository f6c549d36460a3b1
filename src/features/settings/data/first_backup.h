#pragma once

// The first backup of a store that has just got its cloud link: the whole sync backlog is pushed in
// the foreground, once, with forced passes every 300 ms, while a dialog shows the progress. The run
// lets go (the periodic sync carries on) when the cloud says it cannot take rows now, or when 25 s
// pass without the pending count falling below its lowest value. The app setting
// "first_backup_done" makes it run at most once per store.

#include <QCoro/QCoroTask>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::settings {

class SettingsRepository;

enum class FirstBackupPhase { running, complete, released };

// What the run reads of the cloud sync's status after each pass.
struct FirstBackupStatus {
    std::int64_t pendingCount = 0;
    bool offline = false;
    bool unauthorized = false;
    bool pendingActivation = false;
    bool deviceConflict = false;
};

class FirstBackupController : public QObject {
    Q_OBJECT

public:
    struct Operations {
        std::function<QCoro::Task<std::int64_t>()> readBacklog;            // rows in the sync outbox
        std::function<QCoro::Task<>()> runPass;                            // one forced sync pass
        std::function<QCoro::Task<>(std::chrono::milliseconds)> sleep;
        std::function<FirstBackupStatus()> readStatus;
        std::function<std::chrono::steady_clock::time_point()> clock;      // the steady clock when empty
    };
    static constexpr std::chrono::milliseconds kStallLimit{25000};
    static constexpr std::chrono::milliseconds kPollInterval{300};

    explicit FirstBackupController(Operations operations, QObject* parent = nullptr);

    // Runs the passes until the outbox is empty or the run lets go; does nothing unless running.
    QCoro::Task<> run();
    // The user goes on while the rows upload in the background.
    void continueInBackground();
    // No notification after this; a run still under way ends at its next step.
    void dispose();

    FirstBackupPhase phase() const { return phase_; }
    std::int64_t total() const { return total_; }
    std::int64_t done() const;
    double fraction() const;

signals:
    void changed();

private:
    void notify();

    Operations ops_;
    std::int64_t total_ = 0;
    std::int64_t remaining_ = 0;
    FirstBackupPhase phase_ = FirstBackupPhase::running;
    std::shared_ptr<bool> disposed_ = std::make_shared<bool>(false);
};

// Offers the first backup once: nothing when "first_backup_done" is already "true" or the calling
// screen is gone; a backlog of 300 rows or fewer marks it done without a dialog; otherwise the
// dialog runs (its result the final phase, or none) and the first backup is marked done whatever it
// ends with. Answers the dialog's result, none when no dialog was shown. Failures reach the caller.
QCoro::Task<std::optional<FirstBackupPhase>> maybeShowFirstBackup(
    std::shared_ptr<SettingsRepository> settings, std::function<QCoro::Task<std::int64_t>()> readBacklog,
    std::function<QCoro::Task<std::optional<FirstBackupPhase>>()> showDialog, std::function<bool()> stillShown);

} // namespace glimmerpad::settings
