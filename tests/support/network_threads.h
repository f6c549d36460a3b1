#pragma once

// Qt ends a network manager's worker thread once the manager is gone, and OpenSSL frees what that
// thread made for itself (its random generators, its error queue) only as the thread ends. A test
// program that exits while such a thread is still ending leaves that behind, and LeakSanitizer
// reports it. Test programs wait for those threads before they exit.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QString>
#include <QThread>

namespace glimmerpad::test {

// How many of this process's threads are network manager threads (Linux names them after Qt's
// thread objects, cut to 15 characters).
inline int networkThreadsRunning() {
    int running = 0;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& id : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(tasks.filePath(id + QStringLiteral("/comm")));
        if (name.open(QIODevice::ReadOnly) && name.readAll().startsWith("QNetworkAccess"))
            ++running;
    }
    return running;
}

// Waits until no network manager thread is left, for a few seconds at most. Another thread's end
// posts no event here, so this looks again every few milliseconds.
inline void awaitNetworkThreadsEnded(int timeoutMs = 3000) {
    const QDeadlineTimer deadline(timeoutMs);
    while (networkThreadsRunning() > 0 && !deadline.hasExpired())
        QThread::msleep(2);
}

} // namespace glimmerpad::test
