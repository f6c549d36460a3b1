/*
 * Keeps the upload queue in a file of JSON lines and works on it from disk: each operation reads
 * the file anew, so no event list is held in memory between calls. The public methods hand their
 * work to one serial chain and return a future; the Unlocked methods run inside that chain, which
 * takes the place of a mutex. New events are normally added at the end, while going over a limit,
 * removing and compacting can replace the whole file. File order stands for age, oldest first, and
 * trimming relies on it.
 */
#include "core/observability/pending_event_queue.h"

#include "core/observability/serial_executor.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <stdexcept>
#include <unordered_set>

namespace glimmerpad::obs {

namespace {
std::string trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(first, last - first + 1));
}

void ensureDirectoryOf(const QString& path) {
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir))
        throw std::runtime_error("cannot create " + dir.toStdString());
}
} // namespace

std::string QueuedEvent::eventId() const {
    auto it = event.find("eventId");
    return it != event.end() && it->is_string() ? it->get<std::string>() : std::string();
}

PendingEventQueue::PendingEventQueue(QString filePath, std::string ownDeviceId, int eventLimit, std::int64_t byteLimit,
                                     ObsClock clock)
    : path_(std::move(filePath)), ownDeviceId_(std::move(ownDeviceId)), eventLimit_(eventLimit), byteLimit_(byteLimit),
      clock_(clock ? std::move(clock) : ObsClock(systemNowMs)), chain_(std::make_unique<SerialExecutor>()) {}

// Defined here because the header only declares SerialExecutor, and destroying the unique_ptr
// needs the full type. chain_ is the last member declared, so it is destroyed first, while the
// path, limits and clock its jobs use still exist.
PendingEventQueue::~PendingEventQueue() = default;

std::string PendingEventQueue::encode(const QueuedEvent& e) {
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    line["sourceDeviceId"] = e.sourceDeviceId;
    line["event"] = e.event;
    if (e.forwardedBy)
        line["forwardedBy"] = *e.forwardedBy;
    // The compact dump escapes line breaks inside strings, so an event takes exactly one line.
    // Invalid UTF-8 is replaced instead of making the dump throw.
    return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::vector<QueuedEvent> PendingEventQueue::readAllUnlocked() const {
    std::vector<QueuedEvent> out;
    QFile file(path_);
    if (!file.exists())
        return out;
    // A file that exists but cannot be opened throws instead of counting as empty; otherwise a
    // following rewrite would replace the queue with next to nothing.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path_.toStdString() + ": " + file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    std::string_view all(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string_view::npos)
            end = all.size();
        const std::string line = trimmed(all.substr(start, end - start));
        start = end + 1;
        if (line.empty())
            continue;
        // Parsing without exceptions gives a discarded value for broken text, which is not an
        // object, so a damaged line is skipped and the rest still load. Skipped lines stay in the
        // file until the next rewrite.
        auto decoded = nlohmann::ordered_json::parse(line, nullptr, false);
        if (!decoded.is_object())
            continue;
        auto source = decoded.find("sourceDeviceId");
        auto event = decoded.find("event");
        if (source == decoded.end() || !source->is_string() || event == decoded.end() || !event->is_object())
            continue;
        QueuedEvent q{source->get<std::string>(), std::move(*event), std::nullopt};
        auto by = decoded.find("forwardedBy");
        if (by != decoded.end() && by->is_string())
            q.forwardedBy = by->get<std::string>();
        out.push_back(std::move(q));
    }
    return out;
}

void PendingEventQueue::rewriteUnlocked(const std::vector<std::string>& lines) const {
    ensureDirectoryOf(path_);
    // A whole-file replacement goes through a temporary file so that a crash keeps the old queue.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + path_.toStdString() + ": " + file.errorString().toStdString());
    // The writes need no check of their own: QSaveFile remembers a failed write, and commit() then
    // fails and leaves the old file in place.
    for (const auto& line : lines)
        file.write(line.data(), static_cast<qint64>(line.size()));
    if (!file.commit())
        throw std::runtime_error("cannot write " + path_.toStdString() + ": " + file.errorString().toStdString());
}

// Gives the indexes to keep, in their old order. Both lists must run parallel, oldest first, with
// lines[i] the encoded form of events[i].
std::vector<std::size_t> PendingEventQueue::trimIndexes(const std::vector<QueuedEvent>& events,
                                                        const std::vector<std::string>& lines) const {
    std::int64_t total = 0;
    for (const auto& l : lines)
        total += static_cast<std::int64_t>(l.size());
    const bool overBytes = total > byteLimit_;
    // Going over a limit trims below it, so that the next few appends do not each rewrite the
    // file. With a limit of 500, 501 events are cut to 450, while 500 stay; too many bytes are cut
    // to half the byte limit.
    const std::size_t target = events.size() <= static_cast<std::size_t>(eventLimit_)
                                   ? static_cast<std::size_t>(eventLimit_)
                                   : static_cast<std::size_t>(eventLimit_ * 9 / 10);
    std::vector<bool> dropped(events.size(), false);
    std::size_t remaining = events.size();
    std::int64_t remainingBytes = total;
    auto within = [&] {
        // One event always stays, even when it alone is larger than the byte target.
        return remaining <= 1 || (remaining <= target && (!overBytes || remainingBytes <= byteLimit_ / 2));
    };
    auto sweep = [&](bool forwardedOnly) {
        for (std::size_t i = 0; i < events.size() && !within(); ++i) {
            if (dropped[i] || (forwardedOnly && events[i].sourceDeviceId == ownDeviceId_))
                continue;
            dropped[i] = true;
            --remaining;
            remainingBytes -= static_cast<std::int64_t>(lines[i].size());
        }
    };
    // The first sweep drops forwarded events only, oldest first. The second does something only if
    // that was not enough, and then takes this device's own oldest events.
    sweep(true);
    sweep(false);
    std::vector<std::size_t> keep;
    for (std::size_t i = 0; i < events.size(); ++i)
        if (!dropped[i])
            keep.push_back(i);
    return keep;
}

// Runs inside the chain, so the file cannot change through this queue between the duplicate check
// and the write.
int PendingEventQueue::appendAllUnlocked(std::vector<nlohmann::ordered_json> events, const std::string& source,
                                         const std::optional<std::string>& forwardedBy) {
    auto queued = readAllUnlocked();
    std::unordered_set<std::string> ids;
    for (const auto& q : queued)
        if (auto id = q.eventId(); !id.empty())
            ids.insert(id);
    std::vector<QueuedEvent> taken;
    for (auto& e : events) {
        QueuedEvent q{source, std::move(e), forwardedBy};
        const std::string id = q.eventId();
        // The insert also catches an id repeated within the same batch. Events without an id
        // cannot be compared and are all taken.
        if (!id.empty() && !ids.insert(id).second)
            continue;
        taken.push_back(std::move(q));
    }
    if (taken.empty())
        return 0;
    std::vector<std::string> newLines;
    std::int64_t newBytes = 0;
    for (const auto& q : taken) {
        newLines.push_back(encode(q));
        newBytes += static_cast<std::int64_t>(newLines.back().size());
    }
    const QFileInfo info(path_);
    const std::int64_t oldBytes = info.exists() ? info.size() : 0;
    // The size on disk includes lines that readAllUnlocked skipped, so unreadable remains can also
    // bring on a rewrite, which clears them out.
    if (queued.size() + taken.size() > static_cast<std::size_t>(eventLimit_) || oldBytes + newBytes > byteLimit_) {
        std::vector<QueuedEvent> all = std::move(queued);
        std::vector<std::string> lines;
        for (const auto& q : all)
            lines.push_back(encode(q));
        for (std::size_t i = 0; i < taken.size(); ++i) {
            // The new events go behind the queued ones to keep the list oldest first for
            // trimIndexes.
            all.push_back(taken[i]);
            lines.push_back(newLines[i]);
        }
        std::vector<std::string> kept;
        for (auto i : trimIndexes(all, lines))
            kept.push_back(std::move(lines[i]));
        rewriteUnlocked(kept);
    } else {
        // Within the limits only the new lines are written, and the existing content is left
        // untouched.
        ensureDirectoryOf(path_);
        QFile file(path_);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
            throw std::runtime_error("cannot append to " + path_.toStdString() + ": " + file.errorString().toStdString());
        // A short write or a failed flush throws, so the caller is not given a count for events
        // that did not reach the file.
        for (const auto& line : newLines)
            if (file.write(line.data(), static_cast<qint64>(line.size())) != static_cast<qint64>(line.size()))
                throw std::runtime_error("cannot append to " + path_.toStdString() + ": " + file.errorString().toStdString());
        if (!file.flush())
            throw std::runtime_error("cannot append to " + path_.toStdString());
    }
    // Counts the events that passed the duplicate check, before any trimming.
    return static_cast<int>(taken.size());
}

QFuture<int> PendingEventQueue::append(nlohmann::ordered_json event, std::string sourceDeviceId) {
    std::vector<nlohmann::ordered_json> one;
    one.push_back(std::move(event));
    return appendAll(std::move(one), std::move(sourceDeviceId));
}

QFuture<int> PendingEventQueue::appendAll(std::vector<nlohmann::ordered_json> events, std::string sourceDeviceId,
                                          std::optional<std::string> forwardedBy) {
    // The lambda owns its arguments, since it may run after the caller has returned; it is mutable
    // so that the events can be moved on.
    return chain_->run([this, events = std::move(events), source = std::move(sourceDeviceId),
                        by = std::move(forwardedBy)]() mutable { return appendAllUnlocked(std::move(events), source, by); });
}

// Gives the oldest n events and leaves them queued; they go only through removeByEventIds or
// trimming and compaction. A negative n gives none.
QFuture<std::vector<QueuedEvent>> PendingEventQueue::peek(int n) {
    return chain_->run([this, n] {
        auto all = readAllUnlocked();
        const std::size_t limit = n < 0 ? 0 : static_cast<std::size_t>(n);
        if (all.size() > limit)
            all.resize(limit);
        return all;
    });
}

QFuture<void> PendingEventQueue::removeByEventIds(std::set<std::string> ids) {
    // An empty id stands for an event without one, so it must not select events for removal.
    ids.erase(std::string());
    return chain_->run([this, ids = std::move(ids)] {
        auto all = readAllUnlocked();
        std::vector<std::string> lines;
        for (const auto& q : all) {
            const std::string id = q.eventId();
            // Events without an id are kept here, so only trimming or age takes them out of the
            // queue.
            if (id.empty() || !ids.contains(id))
                lines.push_back(encode(q));
        }
        rewriteUnlocked(lines);
    });
}

QFuture<int> PendingEventQueue::count() {
    return chain_->run([this] { return static_cast<int>(readAllUnlocked().size()); });
}

void PendingEventQueue::compactUnlocked() {
    const std::int64_t now = clock_();
    auto all = readAllUnlocked();
    if (all.empty())
        return;
    std::vector<QueuedEvent> kept;
    for (auto& q : all) {
        auto at = q.event.find("occurredAt");
        // An event without a numeric time has no known age and stays. One exactly seven days old
        // stays too, as does one dated in the future, whose age is negative.
        if (at == q.event.end() || !at->is_number() || now - at->get<double>() <= static_cast<double>(kMaxAgeMs))
            kept.push_back(std::move(q));
    }
    const QFileInfo info(path_);
    // Nothing expired and both limits hold, so the file is not rewritten.
    if (kept.size() == all.size() && kept.size() <= static_cast<std::size_t>(eventLimit_) && info.size() <= byteLimit_)
        return;
    std::vector<std::string> lines;
    for (const auto& q : kept)
        lines.push_back(encode(q));
    std::vector<std::string> out;
    // Expired events are gone before the trim, so they do not push out newer ones.
    for (auto i : trimIndexes(kept, lines))
        out.push_back(std::move(lines[i]));
    rewriteUnlocked(out);
}

QFuture<void> PendingEventQueue::compact() {
    return chain_->run([this] { compactUnlocked(); });
}

void PendingEventQueue::compactOnStartup(const std::shared_ptr<PendingEventQueue>& queue) {
    // The queue's own chain finishes its jobs before the queue goes, so the pointer stays good.
    PendingEventQueue* q = queue.get();
    q->chain_->run([q] {
        // The future is not kept, so a failure has to be reported inside the job.
        try {
            q->compactUnlocked();
        } catch (const std::exception& e) {
            qWarning().noquote() << QString::fromStdString(std::string("[ObsQueue] startup compact failed: ") + e.what());
        }
    });
}

} // namespace glimmerpad::obs
