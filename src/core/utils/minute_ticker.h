#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace glimmerpad::utils {

using ClockSource = std::function<QDateTime()>;

// The local time truncated to the minute, emitted at once when the first listener comes, just after every
// minute boundary while anybody listens, and not at all after the last listener goes.
class MinuteTicker : public QObject {
    Q_OBJECT
public:
    explicit MinuteTicker(ClockSource clock = {}, QObject* parent = nullptr);

    void addListener();
    void removeListener();

    bool isRunning() const { return listeners_ > 0; }
    // The interval of the armed timer (for tests and diagnostics); 0 when none is armed.
    int armedIntervalMs() const;

signals:
    void ticked(const QDateTime& minute);

private:
    QDateTime nowToMinute() const;
    void onAligned();
    void stop();

    ClockSource clock_;
    int listeners_ = 0;
    QTimer aligner_;
    QTimer periodic_;
};

// The local now emitted at once and every 30 s while anybody listens.
class DashboardClock : public QObject {
    Q_OBJECT
public:
    explicit DashboardClock(ClockSource clock = {}, QObject* parent = nullptr);

    void addListener();
    void removeListener();

    bool isRunning() const { return listeners_ > 0; }
    int armedIntervalMs() const { return periodic_.isActive() ? periodic_.interval() : 0; }

signals:
    void ticked(const QDateTime& now);

private:
    ClockSource clock_;
    int listeners_ = 0;
    QTimer periodic_;
};

// The front desk's waiting time: "—" without a start, "0m" for a start ahead, 7m, 1h 5m.
QString formatElapsed(const QDateTime& now, const std::optional<QDateTime>& since);

} // namespace glimmerpad::utils
