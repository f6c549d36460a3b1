#include "app/boot/startup_clock.h"

#include <QFile>
#include <QStringList>

#include <chrono>

#if defined(Q_OS_LINUX)
#include <unistd.h>
#endif

namespace glimmerpad::boot {

namespace {
// Set when the module is loaded, while the process starts.
const std::chrono::steady_clock::time_point kModuleLoaded = std::chrono::steady_clock::now();
} // namespace

qint64 msSinceProgramLoad() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - kModuleLoaded).count();
}

std::optional<qint64> msSinceProcessStart() {
#if defined(Q_OS_LINUX)
    QFile stat(QStringLiteral("/proc/self/stat"));
    QFile uptime(QStringLiteral("/proc/uptime"));
    if (!stat.open(QIODevice::ReadOnly) || !uptime.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The command name may hold blanks: the fields are counted after its closing parenthesis.
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // Field 22 of the whole line is the 20th after the name: the start in clock ticks after boot.
    if (fields.size() < 20)
        return std::nullopt;
    bool ok = false;
    const double startTicks = fields.at(19).toDouble(&ok);
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (!ok || ticksPerSecond <= 0)
        return std::nullopt;
    const double upSeconds = uptime.readAll().split(' ').value(0).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return static_cast<qint64>((upSeconds - startTicks / static_cast<double>(ticksPerSecond)) * 1000.0);
#else
    return std::nullopt;
#endif
}

} // namespace glimmerpad::boot
