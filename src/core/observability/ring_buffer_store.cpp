/*
 * Appends log lines to numbered segment files and reads them back by time. append hands the line
 * to chain_, whose single thread runs writeLine, write, loadCursor and prune, so cursor_ needs no
 * lock. cursor_ caches the number and size of the segment being filled and is read from disk again
 * after a failed write. segments and readAll look at the directory on the caller's thread without
 * waiting for the queue, so call flush first when lines just appended must be seen.
 */
#include "core/observability/ring_buffer_store.h"

#include "core/observability/serial_executor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <stdexcept>

namespace glimmerpad::obs {

namespace {
// Accepts the digits only if from_chars consumes all of them and the value fits 64 bits: "1700"
// gives 1700, while "9223372036854775808" overflows and gives nothing.
std::optional<std::int64_t> digitsValue(std::string_view digits) {
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

std::string failureText(const QFile& file, const char* what) {
    return std::string(what) + " " + file.fileName().toStdString() + ": " + file.errorString().toStdString();
}
} // namespace

RingBufferStore::RingBufferStore(QString directory, std::int64_t segmentBytes, int segmentsKept)
    : fileLength([](const QString& path) { return static_cast<std::int64_t>(QFileInfo(path).size()); }),
      directory_(std::move(directory)), segmentBytes_(segmentBytes), segmentsKept_(segmentsKept),
      chain_(std::make_unique<SerialExecutor>()) {}

// Defined here because SerialExecutor is incomplete in the header. chain_ is the last member, so
// it is destroyed first, and its destructor finishes the queued writes while directory_ and
// cursor_ still exist.
RingBufferStore::~RingBufferStore() = default;

QString RingBufferStore::segmentPath(std::int64_t n) const {
    return QDir(directory_).filePath(QStringLiteral("seg_%1.jsonl").arg(n));
}

QFuture<void> RingBufferStore::append(std::string line) {
    // The line end joins the text before queueing, so it goes out in the same write and counts
    // towards the segment's size.
    line.push_back('\n');
    return chain_->run([this, text = std::move(line)] { writeLine(text); });
}

void RingBufferStore::flush() {
    chain_->drain();
}

void RingBufferStore::writeLine(const std::string& text) {
    try {
        write(text);
    } catch (...) {
        // Without the reset the retry would reuse the same segment number and skip the mkpath in
        // loadCursor. A second failure leaves this method and reaches the future that append
        // returned.
        cursor_.reset();   // the directory or the segment may have gone: read them again
        write(text);
    }
}

void RingBufferStore::write(const std::string& text) {
    if (!cursor_)
        loadCursor();
    // The size is tested before the write, so a line is never split and a segment may end above
    // the limit. With 524288, a segment at 524287 bytes still takes a 200-byte line and ends at
    // 524487; the next line starts a new segment.
    if (cursor_->bytes >= segmentBytes_) {
        // Runs before the new segment's file exists, which is why prune leaves one place free.
        prune();
        cursor_ = Cursor{0, cursor_->index + 1};
    }
    QFile file(segmentPath(cursor_->index));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw std::runtime_error(failureText(file, "cannot open"));
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()))
        throw std::runtime_error(failureText(file, "cannot write"));
    // Pushes QFile's buffer out now, so that a full disk shows up as an exception here and not
    // unnoticed when the file closes.
    if (!file.flush())
        throw std::runtime_error(failureText(file, "cannot flush"));
    // Reached only after a successful flush, so failed writes do not count.
    cursor_->bytes += static_cast<std::int64_t>(text.size());
}

void RingBufferStore::loadCursor() {
    if (!QDir().mkpath(directory_))
        throw std::runtime_error("cannot create " + directory_.toStdString());
    const auto segs = segments();
    if (segs.empty()) {
        cursor_ = Cursor{0, 1};
        return;
    }
    // Resumes the highest-numbered segment at its present length. If that is already full, the
    // check in write moves on to the next number.
    cursor_ = Cursor{fileLength(segs.back().path), segs.back().number};
}

void RingBufferStore::prune() {
    try {
        auto segs = segments();
        // With 16 kept and 18 files on disk, the excess is 18 - 15 = 3, and the segment about to
        // be opened brings the total back to 16. The subtraction relies on segmentsKept_ being at
        // least 1.
        std::size_t excess = segs.size() > static_cast<std::size_t>(segmentsKept_ - 1)
                                 ? segs.size() - static_cast<std::size_t>(segmentsKept_ - 1)
                                 : 0;
        for (std::size_t i = 0; i < segs.size() && excess > 0; ++i) {
            // A file that cannot be removed does not lower the excess, so the next older one is
            // tried in its place. Failures are swallowed because clearing old segments must not
            // stop the current line from being written.
            if (QFile::remove(segs[i].path))
                --excess;
        }
    } catch (...) {
    }
}

std::vector<RingBufferStore::Segment> RingBufferStore::segments() const {
    static const QRegularExpression pattern(QStringLiteral("^seg_(\\d+)\\.jsonl$"));
    std::vector<Segment> out;
    QDir dir(directory_);
    if (!dir.exists())
        return out;
    for (const QString& name : dir.entryList(QDir::Files)) {
        const auto match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        bool ok = false;
        const qlonglong n = match.captured(1).toLongLong(&ok);
        // A number too large for 64 bits leaves ok false, and the file is treated as not part of
        // the ring.
        if (ok)
            out.push_back(Segment{n, dir.filePath(name)});
    }
    // Sorting by number matters because name order puts seg_10 before seg_2; loadCursor takes the
    // last entry as the newest and prune deletes from the front.
    std::sort(out.begin(), out.end(), [](const Segment& a, const Segment& b) { return a.number < b.number; });
    return out;
}

std::string RingBufferStore::readAll(std::int64_t sinceMs) const {
    std::string out;
    const auto kept = segments();
    // Room for every segment at once: a full ring is megabytes, copied again at each growth.
    std::size_t room = 0;
    for (const auto& seg : kept)
        room += static_cast<std::size_t>(std::max<qint64>(0, QFileInfo(seg.path).size()));
    out.reserve(room);
    for (const auto& seg : kept) {
        const QFileInfo info(seg.path);
        // A segment last written before sinceMs is skipped unopened, on the premise that its lines
        // are no younger than its last write.
        if (info.lastModified().toMSecsSinceEpoch() < sinceMs)
            continue;
        QFile file(seg.path);
        // A segment can be pruned by the write thread between listing and opening; it is then left
        // out of the result.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        std::string_view all(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        std::size_t start = 0;
        // Using <= lets the text after the last line end be looked at too. For "a\n" the second
        // pass starts at 2, finds an empty line without a time, and breaks.
        while (start <= all.size()) {
            const std::size_t end = all.find('\n', start);
            const std::string_view line = all.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
            const auto t = lineTimestamp(line);
            if (t && *t >= sinceMs) {
                out.append(line);
                out.push_back('\n');
            }
            if (end == std::string_view::npos)
                break;
            start = end + 1;
        }
    }
    return out;
}

namespace {
// Matches the literal at the front of rest and moves past it.
bool take(std::string_view& rest, std::string_view literal) {
    if (rest.substr(0, literal.size()) != literal)
        return false;
    rest.remove_prefix(literal.size());
    return true;
}

// Moves past a run of characters other than '"'; the run may be empty.
void skipUnquoted(std::string_view& rest) {
    // With no quote left, rest becomes empty and the next take fails. An escaped quote inside a
    // value also stops the run early, the following literal does not match, and the line goes to
    // the full JSON parse.
    const auto quote = rest.find('"');
    rest.remove_prefix(quote == std::string_view::npos ? rest.size() : quote);
}

// Digits followed by ',' or '}': the digits (absent when there are none or the delimiter is missing).
std::optional<std::string_view> takeDigits(std::string_view rest) {
    std::size_t n = 0;
    while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9')
        ++n;
    // The delimiter shows that the number is complete: 12.5 or 12e3 stops at a character that is
    // neither, and is left to the JSON parse.
    if (n == 0 || n >= rest.size() || (rest[n] != ',' && rest[n] != '}'))
        return std::nullopt;
    return rest.substr(0, n);
}

// The time digits when the line starts the way the logger writes breadcrumbs or events.
std::optional<std::string_view> prefixTime(std::string_view line) {
    std::string_view rest = line;
    if (take(rest, R"({"t":)"))
        return takeDigits(rest);
    rest = line;
    if (!take(rest, R"({"eventId":")"))
        return std::nullopt;
    skipUnquoted(rest);
    if (!take(rest, R"(","type":")"))
        return std::nullopt;
    skipUnquoted(rest);
    if (!take(rest, R"(","severity":")"))
        return std::nullopt;
    skipUnquoted(rest);
    if (!take(rest, R"(","occurredAt":)"))
        return std::nullopt;
    return takeDigits(rest);
}
} // namespace

std::optional<std::int64_t> RingBufferStore::lineTimestamp(std::string_view line) {
    // The prefix match spares decoding every line of a day's segments.
    if (!line.empty() && line.back() == '}') {
        if (const auto digits = prefixTime(line))
            return digitsValue(*digits);
    }
    if (line.find_first_not_of(" \t\r") == std::string_view::npos)
        return std::nullopt;
    // With exceptions turned off, malformed text yields a discarded value, which fails the object
    // test below.
    const auto decoded = nlohmann::json::parse(line.begin(), line.end(), nullptr, false);
    if (!decoded.is_object())
        return std::nullopt;
    for (const char* key : {"t", "occurredAt"}) {
        auto it = decoded.find(key);
        if (it == decoded.end() || !it->is_number_integer())
            continue;
        // Above INT64_MAX the conversion would wrap to a negative time, so the line counts as
        // having none, as in digitsValue.
        if (it->is_number_unsigned() && it->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX))
            return std::nullopt;
        return it->get<std::int64_t>();
    }
    return std::nullopt;
}

} // namespace glimmerpad::obs
