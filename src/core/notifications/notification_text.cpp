/*
 * Composes the English bodies of bells and parses two kinds of them back into their parts. Each
 * parsed kind has a writer, a pattern and a reader: the reader accepts a body only when the whole
 * of it fits the pattern. Labels and tails come from shared constants, but the middle words of the
 * booked-after-close text are spelled out in both its writer and its pattern, so a change there
 * has to be made twice.
 */
#include "core/notifications/notification_text.h"

#include "core/utils/english_date_format.h"

#include <QTimeZone>

#include <array>
#include <regex>
#include <utility>

namespace glimmerpad::notifications {

namespace {

struct KindLabel {
    const char* wire;
    const char* label;
};
// The sale row must stay first: row 0 is the fallback label for an unknown kind and the opening of
// the booked-after-close text.
constexpr std::array<KindLabel, 4> kKindLabels{{
    {"sale", "Card sale"},
    {"tip_adjust", "Card tip adjust"},
    {"void", "Card void"},
    {"refund", "Card refund"},
}};

constexpr const char* kNotOnBill = " is not on any bill. Review it under Credit Card.";
constexpr const char* kMarkedTail = " under Credit Card. Check the terminal: it may have been given back too.";

// Puts a backslash before each regex metacharacter, so "Card." matches a real full stop and not
// just any character. In the replacement, $& stands for the matched character.
std::string literal(const std::string& text) {
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

const std::regex& chargePattern() {
    static const std::regex pattern = [] {
        std::string kinds;
        for (const auto& k : kKindLabels)
            kinds += (kinds.empty() ? "" : "|") + literal(k.label);
        // Group 1 is the label and group 2 the amount. The amount is a run without blanks, so one
        // written with a space inside would not be read back.
        return std::regex("^(" + kinds + ")(?: of (\\S+))?" + literal(kNotOnBill) + "$");
    }();
    return pattern;
}

const std::regex& bookedAfterClosePattern() {
    // Groups are the amount, the ticket number and the state word. The state must be a single run
    // of letters, digits or underscores to be read back.
    static const std::regex pattern("^" + literal(kKindLabels[0].label) +
                                    "(?: of (\\S+))? was booked on ticket #(\\d+)" + literal(" after it was marked ") +
                                    "(\\w+)" + literal(kMarkedTail) + "$");
    return pattern;
}

} // namespace

std::string bellTime(const QDateTime& instant) {
    return utils::formatEnglishDateTime(instant.toLocalTime()).toStdString();
}

std::string bellTime(const db::DateTime& instant) {
    return bellTime(instant.toLocalTime());
}

std::string bellName(const std::optional<std::string>& bookedName, const std::optional<std::string>& fallback) {
    if (bookedName) {
        const QString trimmed = QString::fromStdString(*bookedName).trimmed();
        if (!trimmed.isEmpty())
            return trimmed.toStdString();
    }
    if (fallback)
        return *fallback;
    return "Online Guest";
}

std::string bellGuestsSuffix(int guestCount) {
    if (guestCount < 2)
        return {};
    return std::string(kBellSeparator) + std::to_string(guestCount) + " guests";
}

std::string bellIsoUtc(const db::DateTime& instant) {
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(instant.msSinceEpoch(), Qt::UTC);
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString() + "Z";
}

std::optional<std::string> unbookedChargeLabel(const std::string& kindWire) {
    for (const auto& k : kKindLabels)
        if (kindWire == k.wire)
            return std::string(k.label);
    return std::nullopt;
}

std::string unbookedChargeBellBody(const std::string& kindWire, const std::optional<std::string>& amount) {
    // An unknown kind is written with the sale label, and so reads back as "sale".
    std::string body = unbookedChargeLabel(kindWire).value_or(kKindLabels[0].label);
    if (amount)
        body += " of " + *amount;
    return body + kNotOnBill;
}

std::string unbookedBookedAfterCloseBellBody(const std::optional<std::string>& amount, const std::string& stateWord,
                                             std::int64_t ticketNumber) {
    std::string body = kKindLabels[0].label;
    if (amount)
        body += " of " + *amount;
    return body + " was booked on ticket #" + std::to_string(ticketNumber) + " after it was marked " + stateWord +
           kMarkedTail;
}

std::optional<UnbookedChargeBell> readUnbookedChargeBell(const std::string& body) {
    std::smatch m;
    if (!std::regex_match(body, m, chargePattern()))
        return std::nullopt;
    UnbookedChargeBell out;
    // The pattern's alternatives were built from this same table, so a matched label always finds
    // its row.
    for (const auto& k : kKindLabels)
        if (m[1].str() == k.label)
            out.kindWire = k.wire;
    if (m[2].matched)
        out.amount = m[2].str();
    return out;
}

std::optional<UnbookedBookedAfterCloseBell> readUnbookedBookedAfterCloseBell(const std::string& body) {
    std::smatch m;
    if (!std::regex_match(body, m, bookedAfterClosePattern()))
        return std::nullopt;
    UnbookedBookedAfterCloseBell out;
    if (m[1].matched)
        out.amount = m[1].str();
    // The pattern admits any number of digits; a number beyond 64 bits makes stoll throw, and the
    // body then counts as not matching.
    try {
        out.ticketNumber = std::stoll(m[2].str());
    } catch (const std::out_of_range&) {
        return std::nullopt;
    }
    out.stateWord = m[3].str();
    return out;
}

} // namespace glimmerpad::notifications
