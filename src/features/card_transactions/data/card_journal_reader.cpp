// The journal reply read as it streams: thousands of rows go straight into their records, without a
// JSON tree of the whole reply. The rules are those of CardTransactionDto::fromJson and
// CardTransactionsResult::fromJson, member by member; a test holds the two readers to one answer.

#include "features/card_transactions/data/card_transaction_dto.h"

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace glimmerpad::card_transactions {

namespace {

// One scalar member as the parser gave it.
struct Scalar {
    enum class Kind { null, boolean, integer, unsignedInteger, floating, text } kind = Kind::null;
    bool flag = false;
    std::int64_t integer = 0;
    std::uint64_t unsignedInteger = 0;
    double floating = 0;
    std::string* text = nullptr;

    bool isNumber() const { return kind == Kind::integer || kind == Kind::unsignedInteger || kind == Kind::floating; }
    double asDouble() const {
        return kind == Kind::integer ? static_cast<double>(integer)
               : kind == Kind::unsignedInteger ? static_cast<double>(unsignedInteger)
                                               : floating;
    }
};

[[noreturn]] void journalRefuse(const std::string& key, const char* problem) { throw models::JsonDecodeError(key, problem); }

std::int64_t journalWholeOf(const Scalar& v, const std::string& key) {
    switch (v.kind) {
    case Scalar::Kind::integer: return v.integer;
    case Scalar::Kind::unsignedInteger:
        if (v.unsignedInteger > static_cast<std::uint64_t>(INT64_MAX))
            journalRefuse(key, "is out of range");
        return static_cast<std::int64_t>(v.unsignedInteger);
    case Scalar::Kind::floating: {
        const double d = std::trunc(v.floating);
        if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
            journalRefuse(key, "is out of range");
        return static_cast<std::int64_t>(d);
    }
    default: journalRefuse(key, "must be a number");
    }
}

Money journalMoneyOf(const Scalar& v, const std::string& key) {
    if (!v.isNumber())
        journalRefuse(key, "must be a number");
    const auto cents = Money::fromDollars(v.asDouble());
    if (!cents)
        journalRefuse(key, "is not an amount of money");
    return *cents;
}

QString journalTextOf(const Scalar& v, const std::string& key) {
    if (v.kind != Scalar::Kind::text)
        journalRefuse(key, "must be a text");
    return QString::fromUtf8(v.text->data(), static_cast<qsizetype>(v.text->size()));
}

QDateTime journalDateTimeOf(const Scalar& v, const std::string& key) {
    if (v.kind != Scalar::Kind::text)
        journalRefuse(key, "must be a date-time text");
    auto parsed = models::parseIsoDateTime(*v.text);
    if (!parsed)
        journalRefuse(key, "is not an ISO 8601 date-time");
    return *parsed;
}

bool journalBooleanOf(const Scalar& v, const std::string& key) {
    if (v.kind == Scalar::Kind::null)
        return false;
    if (v.kind != Scalar::Kind::boolean)
        journalRefuse(key, "must be a boolean");
    return v.flag;
}

template <class T, class Read>
std::optional<T> journalOrNone(const Scalar& v, const std::string& key, Read read) {
    if (v.kind == Scalar::Kind::null)
        return std::nullopt;
    return read(v, key);
}

// Where the reader stands in the reply.
enum class Place { start, top, transactions, row, rangeSummary, done };

class JournalSax final : public nlohmann::json_sax<Json> {
public:
    CardTransactionsResult result;

    bool null() override { return scalar(Scalar{}); }
    bool boolean(bool value) override {
        Scalar s;
        s.kind = Scalar::Kind::boolean;
        s.flag = value;
        return scalar(s);
    }
    bool number_integer(number_integer_t value) override {
        Scalar s;
        s.kind = Scalar::Kind::integer;
        s.integer = value;
        return scalar(s);
    }
    bool number_unsigned(number_unsigned_t value) override {
        Scalar s;
        s.kind = Scalar::Kind::unsignedInteger;
        s.unsignedInteger = value;
        return scalar(s);
    }
    bool number_float(number_float_t value, const string_t&) override {
        Scalar s;
        s.kind = Scalar::Kind::floating;
        s.floating = value;
        return scalar(s);
    }
    bool string(string_t& value) override {
        Scalar s;
        s.kind = Scalar::Kind::text;
        s.text = &value;
        return scalar(s);
    }
    bool binary(binary_t&) override { return scalar(Scalar{}); }

    bool start_object(std::size_t) override {
        if (skipping_) {
            ++skipping_;
            return true;
        }
        switch (place_) {
        case Place::start: place_ = Place::top; return true;
        case Place::transactions:
            place_ = Place::row;
            row_ = CardTransactionDto();
            seenId_ = seenCreatedAt_ = seenAmount_ = false;
            return true;
        case Place::top:
            if (key_ == "rangeSummary") {
                place_ = Place::rangeSummary;
                return true;
            }
            break;
        default: break;
        }
        return startSkipping();
    }
    bool end_object() override {
        if (skipping_) {
            --skipping_;
            return true;
        }
        switch (place_) {
        case Place::row: endRow(); place_ = Place::transactions; return true;
        case Place::rangeSummary: place_ = Place::top; return true;
        case Place::top: endTop(); place_ = Place::done; return true;
        default: return true;
        }
    }
    bool start_array(std::size_t) override {
        if (skipping_) {
            ++skipping_;
            return true;
        }
        if (place_ == Place::start)
            throw models::JsonDecodeError("card transactions", "must be an object");
        if (place_ == Place::top && key_ == "transactions") {
            place_ = Place::transactions;
            sawTransactions_ = true;
            result.transactions.clear();
            return true;
        }
        if (place_ == Place::transactions)
            rowFailure("must be an object");
        return startSkipping();
    }
    bool end_array() override {
        if (skipping_) {
            --skipping_;
            return true;
        }
        if (place_ == Place::transactions)
            place_ = Place::top;
        return true;
    }
    bool key(string_t& value) override {
        if (!skipping_)
            key_ = value;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        throw models::JsonDecodeError("card transactions", "is not JSON");
    }

private:
    bool startSkipping() {
        skipping_ = 1;
        return true;
    }

    [[noreturn]] void rowFailure(const char* problem) {
        throw models::JsonDecodeError("transactions[" + std::to_string(result.transactions.size()) + "]", problem);
    }

    bool scalar(const Scalar& v) {
        if (skipping_)
            return true;
        switch (place_) {
        case Place::start: throw models::JsonDecodeError("card transactions", "must be an object");
        case Place::row:
            try {
                member(v);
            } catch (const models::JsonDecodeError& e) {
                throw e.within("transactions[" + std::to_string(result.transactions.size()) + "]");
            }
            return true;
        case Place::transactions: rowFailure("must be an object");
        case Place::top: topMember(v); return true;
        case Place::rangeSummary:
            if (key_ == "total" && v.isNumber())
                result.rangeTotal = Money::fromDollars(v.asDouble());
            return true;
        default: return true;
        }
    }

    void topMember(const Scalar& v) {
        if (key_ == "transactions") {
            if (v.kind != Scalar::Kind::null)
                journalRefuse(key_, "must be a list");
        } else if (key_ == "totalCount") {
            if (v.kind != Scalar::Kind::null && !v.isNumber())
                journalRefuse(key_, "must be a number");
            sawTotalCount_ = v.kind != Scalar::Kind::null;
        } else if (key_ == "totalAmount") {
            if (v.kind != Scalar::Kind::null && !v.isNumber())
                journalRefuse(key_, "must be a number");
            sawTotalAmount_ = v.kind != Scalar::Kind::null;
        }
    }

    void endTop() {
        if (!sawTransactions_)
            journalRefuse("transactions", "is required");
        if (!sawTotalCount_)
            journalRefuse("totalCount", "is required");
        if (!sawTotalAmount_)
            journalRefuse("totalAmount", "is required");
    }

    void member(const Scalar& v) {
        const std::string& k = key_;
        CardTransactionDto& r = row_;
        auto text = [&](std::optional<QString>& field) { field = journalOrNone<QString>(v, k, journalTextOf); };
        auto money = [&](std::optional<Money>& field) { field = journalOrNone<Money>(v, k, journalMoneyOf); };
        auto check = [&](bool ok, const char* problem) {
            if (v.kind != Scalar::Kind::null && !ok)
                journalRefuse(k, problem);
        };
        switch (k.size() ? k[0] : '\0') {
        default: break;
        case 'a':
            // A member given twice counts as its last value, as in a JSON tree.
            if (k == "amount") {
                seenAmount_ = v.kind != Scalar::Kind::null;
                if (seenAmount_)
                    r.amount = journalMoneyOf(v, k);
            } else if (k == "authCode") {
                text(r.authCode);
            }
            return;
        case 'b':
            if (k == "baseAmount")
                money(r.baseAmount);
            else if (k == "batchNo")
                check(v.kind == Scalar::Kind::text, "must be a text");
            return;
        case 'c':
            if (k == "createdAt") {
                seenCreatedAt_ = v.kind != Scalar::Kind::null;
                if (seenCreatedAt_)
                    r.createdAt = journalDateTimeOf(v, k);
            } else if (k == "cardBrand") {
                text(r.cardBrand);
            } else if (k == "cardLast4") {
                text(r.cardLast4);
            }
            return;
        case 'e':
            if (k == "effectiveTip")
                money(r.effectiveTip);
            return;
        case 'f':
            if (k == "fullyReversed") {
                check(v.kind == Scalar::Kind::boolean, "must be a boolean");
                r.fullyReversed = v.kind == Scalar::Kind::boolean ? std::optional<bool>(v.flag) : std::nullopt;
            }
            return;
        case 'i':
            if (k == "id") {
                seenId_ = v.kind != Scalar::Kind::null;
                if (seenId_)
                    r.id = journalWholeOf(v, k);
            }
            return;
        case 'm':
            if (k == "merchantOrderNo")
                text(r.merchantOrderNo);
            return;
        case 'o':
            if (k == "orderNumber")
                r.orderNumber = journalOrNone<std::int64_t>(v, k, journalWholeOf);
            else if (k == "origSaleCreatedAt")
                r.origSaleCreatedAt = journalOrNone<QDateTime>(v, k, journalDateTimeOf);
            return;
        case 'p':
            if (k == "paymentId")
                check(v.isNumber(), "must be a number");
            else if (k == "payScenario")
                check(v.kind == Scalar::Kind::text, "must be a text");
            return;
        case 'r':
            if (k == "reversedAmount")
                r.reversedAmount = journalOrNone<Money>(v, k, journalMoneyOf).value_or(Money());
            else if (k == "reversalKind")
                text(r.reversalKind);
            else if (k == "refNo" || k == "responseCode")
                check(v.kind == Scalar::Kind::text, "must be a text");
            return;
        case 's':
            if (k == "settled")
                r.settled = journalBooleanOf(v, k);
            return;
        case 't':
            if (k == "transType")
                r.transType = journalOrNone<QString>(v, k, journalTextOf).value_or(QStringLiteral("sale"));
            else if (k == "transNo")
                text(r.transNo);
            else if (k == "terminalIp")
                text(r.terminalIp);
            else if (k == "ticketId")
                r.ticketId = journalOrNone<std::int64_t>(v, k, journalWholeOf);
            else if (k == "tipAdjustable")
                r.tipAdjustable = journalBooleanOf(v, k);
            else if (k == "tipBlockedByDepositRefund")
                r.tipBlockedByDepositRefund = journalBooleanOf(v, k);
            else if (k == "tipAmount")
                check(v.isNumber(), "must be a number");
            else if (k == "transStatus" || k == "transport")
                check(v.kind == Scalar::Kind::text, "must be a text");
            return;
        }
    }

    void endRow() {
        try {
            if (!seenId_)
                journalRefuse("id", "is required");
            if (!seenCreatedAt_)
                journalRefuse("createdAt", "is required");
            if (!seenAmount_)
                journalRefuse("amount", "is required");
        } catch (const models::JsonDecodeError& e) {
            throw e.within("transactions[" + std::to_string(result.transactions.size()) + "]");
        }
        result.transactions.push_back(std::move(row_));
    }

    Place place_ = Place::start;
    int skipping_ = 0;
    std::string key_;
    CardTransactionDto row_;
    bool seenId_ = false, seenCreatedAt_ = false, seenAmount_ = false;
    bool sawTransactions_ = false, sawTotalCount_ = false, sawTotalAmount_ = false;
};

} // namespace

CardTransactionsResult CardTransactionsResult::parse(const std::string& body) {
    JournalSax reader;
    Json::sax_parse(body, &reader);
    return std::move(reader.result);
}

} // namespace glimmerpad::card_transactions
