#include "core/observability/log_bundle.h"

#include "core/models/json_view.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_client.h"
#include "core/observability/ring_buffer_store.h"

#include <QCoroFuture>
#include <QCoroTimer>
#include <QLoggingCategory>
#include <QTimer>
#include <QDateTime>
#include <QPromise>
#include <QString>
#include <QThreadPool>

#include <nlohmann/json.hpp>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <future>
#include <map>
#include <thread>
#include <memory>
#include <vector>

Q_LOGGING_CATEGORY(lcObsBundle, "glimmerpad.obs.bundle")

namespace glimmerpad::obs {

namespace {

using Json = nlohmann::json;

std::string_view trimView(std::string_view s) {
    auto isWs = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && isWs(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isWs(s.back()))
        s.remove_suffix(1);
    return s;
}

// The code point of the well-formed UTF-8 sequence at s[i] and its length; none for a byte that
// starts no such sequence (overlong, a surrogate, beyond U+10FFFF, cut short).
std::optional<std::pair<char32_t, std::size_t>> utf8At(const std::string& s, std::size_t i) {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80)
        return std::pair<char32_t, std::size_t>(c, 1);
    const std::size_t n = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 ? 2 : 0;
    if (n == 0 || c > 0xf4 || i + n > s.size())
        return std::nullopt;
    char32_t cp = c & (0xff >> (n + 1));
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xc0) != 0x80)
            return std::nullopt;
        cp = (cp << 6) | (b(i + k) & 0x3f);
    }
    if ((n == 3 && (cp < 0x800 || (cp >= 0xd800 && cp <= 0xdfff))) || (n == 4 && (cp < 0x10000 || cp > 0x10ffff)))
        return std::nullopt;
    return std::pair<char32_t, std::size_t>(cp, n);
}

// White space as Qt reads it: ASCII's, next line, and the Unicode space and line separators.
bool isSpace(char32_t cp) {
    return cp == ' ' || (cp >= '\t' && cp <= '\r') || cp == 0x85 || cp == 0xa0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200a) || cp == 0x2028 || cp == 0x2029 || cp == 0x202f || cp == 0x205f ||
           cp == 0x3000;
}

// Trimmed, with every run of white space (Unicode included) folded into one space. Text that is
// not well-formed UTF-8 is left to Qt, which also mends its broken sequences.
std::string collapse(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    bool pending = false;
    for (std::size_t i = 0; i < s.size();) {
        const auto unit = utf8At(s, i);
        if (!unit)
            return QString::fromStdString(s).simplified().toStdString();
        if (isSpace(unit->first)) {
            pending = !out.empty();
        } else {
            if (pending)
                out.push_back(' ');
            pending = false;
            out.append(s, i, unit->second);
        }
        i += unit->second;
    }
    return out;
}

using View = std::optional<models::JsonView>;

std::string readableText(const View& value) {
    if (!value || !value->isText())
        return {};
    return collapse(std::string(value->asText()));
}

View member(const models::JsonView& obj, std::string_view key) { return obj.find(key); }

std::optional<std::int64_t> integerMember(const models::JsonView& obj, std::string_view key) {
    const View v = member(obj, key);
    if (!v || !v->isInteger() || v->isUnsigned())
        return std::nullopt;
    return v->asInt64();
}

// A scalar as the log writes it: a text as it is, a number or a boolean in its JSON form.
std::optional<std::string> scalarText(const models::JsonView& v) {
    using Kind = models::JsonView::Kind;
    switch (v.kind()) {
    case Kind::text:
        return std::string(v.asText());
    case Kind::boolean:
        return std::string(v.asBool() ? "true" : "false");
    case Kind::integer:
        return std::to_string(v.asInt64());
    case Kind::unsignedInteger:
        return std::to_string(v.asUint64());
    case Kind::decimal:
        return Json(v.asDouble()).dump();
    default:
        return std::nullopt;
    }
}

std::string scalarDetails(const View& details) {
    if (!details || !details->isObject())
        return {};
    // Sorted by key; of a key written twice the last value counts.
    std::map<std::string_view, models::JsonView> sorted;
    for (const auto& m : details->members())
        sorted.insert_or_assign(m.key, m.value);
    std::string out;
    for (const auto& [key, value] : sorted) {
        const std::optional<std::string> text = scalarText(value);
        if (!text)
            continue;
        out += " | ";
        out += key;
        out += "=" + collapse(*text);
    }
    return out;
}

// A breadcrumb with a text shows none of its data, but the request body that the verbose level
// adds to a LAN request's breadcrumb (already masked) is what that level is asked for.
std::string requestBody(const View& data) {
    if (!data || !data->isObject())
        return {};
    const View body = data->find("body");
    if (!body || !body->isText())
        return {};
    return " | body=" + collapse(std::string(body->asText()));
}

std::string eventLevel(const View& severity) {
    const std::string s = severity && severity->isText() ? std::string(severity->asText()) : std::string();
    if (s == "fatal")
        return "FATAL";
    if (s == "error")
        return "ERROR";
    if (s == "warning")
        return "WARN";
    return "INFO";
}

// The local time of a stamp. Lines come many to a second, and the local time of a second is the
// same for each of its milliseconds: the zone is asked once per second.
class TimestampText {
public:
    std::string operator()(std::int64_t ms) {
        const std::int64_t second = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
        if (!second_ || *second_ != second) {
            second_ = second;
            prefix_ = QDateTime::fromMSecsSinceEpoch(second * 1000)
                          .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                          .toStdString();
        }
        const int millis = static_cast<int>(ms - second * 1000);
        char tail[5] = {'.', static_cast<char>('0' + millis / 100), static_cast<char>('0' + millis / 10 % 10),
                        static_cast<char>('0' + millis % 10), 0};
        return prefix_ + tail;
    }

private:
    std::optional<std::int64_t> second_;
    std::string prefix_;
};

std::optional<std::int64_t> lineTime(std::string_view line) { return RingBufferStore::lineTimestamp(trimView(line)); }

std::optional<std::string> readableLine(std::string_view raw, TimestampText& formatTimestamp) {
    const std::string_view line = trimView(raw);
    if (line.empty())
        return std::nullopt;
    const std::optional<models::JsonDocument> document = models::JsonDocument::tryParse(line);
    if (!document || !document->root().isObject())
        return std::nullopt;
    const models::JsonView j = document->root();
    std::optional<std::int64_t> stamp = integerMember(j, "occurredAt");
    const bool event = stamp.has_value();
    if (!event)
        stamp = integerMember(j, "t");
    if (!stamp)
        return std::nullopt;

    const std::string text = readableText(member(j, event ? "message" : "text"));
    std::string words = text;
    if (words.empty())
        words = readableText(member(j, event ? "type" : "kind"));
    if (words.empty())
        return std::nullopt;

    std::string details;
    if (event)
        details = scalarDetails(member(j, "context"));
    else if (text.empty())
        details = scalarDetails(member(j, "data"));
    else
        details = requestBody(member(j, "data"));

    std::string level;
    if (event) {
        level = eventLevel(member(j, "severity"));
    } else {
        const View kind = member(j, "kind");
        level = kind && kind->isText() && kind->asText() == "debug" ? "DEBUG" : "INFO";
    }
    return formatTimestamp(*stamp) + " [" + level + "] " + words + details + "\n";
}

// Lines split at "\n", "\r\n" and "\r".
template <class F>
void forEachLine(std::string_view text, F&& f) {
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            f(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            start = i + 1;
        }
    }
    if (start <= text.size())
        f(text.substr(start));
}

} // namespace

std::optional<QByteArray> gzipCompress(std::string_view data, int level, std::size_t maxBytes) {
    z_stream zs{};
    // 15 window bits plus 16 asks zlib for a gzip header and trailer instead of the zlib ones.
    if (deflateInit2(&zs, level, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("gzip: deflateInit2 failed");
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&zs, deflateEnd);
    QByteArray out;
    char chunk[64 * 1024];
    size_t offset = 0;
    int flush = Z_NO_FLUSH;
    do {
        // Fed in slices: avail_in is 32 bits wide.
        if (zs.avail_in == 0 && flush != Z_FINISH) {
            const size_t n = std::min<size_t>(data.size() - offset, 1u << 30);
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + offset));
            zs.avail_in = static_cast<uInt>(n);
            offset += n;
            if (offset == data.size())
                flush = Z_FINISH;
        }
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        const int rc = deflate(&zs, flush);
        if (rc == Z_STREAM_ERROR)
            throw std::runtime_error("gzip: deflate failed");
        out.append(chunk, static_cast<qsizetype>(sizeof chunk - zs.avail_out));
        if (static_cast<std::size_t>(out.size()) > maxBytes)
            return std::nullopt;
        if (rc == Z_STREAM_END)
            break;
    } while (true);
    return out;
}

LogBundleWindow logBundleWindow(std::string_view text, std::int64_t fromTs) {
    const std::string_view trimmed = trimView(text);
    if (trimmed.empty())
        return {fromTs, std::nullopt};
    const size_t firstEnd = trimmed.find('\n');
    const size_t lastStart = trimmed.rfind('\n');
    const std::string_view first = firstEnd == std::string_view::npos ? trimmed : trimmed.substr(0, firstEnd);
    const std::string_view last = lastStart == std::string_view::npos ? trimmed : trimmed.substr(lastStart + 1);
    return {lineTime(first).value_or(fromTs), lineTime(last)};
}

namespace {

std::string formatPart(std::string_view text) {
    std::string out;
    out.reserve(text.size() / 2);
    TimestampText times;
    forEachLine(text, [&](std::string_view line) {
        if (auto readable = readableLine(line, times))
            out += *readable;
    });
    return out;
}

// Below this a log is formatted in one go; above it in parts side by side, each of whole lines.
constexpr std::size_t kPartBytes = 1024 * 1024;
constexpr unsigned kMostParts = 4;

// The log cut after line ends (so that no line, nor a "\r\n" pair, is split) into the parts
// formatted side by side; one part for a small log.
std::vector<std::string_view> partsOf(std::string_view text) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned parts = static_cast<unsigned>(
        std::min<std::size_t>({std::size_t(kMostParts), std::size_t(cores), text.size() / kPartBytes + 1}));
    std::vector<std::string_view> pieces;
    std::size_t begin = 0;
    for (unsigned i = 1; i < parts && begin < text.size(); ++i) {
        std::size_t cut = text.find('\n', std::max(begin, text.size() * i / parts));
        if (cut == std::string_view::npos)
            break;
        pieces.push_back(text.substr(begin, cut + 1 - begin));
        begin = cut + 1;
    }
    pieces.push_back(text.substr(begin));
    return pieces;
}

// One part of a gzip stream: its readable text as raw deflate blocks, ended on a byte boundary
// (or, for the last part, with the stream's final block), with the text's checksum and length.
struct DeflatedPart {
    QByteArray bytes;
    uLong crc = 0;
    std::size_t length = 0;
    bool tooLarge = false;
};

DeflatedPart formatAndDeflatePart(std::string_view text, bool last, std::size_t maxBytes) {
    const std::string readable = formatPart(text);
    DeflatedPart part;
    part.length = readable.size();
    part.crc = crc32_z(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(readable.data()), readable.size());
    z_stream zs{};
    if (deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("gzip: deflateInit2 failed");
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&zs, deflateEnd);
    part.bytes.reserve(static_cast<qsizetype>(readable.size() / 8 + 1024));
    char chunk[64 * 1024];
    std::size_t offset = 0;
    while (true) {
        // Fed in slices: avail_in is 32 bits wide.
        if (zs.avail_in == 0 && offset < readable.size()) {
            const std::size_t n = std::min<std::size_t>(readable.size() - offset, 1u << 30);
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(readable.data() + offset));
            zs.avail_in = static_cast<uInt>(n);
            offset += n;
        }
        const bool allIn = offset == readable.size();
        const int flush = !allIn ? Z_NO_FLUSH : (last ? Z_FINISH : Z_SYNC_FLUSH);
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        const int rc = deflate(&zs, flush);
        if (rc == Z_STREAM_ERROR)
            throw std::runtime_error("gzip: deflate failed");
        part.bytes.append(chunk, static_cast<qsizetype>(sizeof chunk - zs.avail_out));
        if (static_cast<std::size_t>(part.bytes.size()) > maxBytes) {
            part.tooLarge = true;
            return part;
        }
        if (rc == Z_STREAM_END)
            break;
        // A sync flush is complete once deflate leaves room in the output.
        if (allIn && !last && zs.avail_in == 0 && zs.avail_out != 0)
            break;
    }
    return part;
}

void appendLittleEndian32(QByteArray& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((value >> (8 * i)) & 0xff));
}

// The readable log at gzip level 6; a large one formatted and compressed in parts side by side,
// their deflate blocks joined into one gzip stream.
std::optional<QByteArray> formatAndCompress(std::string_view text, std::size_t maxBytes) {
    const std::vector<std::string_view> pieces = partsOf(text);
    if (pieces.size() <= 1)
        return gzipCompress(formatPart(text), 6, maxBytes);
    std::vector<std::future<DeflatedPart>> later;
    for (std::size_t i = 1; i < pieces.size(); ++i)
        later.push_back(std::async(std::launch::async, formatAndDeflatePart, pieces[i], i + 1 == pieces.size(), maxBytes));
    std::vector<DeflatedPart> parts;
    parts.push_back(formatAndDeflatePart(pieces.front(), false, maxBytes));
    for (auto& part : later)
        parts.push_back(part.get());
    // The header zlib writes at this level: no name, no time, made on Unix.
    static constexpr char kHeader[10] = {'\x1f', '\x8b', 8, 0, 0, 0, 0, 0, 0, 3};
    std::size_t total = sizeof kHeader + 8;
    for (const auto& part : parts) {
        if (part.tooLarge)
            return std::nullopt;
        total += static_cast<std::size_t>(part.bytes.size());
    }
    if (total > maxBytes)
        return std::nullopt;
    QByteArray out;
    out.reserve(static_cast<qsizetype>(total));
    out.append(kHeader, sizeof kHeader);
    uLong crc = crc32(0L, Z_NULL, 0);
    std::uint64_t length = 0;
    for (const auto& part : parts) {
        out.append(part.bytes);
        crc = crc32_combine(crc, part.crc, static_cast<z_off_t>(part.length));
        length += part.length;
    }
    appendLittleEndian32(out, static_cast<std::uint32_t>(crc));
    appendLittleEndian32(out, static_cast<std::uint32_t>(length & 0xffffffffu));
    return out;
}

} // namespace

std::string formatReadableLog(std::string_view text) {
    const std::vector<std::string_view> pieces = partsOf(text);
    if (pieces.size() <= 1)
        return formatPart(text);
    std::vector<std::future<std::string>> formatted;
    for (std::size_t i = 1; i < pieces.size(); ++i)
        formatted.push_back(std::async(std::launch::async, formatPart, pieces[i]));
    std::string out = formatPart(pieces.front());
    for (auto& part : formatted)
        out += part.get();
    return out;
}

namespace {

std::optional<LogBundle> bundleFromText(std::string text, std::int64_t start, std::optional<std::int64_t> toTs,
                                        std::size_t maxBytes) {
    if (toTs) {
        std::string kept;
        kept.reserve(text.size());
        size_t pos = 0;
        while (pos < text.size()) {
            const size_t end = text.find('\n', pos);
            const size_t stop = end == std::string::npos ? text.size() : end;
            const std::string_view line(text.data() + pos, stop - pos);
            const auto t = lineTime(line);
            if (!t || *t <= *toTs) {
                kept.append(line);
                kept.push_back('\n');
            }
            pos = stop + 1;
        }
        text = std::move(kept);
    }
    const LogBundleWindow window = logBundleWindow(text, start);
    std::optional<QByteArray> bytes = formatAndCompress(text, maxBytes);
    if (!bytes)
        return std::nullopt;
    return LogBundle{std::move(*bytes), window.fromTs, window.toTs};
}

// A day of lines is megabytes of text: reading, formatting and compressing stay off the caller's
// thread, and only the finished bytes come back.
QCoro::Task<std::optional<LogBundle>> onWorker(std::function<std::optional<LogBundle>()> work) {
    auto promise = std::make_shared<QPromise<std::optional<LogBundle>>>();
    QFuture<std::optional<LogBundle>> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        try {
            promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    co_return co_await future;
}

} // namespace

QCoro::Task<std::optional<LogBundle>> logBundleFromRingText(std::string text, std::int64_t start,
                                                            std::optional<std::int64_t> toTs, std::size_t maxBytes) {
    return onWorker([text = std::move(text), start, toTs, maxBytes]() mutable {
        return bundleFromText(std::move(text), start, toTs, maxBytes);
    });
}

QCoro::Task<std::optional<LogBundle>> buildLogBundle(RingBufferStore& ring, std::optional<std::int64_t> fromTs,
                                                     std::optional<std::int64_t> toTs, std::size_t maxBytes) {
    const std::int64_t start = fromTs.value_or(QDateTime::currentMSecsSinceEpoch() - kDefaultLogBundleSpanMs);
    // Reading takes no part in the ring's write chain: it sees complete lines only.
    return onWorker([&ring, start, toTs, maxBytes] { return bundleFromText(ring.readAll(start), start, toTs, maxBytes); });
}

namespace {

QCoro::Task<> sleepFor(std::chrono::milliseconds delay) {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await qCoro(timer).waitForTimeout();
}

} // namespace

BundleUploader::BundleUploader(Inputs inputs) : in_(std::move(inputs)) {
    if (!in_.delay)
        in_.delay = sleepFor;
}

QCoro::Task<bool> BundleUploader::upload(std::string commandId, std::optional<std::int64_t> fromTs) {
    std::optional<ObsCloudTarget> target = co_await readCloudTarget(in_.cloud);
    if (!target)
        co_return false;
    std::optional<LogBundle> bundle = co_await buildLogBundle(*in_.ring, fromTs, std::nullopt, in_.maxBytes);
    if (!bundle)
        co_return false;
    co_return co_await send(*target, std::move(commandId), in_.deviceId, bundle->fromTs,
                            std::move(bundle->gzipBytes), bundle->toTs);
}

QCoro::Task<bool> BundleUploader::uploadPrebuilt(std::string commandId, std::string deviceId,
                                                 std::optional<std::int64_t> fromTs, QByteArray gzipBytes,
                                                 std::optional<std::int64_t> toTs) {
    std::optional<ObsCloudTarget> target = co_await readCloudTarget(in_.cloud);
    if (!target)
        co_return false;
    co_return co_await send(*target, std::move(commandId), std::move(deviceId), fromTs,
                            std::move(gzipBytes), toTs);
}

QCoro::Task<bool> BundleUploader::send(const ObsCloudTarget& target, std::string commandId, std::string deviceId,
                                       std::optional<std::int64_t> fromTs, QByteArray gzipBytes,
                                       std::optional<std::int64_t> toTs) {
    for (int n = 1; n <= in_.attempts; ++n) {
        if (n > 1)
            co_await in_.delay(std::chrono::minutes(1LL << (n - 2)));
        try {
            const ObsBundleResult result =
                co_await in_.client->logBundle(commandId, deviceId, target.deviceToken, target.endpoint, fromTs,
                                               toTs, gzipBytes, target.storeId);
            // 409: the cloud has this command's bundle already.
            if (result.ok || result.alreadyUploaded)
                co_return true;
        } catch (...) {
            qCDebug(lcObsBundle).noquote() << QStringLiteral("[BundleUploader] attempt %1/%2 failed: %3")
                                                  .arg(n)
                                                  .arg(in_.attempts)
                                                  .arg(QString::fromStdString(summarizeError(std::current_exception())));
        }
    }
    co_return false;
}

} // namespace glimmerpad::obs
