// The journal's rows read in one pass over each row's members: thousands of rows of two dozen members
// each, so a member is found by its name once, not looked up by every rule.

#include "features/card_transactions/data/card_transaction_dto.h"

#include <QDateTime>

#include <array>
#include <cmath>
#include <ctime>
#include <string_view>

namespace glimmerpad::card_transactions {

namespace {

namespace json = models::json;
using models::JsonView;

// The members a row's rules read, in the order the rules check them (the first failure named is
// that of the first rule that fails, whatever the members' order in the row).
enum JournalMember : int {
    jmId,
    jmCreatedAt,
    jmAmount,
    jmTransType,
    jmCardBrand,
    jmCardLast4,
    jmAuthCode,
    jmTransNo,
    jmMerchantOrderNo,
    jmTerminalIp,
    jmTicketId,
    jmOrderNumber,
    jmSettled,
    jmReversedAmount,
    jmReversalKind,
    jmOrigSaleCreatedAt,
    jmTipAdjustable,
    jmTipBlockedByDepositRefund,
    jmFullyReversed,
    jmBaseAmount,
    jmEffectiveTip,
    jmRefNo,
    jmResponseCode,
    jmTransStatus,
    jmPayScenario,
    jmTransport,
    jmBatchNo,
    jmPaymentId,
    jmTipAmount,
    jmCount,
    jmOther = jmCount,
};

constexpr std::array<std::string_view, jmCount> kJournalMemberNames = {
    "id",        "createdAt",       "amount",          "transType",      "cardBrand",    "cardLast4",
    "authCode",  "transNo",         "merchantOrderNo", "terminalIp",     "ticketId",     "orderNumber",
    "settled",   "reversedAmount",  "reversalKind",    "origSaleCreatedAt", "tipAdjustable",
    "tipBlockedByDepositRefund",    "fullyReversed",   "baseAmount",     "effectiveTip", "refNo",
    "responseCode", "transStatus",  "payScenario",     "transport",      "batchNo",      "paymentId",
    "tipAmount",
};

// Which of the members above a name is, by its first letter and then the few names that share it.
JournalMember journalMemberOf(std::string_view key) {
    if (key.empty())
        return jmOther;
    auto pick = [&](std::initializer_list<JournalMember> candidates) {
        for (const JournalMember m : candidates)
            if (key == kJournalMemberNames[m])
                return m;
        return jmOther;
    };
    switch (key[0]) {
    case 'a': return pick({jmAmount, jmAuthCode});
    case 'b': return pick({jmBaseAmount, jmBatchNo});
    case 'c': return pick({jmCreatedAt, jmCardBrand, jmCardLast4});
    case 'e': return pick({jmEffectiveTip});
    case 'f': return pick({jmFullyReversed});
    case 'i': return pick({jmId});
    case 'm': return pick({jmMerchantOrderNo});
    case 'o': return pick({jmOrderNumber, jmOrigSaleCreatedAt});
    case 'p': return pick({jmPaymentId, jmPayScenario});
    case 'r': return pick({jmReversedAmount, jmReversalKind, jmRefNo, jmResponseCode});
    case 's': return pick({jmSettled});
    case 't':
        return pick({jmTransType, jmTransNo, jmTerminalIp, jmTicketId, jmTipAdjustable, jmTipBlockedByDepositRefund,
                     jmTipAmount, jmTransStatus, jmTransport});
    default: return jmOther;
    }
}

// Whether date-time text ends in a zone designator ("Z", "+08:00"): a sign after the date's own.
bool journalHasZone(std::string_view text) {
    return text.ends_with('Z') || text.ends_with('z') || text.find_first_of("+-", 10) != std::string_view::npos;
}

// A date-time by the rules: the instant a text with a zone designator names, in UTC; a text without
// one is this device's wall time, held at this device's offset from UTC at that instant. That is the
// instant and the wall time Qt::LocalTime gives, without the C library looking at the zone file again
// for each of the journal's thousands of rows, which a local QDateTime costs.
QDateTime journalDateTimeOf(JsonView v, const char* key) {
    if (!v.isText())
        json::fail(key, "must be a date-time text");
    const std::string_view text = v.asText();
    const auto ms = models::parseIsoInstantMs(text);
    if (!ms)
        json::fail(key, "is not an ISO 8601 date-time");
    if (journalHasZone(text))
        return QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
    const auto seconds = static_cast<std::time_t>(std::floor(static_cast<double>(*ms) / 1000.0));
    std::tm fields{};
    if (localtime_r(&seconds, &fields) == nullptr)
        return QDateTime::fromMSecsSinceEpoch(*ms, Qt::LocalTime);
    return QDateTime::fromMSecsSinceEpoch(*ms, Qt::OffsetFromUTC, static_cast<int>(fields.tm_gmtoff));
}

// A row's members by rule; absent (missing or null) is none. A member given twice counts as its last
// value.
struct JournalRow {
    std::array<std::optional<JsonView>, jmCount> at;

    explicit JournalRow(JsonView object) {
        for (const JsonView::Member m : object.members()) {
            const JournalMember which = journalMemberOf(m.key);
            if (which != jmOther)
                at[which] = m.value.isNull() ? std::nullopt : std::optional(m.value);
        }
    }

    // The names are literals, so their views end where the text does.
    const char* name(JournalMember m) const { return kJournalMemberNames[m].data(); }
    JsonView required(JournalMember m) const {
        if (!at[m])
            json::fail(name(m), "is required");
        return *at[m];
    }
    std::optional<QString> text(JournalMember m) const {
        return at[m] ? std::optional(json::textOf(*at[m], name(m))) : std::nullopt;
    }
    std::optional<Money> money(JournalMember m) const {
        return at[m] ? std::optional(json::moneyOf(*at[m], name(m))) : std::nullopt;
    }
    std::optional<std::int64_t> whole(JournalMember m) const {
        return at[m] ? std::optional(json::wholeOf(*at[m], name(m))) : std::nullopt;
    }
    std::optional<QDateTime> dateTime(JournalMember m) const {
        return at[m] ? std::optional(journalDateTimeOf(*at[m], name(m))) : std::nullopt;
    }
    bool boolean(JournalMember m) const { return at[m] ? json::booleanOf(*at[m], name(m)) : false; }
    void checkText(JournalMember m) const {
        if (at[m] && !at[m]->isText())
            json::fail(name(m), "must be a text");
    }
    void checkNumber(JournalMember m) const {
        if (at[m] && !at[m]->isNumber())
            json::fail(name(m), "must be a number");
    }
};

} // namespace

CardTransactionDto CardTransactionDto::fromJson(JsonView object) {
    json::requireObject(object, "card transaction");
    const JournalRow row(object);
    CardTransactionDto r;
    r.id = json::wholeOf(row.required(jmId), "id");
    r.createdAt = journalDateTimeOf(row.required(jmCreatedAt), "createdAt");
    r.amount = json::moneyOf(row.required(jmAmount), "amount");
    r.transType = row.text(jmTransType).value_or(QStringLiteral("sale"));
    r.cardBrand = row.text(jmCardBrand);
    r.cardLast4 = row.text(jmCardLast4);
    r.authCode = row.text(jmAuthCode);
    r.transNo = row.text(jmTransNo);
    r.merchantOrderNo = row.text(jmMerchantOrderNo);
    r.terminalIp = row.text(jmTerminalIp);
    r.ticketId = row.whole(jmTicketId);
    r.orderNumber = row.whole(jmOrderNumber);
    r.settled = row.boolean(jmSettled);
    r.reversedAmount = row.money(jmReversedAmount).value_or(Money());
    r.reversalKind = row.text(jmReversalKind);
    r.origSaleCreatedAt = row.dateTime(jmOrigSaleCreatedAt);
    r.tipAdjustable = row.boolean(jmTipAdjustable);
    r.tipBlockedByDepositRefund = row.boolean(jmTipBlockedByDepositRefund);
    if (const auto& v = row.at[jmFullyReversed]) {
        if (!v->isBoolean())
            json::fail("fullyReversed", "must be a boolean");
        r.fullyReversed = v->asBool();
    }
    r.baseAmount = row.money(jmBaseAmount);
    r.effectiveTip = row.money(jmEffectiveTip);
    for (const JournalMember m : {jmRefNo, jmResponseCode, jmTransStatus, jmPayScenario, jmTransport, jmBatchNo})
        row.checkText(m);
    row.checkNumber(jmPaymentId);
    row.checkNumber(jmTipAmount);
    return r;
}

CardTransactionsResult CardTransactionsResult::fromJson(JsonView object) {
    json::requireObject(object, "card transactions");
    CardTransactionsResult r;
    r.transactions = json::list<CardTransactionDto>(object, "transactions", true);
    json::checkNumber(object, "totalCount");
    json::checkNumber(object, "totalAmount");
    if (const auto range = json::member(object, "rangeSummary"); range && range->isObject())
        if (const auto total = json::member(*range, "total"); total && total->isNumber())
            r.rangeTotal = Money::fromDollars(total->asDouble());
    return r;
}

CardTransactionsResult CardTransactionsResult::parse(const std::string& body) {
    const models::JsonDocument document(body, "card transactions");
    return fromJson(document.root());
}

} // namespace glimmerpad::card_transactions
