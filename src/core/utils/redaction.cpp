/*
 * Masks e-mail addresses, card and phone numbers and secret codes in free text, JSON and URL
 * paths. Free text passes through five stages, each working on the output of the one before: four
 * patterns, then a scan for digit chains, which alone knows the numbers that stay readable. JSON
 * is handled by key: contexts and breadcrumbs keep only listed keys, while request bodies keep
 * their keys and lose the values of the sensitive ones. Paths have single segments replaced by a
 * pattern. The patterns and key lists are built once and only read afterwards.
 */
#include "core/utils/redaction.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <array>
#include <cctype>
#include <functional>
#include <utility>
#include <vector>

namespace glimmerpad::obs {

namespace {

using Span = std::pair<qsizetype, qsizetype>;   // [start, end) in UTF-16 units

// The length is passed along, so a NUL inside the text does not end it. Bytes that are not valid
// UTF-8 become replacement characters.
QString q(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }
std::string s8(const QString& s) { return s.toUtf8().toStdString(); }

// Each pattern is compiled once, on first use.
const QRegularExpression& emailRe() {
    // The lookbehind lets a match start only at the first character of the local part, so a long
    // run without "@" is not tried again from each of its characters.
    static const QRegularExpression re(
        QStringLiteral(R"((?<![\p{L}\p{N}._%+-])[\p{L}\p{N}._%+-]+@[\p{L}\p{N}.-]+\.\p{L}{2,})"),
        QRegularExpression::UseUnicodePropertiesOption);
    return re;
}
const QRegularExpression& cardRe() {
    // Both lookarounds demand the whole run of digits: a run of 20 is no match here and is left to
    // the digit chain stage.
    static const QRegularExpression re(QStringLiteral(R"((?<!\d)\d{13,19}(?!\d))"));
    return re;
}
const QRegularExpression& groupedCardRe() {
    // Groups of 4-4-4 and a last one of 1 to 7 digits, or of 4-6-5, with one or two separators
    // between them.
    static const QRegularExpression re(QStringLiteral(
        R"((?<!\d)(?:\d{4}[ .\-]{1,2}\d{4}[ .\-]{1,2}\d{4}[ .\-]{1,2}\d{1,7}|\d{4}[ .\-]{1,2}\d{6}[ .\-]{1,2}\d{5})(?!\d))"));
    return re;
}
const QRegularExpression& phoneRe() {
    // Either "+" and 8 to 15 digits, or an optional country code and 3-3-4 digits. The lookbehind
    // refuses a start after "$", "#", "." or "-", which keeps amounts, references and tails of
    // longer numbers out of this stage.
    static const QRegularExpression re(QStringLiteral(
        R"((?<![\w$#.\-])(?:\+\d(?:[\s.\-]?\d){7,14}|(?:\+?\d{1,3}[\s.\-]?)?(?:\(\d{3}\)\s?|\d{3}[\s.\-]?)\d{3}[\s.\-]?\d{4})(?!\w))"));
    return re;
}
const QRegularExpression& chainStopRe() {
    // A date or time that ends a digit chain when it follows a separator.
    static const QRegularExpression re(QStringLiteral(R"(\d{4}-\d{2}-\d{2}(?!\d)|\d{1,2}:\d{2}(?::\d{2})?(?!\d))"));
    return re;
}
const QRegularExpression& addressRe() {
    static const QRegularExpression re(QStringLiteral(R"(\d{1,3}(?:\.\d{1,3}){3}(?::\d{1,5})?(?!\d|\.\d))"));
    return re;
}
const QRegularExpression& versionRe() {
    static const QRegularExpression re(QStringLiteral(R"(\d{1,3}\.\d{1,3}\.\d{1,3}(?!\d|\.\d))"));
    return re;
}
const QRegularExpression& versionCueRe() {
    // The "$" ties the cue to the end of the text it is given, so it must stand directly before
    // the number.
    static const QRegularExpression re(QStringLiteral(R"((?:[vV]|version |build |app )$)"));
    return re;
}
const QRegularExpression& uuidRe() {
    static const QRegularExpression re(QStringLiteral(
        R"([0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}(?![0-9a-fA-F]))"));
    return re;
}
const QRegularExpression& exemptRe() {
    // Tried only at a fixed position. The lookaheads stop an alternative from accepting the front
    // of a longer number: "$123456" is exempt, but "$1234567" is not, and its digits are then
    // masked as a chain, giving "$***".
    static const QRegularExpression re(QString::fromUtf8(
        R"(#\d+|[$¥￥£€]\s?(?:\d{1,3}(?:,\d{3})+(?:\.\d+)?|\d+\.\d+|\d{1,6})(?!\d)|\d{4}-\d{2}-\d{2}(?!\d)|\d{1,2}:\d{2}(?::\d{2}(?:\.\d{1,9})?)?(?![\d:])|\d{1,2}\.\d{2}(?!\d|\.\d)|\d{1,3}(?:,\d{3})+(?:\.\d+)?(?!\d)|\d{1,6}\.\d{2}(?!\d|\.\d)|\d{1,3}\.\d{1,3}\.\d{1,3}\+\d{1,4}(?!\d)|\d{1,6}(?:\.\d+)?\s?(?:ms|KB|MB|GB|min|s|h)(?![A-Za-z]))"));
    return re;
}
const QRegularExpression& sensitiveSegmentRe() {
    // Matches one segment, up to the next "/", "?" or "#". "/gift-cards/ABC/balance" has "ABC"
    // replaced, while "/gift-cards/by-id/42" stays as it is because "by-id" has to be the complete
    // segment to be excluded.
    static const QRegularExpression re(
        QStringLiteral(R"((?:(?<=/gift-cards/)(?!by-id(?:/|\?|$))|(?<=/coupons/))[^/?#]+)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Full-width digits, spaces, brackets and signs read as their ASCII forms; one unit for one unit,
// so positions found in the folded copy are positions in the text.
QString asciiFold(const QString& text) {
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const char16_t c = out[i].unicode();
        if (c >= 0xFF10 && c <= 0xFF19)
            out[i] = QChar(char16_t(u'0' + (c - 0xFF10)));
        else if (c == 0x3000)
            out[i] = u' ';
        else if (c == 0xFF08)
            out[i] = u'(';
        else if (c == 0xFF09)
            out[i] = u')';
        else if (c == 0xFF0B)
            out[i] = u'+';
        else if (c == 0xFF0D)
            out[i] = u'-';
        else if (c == 0xFF0E)
            out[i] = u'.';
    }
    return out;
}

// Searches the folded copy but cuts from the original, so unmasked full-width characters survive.
// The spans must be in ascending order and must not overlap, since the copy position only moves
// forward. For "Call 5551234567 now" the span [5, 15) gives "Call " + "***" + " now".
QString maskStage(const QString& text, const std::function<std::vector<Span>(const QString&)>& find,
                  const std::function<QString(const QString&)>& mask) {
    const QString folded = asciiFold(text);
    const std::vector<Span> spans = find(folded);
    if (spans.empty())
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    for (const auto& [start, end] : spans) {
        out += text.mid(at, start - at);
        out += mask(text.mid(start, end - start));
        at = end;
    }
    out += text.mid(at);
    return out;
}

// The returned function holds a reference to the pattern, so the pattern must outlive it;
// scrubText passes the function-local statics, which last until the program ends.
std::function<std::vector<Span>(const QString&)> regexSpans(const QRegularExpression& re) {
    return [&re](const QString& folded) {
        std::vector<Span> spans;
        auto it = re.globalMatch(folded);
        while (it.hasNext()) {
            const auto m = it.next();
            if (m.capturedLength() > 0)
                spans.emplace_back(m.capturedStart(), m.capturedEnd());
        }
        return spans;
    };
}

// A fixed mask, so the length of the hidden number does not show either.
QString stars(const QString&) { return QStringLiteral("***"); }

// ASCII digits only, which is enough because the scan runs on folded text.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool isCurrency(QChar c) { return QStringView(u"$¥￥£€").contains(c); }

// Where a match of the pattern anchored at p ends, or -1.
qsizetype anchoredEnd(const QRegularExpression& re, const QString& s, qsizetype p) {
    const auto m = re.match(s, p, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    return m.hasMatch() ? m.capturedEnd() : -1;
}

// The end of a number at p that stays readable (address, version, UUID, money, date, time, ...),
// or p when there is none.
qsizetype exemptEnd(const QString& s, qsizetype p) {
    {
        const auto m = addressRe().match(s, p, QRegularExpression::NormalMatch,
                                         QRegularExpression::AnchorAtOffsetMatchOption);
        if (m.hasMatch()) {
            // The port is dropped first, otherwise "4:8" would pass for a three-character part.
            const QString address = m.captured().section(u':', 0, 0);
            bool threeDigits = false;
            for (const QString& part : address.split(u'.'))
                threeDigits = threeDigits || part.size() == 3;
            if (address.startsWith(QStringLiteral("10.")) || threeDigits)
                return m.capturedEnd();
        }
    }
    if (qsizetype e = anchoredEnd(versionRe(), s, p); e >= 0) {
        // 8 is the length of "version ", the longest cue. Without a cue, three dotted numbers are
        // not taken for a version.
        const qsizetype from = std::max<qsizetype>(0, p - 8);
        if (versionCueRe().match(s.mid(from, p - from)).hasMatch())
            return e;
    }
    if (qsizetype e = anchoredEnd(uuidRe(), s, p); e >= 0)
        return e;
    if (qsizetype e = anchoredEnd(exemptRe(), s, p); e >= 0)
        return e;
    return p;
}

// "(" digits ")" at i: the position after ")", or -1.
qsizetype parenGroupEnd(const QString& s, qsizetype i) {
    // Empty brackets and an unclosed bracket both give -1, so the caller can count the digits as
    // the length minus the two brackets.
    if (i >= s.size() || s[i] != u'(')
        return -1;
    qsizetype j = i + 1;
    while (j < s.size() && isDigit(s[j]))
        ++j;
    if (j == i + 1 || j >= s.size() || s[j] != u')')
        return -1;
    return j + 1;
}

// Walks the text once. A readable number is skipped whole; from any other digit a chain grows over
// groups joined by separators, and it is masked from 7 digits on. "55 123-4567" counts 2 + 3 + 4 =
// 9 and becomes one span. The spans come out ordered and apart, as maskStage needs them.
std::vector<Span> digitChainSpans(const QString& s) {
    std::vector<Span> spans;
    const qsizetype n = s.size();
    qsizetype p = 0;
    while (p < n) {
        const QChar ch = s[p];
        // "#" and currency signs are tested too, because the exemption belongs to the sign and its
        // number together.
        if (isDigit(ch) || ch == u'#' || isCurrency(ch)) {
            const qsizetype e = exemptEnd(s, p);
            if (e > p) {
                p = e;
                continue;
            }
        }
        if (!isDigit(ch)) {
            ++p;
            continue;
        }
        qsizetype c = p;
        qsizetype g = p;
        int digits = 0;
        for (;;) {
            const qsizetype paren = parenGroupEnd(s, c);
            const bool plainGroup = paren < 0;
            if (!plainGroup) {
                g = paren;
                digits += int(g - c - 2);
            } else {
                g = c;
                while (g < n && isDigit(s[g]))
                    ++g;
                digits += int(g - c);
            }
            qsizetype sep = g;
            // Looks at up to three separators, one more than a normal gap may have, to tell a
            // longer gap apart.
            while (sep < n && sep - g < 3 && (s[sep] == u' ' || s[sep] == u'-' || s[sep] == u'.'))
                ++sep;
            // Three separators join two groups only as " - ": "555 - 1234" is one chain,
            // "555...1234" is two.
            if (sep - g == 3 && s.mid(g, 3) != QStringLiteral(" - "))
                break;
            // Must come before s[sep] is read below.
            if (sep == n)
                break;
            const bool parenNext = parenGroupEnd(s, sep) >= 0;
            if (!isDigit(s[sep]) && !parenNext)
                break;
            if (sep == g && plainGroup && !parenNext)
                break;
            // Without this stop "123 2024-01-05" would count 11 digits and lose its date. The
            // chain ends after "123", and the date is then met by exemptEnd and kept.
            if (!parenNext && anchoredEnd(chainStopRe(), s, sep) >= 0)
                break;
            c = sep;
        }
        // A "+" directly before the chain is masked along with it.
        if (digits >= 7)
            spans.emplace_back(p > 0 && s[p - 1] == u'+' ? p - 1 : p, g);
        // Continues after the whole chain, also when it was too short, so its later groups do not
        // start chains of their own.
        p = std::max(g, p + 1);
    }
    return spans;
}

QString redactEmailQ(const QString& match) {
    const qsizetype at = match.indexOf(u'@');
    if (at <= 0)
        return QStringLiteral("***");
    const qsizetype first = match[0].isHighSurrogate() && match.size() > 1 && match[1].isLowSurrogate() ? 2 : 1;
    return match.left(first) + QStringLiteral("***") + match.mid(at);
}

// A string gives its bare text without JSON quotes; other values give their JSON form.
std::string textForm(const nlohmann::ordered_json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// Strings are left out on purpose of the callers' branches: they have no bound on their length and
// must be cut.
bool isScalar(const nlohmann::ordered_json& value) {
    return value.is_null() || value.is_boolean() || value.is_number();
}

// Matched exactly, with case. A new context field does not reach the output until its key is
// listed here.
const std::vector<std::string>& contextAllowList() {
    static const std::vector<std::string> keys{
        "screen", "ticketId", "orderId", "transNo", "moneyRisk", "endpoint", "path", "status", "count", "backlog",
        "failures", "level", "method", "reason", "errorCode", "tlsReason", "networkReason", "endpointHost",
        "suppressedPrior", "seq", "bookingId", "intent", "kind", "merchantOrderNo", "unknown", "reversalType",
        "statusCode", "tipAmountCents", "action", "outcome", "responseCode", "cloudFailure", "batchNo",
        "cardTransactionId", "maxSeq", "ip", "deviceId", "event", "appointmentId", "customerId",
        "customerPackageId", "giftCardId", "voucherId", "tierId", "idempotencyKey", "residueStoreId",
        "outboxCleared", "attempts", "ageMinutes", "unbookedChargeId", "exchangeId", "state", "dedupKey", "dropped",
        "sourceDeviceId", "cardAmount"};
    return keys;
}

// A closed vocabulary: redactContext writes "unknown" for a value outside it, so a new reason has
// to be added here to show up.
const std::vector<std::string> kTlsReasons{"certificate_verify_failed", "hostname_mismatch", "certificate_expired",
                                           "certificate_not_yet_valid", "protocol_version", "handshake_failure",
                                           "connection_terminated", "unknown"};
const std::vector<std::string> kNetworkReasons{"dns_lookup_failed", "connection_refused", "network_unreachable",
                                               "connection_reset", "connection_timed_out", "unknown"};

// The pointer leads into a static table and stays valid. An unlisted kind gives nullptr, and its
// breadcrumb then loses all its data.
const std::vector<std::string>* breadcrumbAllowList(const std::string& kind) {
    static const std::vector<std::pair<std::string, std::vector<std::string>>> lists{
        {"nav", {"to", "from"}},
        {"user_action", {"action", "screen", "value", "ticketId", "customerId", "appointmentId", "giftCardId",
                         "customerPackageId", "voucherId", "amountCents", "qty", "bookOnly", "reversalRef"}},
        {"tap", {"screen", "widget", "label", "n"}},
        {"toggle", {"screen", "label", "on"}},
        {"select", {"screen", "label"}},
        {"input", {"screen", "label", "chars"}},
        {"dialog", {"screen", "event"}},
        {"api", {"m", "p", "status", "ms", "body", "dst", "err"}},
        {"server", {"m", "p", "status", "ms", "deviceId", "err", "suppressed"}},
        {"terminal", {"op", "outcome", "amountCents", "merchantOrderNo", "transport", "ms", "responseCode",
                      "cardBrand", "cardLast4"}},
        {"printer", {"target", "bytes", "ok", "ms", "err"}},
        {"obs", {"note", "dropped", "count"}},
        {"debug", {"msg", "data"}},
        {"sync_reject", {"seq", "reason"}},
        {"booking_reject", {"outcome", "attempts", "status"}},
        {"tour", {"event", "hasSession", "alreadyPrompted", "id"}},
        {"lan", {"event"}},
        {"merchant_request", {"reason", "previous"}},
    };
    for (const auto& [k, keys] : lists)
        if (k == kind)
            return &keys;
    return nullptr;
}

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

std::string redactEmail(const std::string& match) { return s8(redactEmailQ(q(match))); }

std::string scrubText(const std::string& text) {
    QString s = q(text);
    s = maskStage(s, regexSpans(emailRe()), redactEmailQ);
    s = maskStage(s, regexSpans(cardRe()), stars);
    s = maskStage(s, regexSpans(groupedCardRe()), stars);
    s = maskStage(s, regexSpans(phoneRe()), stars);
    s = maskStage(s, digitChainSpans, stars);
    return s8(s);
}

std::string truncate(const std::string& text, std::size_t n) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted. With n = 2, "né!"
        // is cut at byte 3, where the third character starts, and "né" remains.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (count == n)
                return text.substr(0, i);
            ++count;
        }
    }
    return text;
}

// Anything but an object gives an empty object. Kept keys stay in their original order.
nlohmann::ordered_json redactContext(const nlohmann::ordered_json& context) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    if (!context.is_object())
        return out;
    for (auto it = context.begin(); it != context.end(); ++it) {
        const std::string& key = it.key();
        const auto& value = it.value();
        if (!contains(contextAllowList(), key))
            continue;
        // These two never carry free text: a value that is not a listed string, a number included,
        // becomes "unknown".
        if (key == "tlsReason" || key == "networkReason") {
            const auto& vocabulary = key == "tlsReason" ? kTlsReasons : kNetworkReasons;
            out[key] = value.is_string() && contains(vocabulary, value.get<std::string>()) ? value
                                                                                          : nlohmann::ordered_json("unknown");
        } else if ((key == "errorCode" || key == "reason") && value.is_string()) {
            // Scrubbing comes before cutting. The other way round, a phone number cut at the limit
            // could leave too few digits to be recognised.
            out[key] = truncate(scrubText(value.get<std::string>()), 256);
        } else if (isScalar(value)) {
            out[key] = value;
        } else {
            // Strings, arrays and objects end up here. An array or object becomes a string of its
            // JSON, which may be cut in the middle.
            out[key] = truncate(textForm(value), 256);
        }
    }
    return out;
}

nlohmann::ordered_json redactBreadcrumb(const std::string& kind, const nlohmann::ordered_json& data) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    const auto* allowed = breadcrumbAllowList(kind);
    if (!allowed || !data.is_object())
        return out;
    for (auto it = data.begin(); it != data.end(); ++it) {
        const std::string& key = it.key();
        const auto& value = it.value();
        if (!contains(*allowed, key))
            continue;
        // Numbers, booleans and null keep their type under each allowed key. Of the rest only
        // "err" is scrubbed, again before the cut, and "body" gets twice the usual room.
        if (isScalar(value))
            out[key] = value;
        else if (key == "err")
            out[key] = truncate(scrubText(textForm(value)), 256);
        else
            out[key] = truncate(textForm(value), key == "body" ? 512 : 256);
    }
    return out;
}

// Recurses through objects and arrays and leaves the input untouched. The listed names must be
// lower case, because each key is lowered before the comparison, and they match whole keys only:
// "PIN" is masked, "pinHash" is not.
nlohmann::ordered_json redactBodyForLog(const nlohmann::ordered_json& value) {
    static const std::vector<std::string> sensitive{"pin",    "code", "vouchercode", "password", "secret", "token",
                                                    "cvv",    "pan",  "cardnumber",  "cardcredential", "launchurl"};
    if (value.is_object()) {
        nlohmann::ordered_json out = nlohmann::ordered_json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            std::string lower = it.key();
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return char(std::tolower(c)); });
            // The key keeps its own spelling. A sensitive key loses its complete value, so an
            // object or array below it is not entered.
            out[it.key()] = contains(sensitive, lower) ? nlohmann::ordered_json("***") : redactBodyForLog(it.value());
        }
        return out;
    }
    // Elements have no key of their own; what gets masked here lies in objects inside the array.
    if (value.is_array()) {
        nlohmann::ordered_json out = nlohmann::ordered_json::array();
        for (const auto& item : value)
            out.push_back(redactBodyForLog(item));
        return out;
    }
    return value;
}

std::string maskSensitivePath(const std::string& path) {
    QString s = q(path);
    s.replace(sensitiveSegmentRe(), QStringLiteral("***"));
    return s8(s);
}

// With ":code" as the mark, "/coupons/SAVE10?x=1" becomes "/coupons/:code?x=1"; the query stays.
std::string replaceSensitiveSegments(const std::string& path, const std::string& replacement) {
    QString s = q(path);
    s.replace(sensitiveSegmentRe(), q(replacement));
    return s8(s);
}

} // namespace glimmerpad::obs
