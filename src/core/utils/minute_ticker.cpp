/*
 * Two clocks that emit the time only while somebody listens, and the text of a waiting time. The
 * minute clock runs two timers in turn: a single shot reaches the next minute boundary, then a
 * repeating one takes over. Both classes count listeners, so each addListener needs its own
 * removeListener before the timers stop.
 */
#include "core/utils/minute_ticker.h"

#include "core/utils/calendar_days.h"

namespace glimmerpad::utils {

namespace {

ClockSource orSystemClock(ClockSource clock) {
    if (clock) {
        return clock;
    }
    return [] { return QDateTime::currentDateTime(); };
}

} // namespace

MinuteTicker::MinuteTicker(ClockSource clock, QObject* parent) : QObject(parent), clock_(orSystemClock(std::move(clock))) {
    aligner_.setSingleShot(true);
    periodic_.setInterval(60'000);
    connect(&aligner_, &QTimer::timeout, this, &MinuteTicker::onAligned);
    connect(&periodic_, &QTimer::timeout, this, [this] { emit ticked(nowToMinute()); });
}

QDateTime MinuteTicker::nowToMinute() const {
    const QDateTime now = clock_();
    const QTime t = now.time();
    return dateTimeInZoneOf(now, now.date(), QTime(t.hour(), t.minute()));
}

void MinuteTicker::addListener() {
    // Only the first listener causes an immediate tick; later ones wait for the next one.
    if (listeners_++ > 0) {
        return;
    }
    const QDateTime now = clock_();
    emit ticked(nowToMinute());
    const QTime t = now.time();
    // At 10:15:42.300 this waits 60000 - 42000 - 300 = 17700 ms; exactly on a boundary it waits
    // the full minute.
    aligner_.start(60'000 - t.second() * 1000 - t.msec());
}

void MinuteTicker::onAligned() {
    emit ticked(nowToMinute());
    periodic_.start();
}

void MinuteTicker::removeListener() {
    // A surplus call is ignored, so the count cannot go negative.
    if (listeners_ == 0) {
        return;
    }
    if (--listeners_ == 0) {
        stop();
    }
}

void MinuteTicker::stop() {
    aligner_.stop();
    periodic_.stop();
}

int MinuteTicker::armedIntervalMs() const {
    // interval() is the length a timer was given, not the time left: the first delay, then 60000.
    if (aligner_.isActive()) {
        return aligner_.interval();
    }
    return periodic_.isActive() ? periodic_.interval() : 0;
}

DashboardClock::DashboardClock(ClockSource clock, QObject* parent)
    : QObject(parent), clock_(orSystemClock(std::move(clock))) {
    periodic_.setInterval(30'000);
    connect(&periodic_, &QTimer::timeout, this, [this] { emit ticked(clock_()); });
}

void DashboardClock::addListener() {
    if (listeners_++ > 0) {
        return;
    }
    emit ticked(clock_());
    periodic_.start();
}

void DashboardClock::removeListener() {
    if (listeners_ == 0) {
        return;
    }
    if (--listeners_ == 0) {
        periodic_.stop();
    }
}

QString formatElapsed(const QDateTime& now, const std::optional<QDateTime>& since) {
    if (!since) {
        return QStringLiteral("\u2014");
    }
    const qint64 ms = since->msecsTo(now);
    if (ms < 0) {
        return QStringLiteral("0m");
    }
    const qint64 minutes = ms / 60'000;
    if (minutes < 60) {
        return QString::number(minutes) + QLatin1Char('m');
    }
    // Hours do not roll into days: 90,000,000 ms gives "25h 0m".
    return QString::number(ms / 3'600'000) + QStringLiteral("h ") + QString::number(minutes % 60) + QLatin1Char('m');
}

} // namespace glimmerpad::utils
