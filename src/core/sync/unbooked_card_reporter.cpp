/*
 * Turns refused card writes and parked terminal sales into charge items, posts them to the primary
 * and marks a source as reported once all its items were accepted. Runs are exclusive: a call for
 * refused writes during a run only asks for another pass, while a call for parked sales waits its
 * turn. A run with something to send first asks /health whether the primary takes such reports and
 * for which store, then posts the matching sources in batches. The coroutines share one Core by
 * shared pointer, so a run in flight outlives the reporter object.
 */
#include "core/sync/unbooked_card_reporter.h"
#include "core/utils/money.h"

#include "core/database/app_database.h"
#include "core/database/app_database_run.h"
#include "core/network/server/command_identity.h"
#include "core/observability/error_summary.h"
#include "core/observability/obs_logger.h"
#include "core/utils/money_format.h"

#include <QCoro/QCoroFuture>
#include <QDateTime>
#include <QDebug>
#include <QFuture>
#include <QPromise>
#include <QTimer>

#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

namespace glimmerpad::sync {

using network::ApiClient;
using network::ApiError;
using network::ApiReply;
using network::ApiRequest;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Upper limit of items per request in batchesOf; only a single source with more items than this
// exceeds it.
constexpr std::size_t kBatchItems = 200;
constexpr const char* kChargesRoute = "/api/unbooked-card-charges";

struct OutcomeName {
    UnbookedReportOutcome outcome;
    const char* wire;
};
// Read in both directions by the two functions below. An outcome without a row here would be
// written as "invalid" and not be recognised in an answer.
constexpr OutcomeName kOutcomes[] = {
    {UnbookedReportOutcome::stored, "stored"},
    {UnbookedReportOutcome::alreadyStored, "already_stored"},
    {UnbookedReportOutcome::alreadyRecorded, "already_recorded"},
    {UnbookedReportOutcome::booked, "booked"},
    {UnbookedReportOutcome::invalid, "invalid"},
};

struct KindName {
    UnbookedChargeKind kind;
    const char* wire;
};
// The texts are not always the enumerator names: voidSale is "void" and tipAdjust is "tip_adjust".
// kindLabel repeats them for refused writes, so both have to change together.
constexpr KindName kKinds[] = {
    {UnbookedChargeKind::sale, "sale"},
    {UnbookedChargeKind::tipAdjust, "tip_adjust"},
    {UnbookedChargeKind::voidSale, "void"},
    {UnbookedChargeKind::refund, "refund"},
};

} // namespace

const char* wireText(UnbookedReportOutcome outcome) {
    for (const auto& o : kOutcomes)
        if (o.outcome == outcome)
            return o.wire;
    return "invalid";
}

// Unknown text gives none, which sendBatches treats like a missing answer: the source is not
// marked as reported.
std::optional<UnbookedReportOutcome> unbookedReportOutcomeFromWire(std::string_view text) {
    for (const auto& o : kOutcomes)
        if (text == o.wire)
            return o.outcome;
    return std::nullopt;
}

const char* wireText(UnbookedChargeKind kind) {
    for (const auto& k : kKinds)
        if (k.kind == kind)
            return k.wire;
    return "sale";
}

std::optional<UnbookedChargeKind> unbookedChargeKindFromWire(std::string_view text) {
    for (const auto& k : kKinds)
        if (text == k.wire)
            return k.kind;
    return std::nullopt;
}

// ---- request items ----

namespace {

bool hasObjectMember(const json& object, const char* member) {
    return object.is_object() && object.contains(member) && object[member].is_object();
}

// Null for a missing member and also when the value is not an object, so callers need no type
// check first. Returns a copy.
json memberOf(const json& object, const char* member) {
    return object.is_object() && object.contains(member) ? object[member] : json();
}

// Cents of a number of dollars, half away from zero; null for anything else.
ordered_json centsOf(const json& value) {
    if (!value.is_number())
        return nullptr;
    // A number that Money rejects becomes null, just like a value that is no number; 12.34 becomes
    // 1234.
    try {
        return Money::fromDollarsChecked(value.get<double>()).cents();
    } catch (const std::invalid_argument&) {
        return nullptr;
    }
}

// Takes the first value that converts, so a null or text entry falls through to the next. Zero
// converts and ends the search: null, 0, 5.0 gives 0, not 500.
ordered_json firstCents(std::initializer_list<json> values) {
    for (const auto& v : values) {
        ordered_json cents = centsOf(v);
        if (!cents.is_null())
            return cents;
    }
    return nullptr;
}

bool blank(const std::string& text) { return text.find_first_not_of(" \t\n\r\f\v") == std::string::npos; }

// The terminal fields of a card result that hold something; texts as they stand.
ordered_json terminalFields(const json& card) {
    static const char* const kFields[] = {"transNo",     "authCode",     "refNo",     "cardLast4",
                                          "cardBrand",   "payScenario",  "responseCode", "transport",
                                          "terminalIp",  "merchantNo",   "transStatus"};
    ordered_json fields = ordered_json::object();
    for (const char* name : kFields) {
        const json value = memberOf(card, name);
        if (value.is_null())
            continue;
        // A value that is not text is kept as its JSON text, so the number 42 becomes "42". Blank
        // texts are dropped, but the others keep their surrounding spaces.
        const std::string text = value.is_string() ? value.get<std::string>() : value.dump();
        if (!blank(text))
            fields[name] = text;
    }
    return fields;
}

std::optional<std::string> merchantOrderNoOf(const json& card) {
    const json mon = memberOf(card, "merchantOrderNo");
    if (!mon.is_string() || mon.get<std::string>().empty())
        return std::nullopt;
    return mon.get<std::string>();
}

template <class T>
ordered_json orNull(const std::optional<T>& value) {
    return value ? ordered_json(*value) : ordered_json();
}

// An item without its kind members and card; none when the card names no order number.
std::optional<ordered_json> itemHead(UnbookedChargeKind kind, const json& card, const RefusedCardWrite& write) {
    const std::optional<std::string> mon = merchantOrderNoOf(card);
    if (!mon)
        return std::nullopt;
    ordered_json item;
    item["kind"] = wireText(kind);
    item["merchantOrderNo"] = *mon;
    item["ticketId"] = orNull(write.ticketId());
    item["sourceIdempotencyKey"] = orNull(write.idempotencyKey);
    item["chargedAt"] = isoLocalText(write.createdAt);
    item["refusalStatus"] = orNull(write.status);
    item["refusalCode"] = orNull(write.error);
    return item;
}

} // namespace

// None means the write cannot be reported, and that is decided for the write as a whole: one card
// without an order number discards the items already built, so a sale split over several cards is
// not reported in part.
std::optional<std::vector<ordered_json>> unbookedChargeItemsOf(const RefusedCardWrite& write) {
    const json& body = write.body;
    std::vector<ordered_json> items;
    switch (write.kind()) {
    case RefusedCardWriteKind::tipAdjust: {
        const json tip = memberOf(body, "newTipCents");
        if (!hasObjectMember(body, "cardAdjust") || !tip.is_number())
            return std::nullopt;
        const double cents = tip.get<double>();
        // The limit lies just under 2^53 (about 9.007e15), up to which a double holds whole
        // numbers exactly, and well inside the range of llround. A fractional 349.6 is sent as 350
        // cents.
        if (!std::isfinite(cents) || std::fabs(cents) > 9.0e15)
            return std::nullopt;
        const json& card = body["cardAdjust"];
        std::optional<ordered_json> item = itemHead(UnbookedChargeKind::tipAdjust, card, write);
        if (!item)
            return std::nullopt;
        (*item)["newTipCents"] = std::llround(cents);
        (*item)["card"] = terminalFields(card);
        items.push_back(std::move(*item));
        break;
    }
    case RefusedCardWriteKind::voidSale:
    case RefusedCardWriteKind::refund: {
        if (!hasObjectMember(body, "cardReversal"))
            return std::nullopt;
        const json& card = body["cardReversal"];
        const UnbookedChargeKind kind = write.kind() == RefusedCardWriteKind::voidSale ? UnbookedChargeKind::voidSale
                                                                                      : UnbookedChargeKind::refund;
        std::optional<ordered_json> item = itemHead(kind, card, write);
        if (!item)
            return std::nullopt;
        (*item)["origMerchantOrderNo"] = ordered_json::parse(memberOf(card, "origMerchantOrderNo").dump());
        (*item)["chargedCents"] = firstCents({memberOf(card, "amount"), memberOf(body, "amount")});
        (*item)["card"] = terminalFields(card);
        items.push_back(std::move(*item));
        break;
    }
    case RefusedCardWriteKind::sale: {
        for (const json& leg : write.cardLegs()) {
            const json& card = leg["card"];
            std::optional<ordered_json> item = itemHead(UnbookedChargeKind::sale, card, write);
            if (!item)
                return std::nullopt;
            // The charge can differ from the leg's bill. With chargedAmount 20.60 and amount 20.00
            // the item gets chargedCents 2060, billCents 2000 and adjustmentCents 60; without
            // chargedAmount both are 2000 and the adjustment is 0.
            const ordered_json charged = firstCents({memberOf(card, "chargedAmount"), memberOf(leg, "amount")});
            const ordered_json bill = centsOf(memberOf(leg, "amount"));
            (*item)["chargedCents"] = charged;
            (*item)["billCents"] = bill;
            if (!charged.is_null() && !bill.is_null())
                (*item)["adjustmentCents"] = charged.get<std::int64_t>() - bill.get<std::int64_t>();
            (*item)["card"] = terminalFields(card);
            items.push_back(std::move(*item));
        }
        // A card on the body itself gives one more item after those of the legs. One figure fills
        // both cents members here, so there is no adjustmentCents.
        if (hasObjectMember(body, "card")) {
            const json& card = body["card"];
            std::optional<ordered_json> item = itemHead(UnbookedChargeKind::sale, card, write);
            if (!item)
                return std::nullopt;
            const ordered_json cents =
                firstCents({memberOf(card, "chargedAmount"), memberOf(card, "amount"), memberOf(body, "amount")});
            (*item)["chargedCents"] = cents;
            (*item)["billCents"] = cents;
            (*item)["card"] = terminalFields(card);
            items.push_back(std::move(*item));
        }
        break;
    }
    }
    if (items.empty())
        return std::nullopt;
    return items;
}

// A parked sale has no refused write behind it, so the item carries no idempotency key, charge
// time or refusal members. Its amount is already in cents and serves as both charge and bill.
ordered_json unbookedChargeItemOfParkedSale(const terminal::PendingSale& sale) {
    ordered_json item;
    item["kind"] = wireText(UnbookedChargeKind::sale);
    item["merchantOrderNo"] = sale.mon;
    item["ticketId"] = sale.ticketId;
    item["chargedCents"] = sale.amountCents;
    item["billCents"] = sale.amountCents;
    item["card"] = ordered_json::object();
    if (sale.terminalIp && !sale.terminalIp->empty())
        item["card"]["terminalIp"] = *sale.terminalIp;
    return item;
}

// ---- the reporter ----

struct UnbookedCardReporter::Core {
    // Lives as long as a coroutine holds the Core, so syncBuffer, a plain pointer, has to stay
    // valid until the last run ends, not just until the reporter is destroyed.
    UnbookedCardReporterDeps deps;
    // Set while a run is in progress and finished when it ends; waiting callers await it. Empty
    // means a new run may start.
    std::optional<QFuture<void>> current;
    std::uint64_t currentRun = 0;
    // A request for refused writes came in during a run. frozenPasses clears it before reading the
    // rows, and exclusive looks at it once the run is over.
    bool rerun = false;
    std::set<std::string> loggedRefusals;
};

namespace {

using ReporterCore = UnbookedCardReporter::Core;
using Result = UnbookedReportResult;
using Body = std::function<QCoro::Task<Result>()>;

// One trace to report: a refused card write or a parked sale. Never split across requests.
struct Source {
    std::string kind;
    std::optional<std::string> storeId;
    // None when no item could be built from the trace; the source then counts as refused without
    // being sent.
    std::optional<std::vector<ordered_json>> items;
    // sourceOf sets either write or sale, and markAccepted goes by which one is there.
    std::optional<RefusedCardWrite> write;
    std::optional<terminal::PendingSale> sale;
};

Result empty(UnbookedReportStatus status) {
    Result r;
    r.status = status;
    return r;
}

// A type of its own, so that post can tell a timeout from other failures and answer it as
// unreachable.
class TimeLimitExceeded : public std::runtime_error {
public:
    TimeLimitExceeded() : std::runtime_error("time limit exceeded") {}
};

// Shared by the request and the timer: whichever ends first finishes done, and the other finds
// settled set. Both hold it by shared pointer because the later one may arrive after sendWithin
// has returned or thrown.
struct Race {
    std::optional<ApiReply> reply;
    std::exception_ptr failure;
    bool settled = false;
    QPromise<void> done;

    void settle() {
        if (settled)
            return;
        settled = true;
        done.finish();
    }
};

QCoro::Task<> runInto(std::shared_ptr<Race> race, std::shared_ptr<ApiClient> client, ApiRequest request) {
    try {
        race->reply = co_await client->send(std::move(request));
    } catch (...) {
        race->failure = std::current_exception();
    }
    // Comes last, since finishing done wakes sendWithin, which then reads reply and failure.
    race->settle();
}

// The whole call within the limit: throws TimeLimitExceeded when it has not ended by then, and
// leaves the request to end on its own.
QCoro::Task<ApiReply> sendWithin(std::shared_ptr<ReporterCore> core, ApiRequest request) {
    std::shared_ptr<ApiClient> client = core->deps.apiClient ? core->deps.apiClient() : nullptr;
    if (!client)
        throw std::runtime_error("no API client");
    // The limit goes on each phase of the request and on the timer below. The three phases alone
    // could add up to three times the limit; the timer bounds their sum.
    const std::chrono::milliseconds limit = core->deps.timeLimit;
    request.connectTimeout = limit;
    request.sendTimeout = limit;
    request.receiveTimeout = limit;
    // A report is never held for replay, and must not spend an elevation the signed-in staff holds.
    request.setFlag("noEmergencyBuffer");
    request.setFlag("skipElevationToken");

    auto race = std::make_shared<Race>();
    race->done.start();
    QFuture<void> ended = race->done.future();
    QTimer::singleShot(limit, [race] { race->settle(); });
    // Not awaited: a QCoro task starts at once and runs on after its handle is dropped, with the
    // race and the client held in its own arguments.
    runInto(race, client, std::move(request));
    co_await ended;
    if (race->reply)
        co_return *race->reply;
    if (race->failure)
        std::rethrow_exception(race->failure);
    throw TimeLimitExceeded();
}

struct Health {
    bool supported = false;
    std::optional<std::string> storeId;
};

// None when no reply could be had, as opposed to a Health with supported false, which is an answer
// from a primary that does not take these reports.
QCoro::Task<std::optional<Health>> askHealth(std::shared_ptr<ReporterCore> core) {
    try {
        ApiRequest request = ApiClient::make("GET", "/health", std::nullopt);
        const ApiReply reply = co_await sendWithin(core, std::move(request));
        const json body = reply.json();
        Health health;
        if (!body.is_object())
            co_return health;
        const json count = memberOf(body, "unbookedCardCharges");
        // Needs an integer of 1 or more. Zero, a missing member, text or a fraction such as 1.5
        // leaves supported false.
        health.supported = (count.is_number_unsigned() && count.get<std::uint64_t>() >= 1) ||
                           (count.is_number_integer() && count.get<std::int64_t>() >= 1);
        const json store = memberOf(body, "storeId");
        if (store.is_string() && !store.get<std::string>().empty())
            health.storeId = store.get<std::string>();
        co_return health;
    } catch (const std::exception& e) {
        qDebug().noquote() << QString::fromStdString("[UnbookedCardReporter] /health failed: " + obs::errorTypeName(e));
    }
    co_return std::nullopt;
}

struct Posted {
    bool unsupported = false;
    std::optional<std::vector<json>> results;
};

QCoro::Task<Posted> post(std::shared_ptr<ReporterCore> core, std::vector<ordered_json> items) {
    ordered_json body;
    body["items"] = std::move(items);
    ApiRequest request = ApiClient::make("POST", kChargesRoute, std::move(body));
    ApiReply reply;
    // Only API errors and the time limit are turned into a Posted; other failures pass up to
    // guarded and end the run there.
    try {
        reply = co_await sendWithin(core, std::move(request));
    } catch (const ApiError& e) {
        qDebug().noquote() << QString::fromStdString(std::string("[UnbookedCardReporter] report failed: ") + e.what());
        Posted failed;
        failed.unsupported = e.reply && e.reply->status == 404;
        co_return failed;
    } catch (const TimeLimitExceeded&) {
        qDebug().noquote() << "[UnbookedCardReporter] report timed out";
        co_return Posted{};
    }
    const json answer = reply.json();
    if (!answer.is_object() || !answer.contains("results") || !answer["results"].is_array())
        co_return Posted{};
    std::vector<json> results;
    for (const json& r : answer["results"]) {
        // Thrown before a source of this batch is marked, so an answer with such an entry leaves
        // the whole batch unreported.
        if (!r.is_object())
            throw std::runtime_error("an unbooked charge result is not an object");
        results.push_back(r);
    }
    Posted posted;
    posted.results = std::move(results);
    co_return posted;
}

std::optional<std::string> textMember(const json& object, const char* member) {
    const json value = memberOf(object, member);
    return value.is_string() ? std::optional<std::string>(value.get<std::string>()) : std::nullopt;
}

// Logged once per program run and distinct kind, outcome, code and field.
void reportRefusal(ReporterCore& core, const std::string& kind, const std::optional<std::string>& outcome,
                   const std::optional<std::string>& code, const std::optional<std::string>& field) {
    const std::string key = kind + "|" + outcome.value_or("null") + "|" + code.value_or("null") + "|" +
                            field.value_or("null");
    // The insert comes first, so a refusal met without a logger also counts as logged. A sale item
    // with no answer has the key "sale|null|null|null".
    if (!core.loggedRefusals.insert(key).second || !core.deps.logger)
        return;
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = obs::ObsSeverity::warning;
    draft.message = "unbooked card charge not accepted by the Primary: " + (code ? *code : outcome.value_or("no_answer")) +
                    (field ? " (" + *field + ")" : "");
    draft.context = {{"reason", "unbooked_card_report_invalid"},
                     {"kind", kind},
                     {"outcome", orNull(outcome)},
                     {"errorCode", orNull(code)}};
    core.deps.logger->reportError(std::move(draft));
}

QCoro::Task<> markAccepted(std::shared_ptr<ReporterCore> core, const Source& source,
                           std::vector<std::string> outcomes, QDateTime at) {
    if (source.write) {
        const RefusedCardWrite& write = *source.write;
        co_await core->deps.syncBuffer->markRefusedCardWriteReported(write.id, db::DateTime::fromQDateTime(at),
                                                                     std::move(outcomes));
        // The same sale must not be offered again as a parked sale.
        if (write.kind() == RefusedCardWriteKind::sale && core->deps.pendingSales)
            for (const std::string& mon : write.merchantOrderNos())
                core->deps.pendingSales->markParkedReported(mon, at);
    } else if (source.sale && core->deps.pendingSales) {
        core->deps.pendingSales->markParkedReported(source.sale->mon, at);
    }
}

// Consecutive sources whose items fit in one request; a larger source goes alone.
std::vector<std::vector<const Source*>> batchesOf(const std::vector<const Source*>& eligible) {
    std::vector<std::vector<const Source*>> batches;
    std::size_t inBatch = 0;
    for (const Source* s : eligible) {
        const std::size_t n = s->items->size();
        // Sources of 150, 60 and 40 items give two batches: 150 + 60 exceeds 200 and opens a
        // second one, where 60 + 40 fits. A source of 250 gets a batch to itself, as the next
        // source opens another.
        if (batches.empty() || inBatch + n > kBatchItems) {
            batches.emplace_back();
            inBatch = 0;
        }
        batches.back().push_back(s);
        inBatch += n;
    }
    return batches;
}

// Adds to *r as it goes, so that a failure leaves the counts so far.
QCoro::Task<> sendBatches(std::shared_ptr<ReporterCore> core, std::vector<const Source*> eligible, Result* r) {
    for (const auto& batch : batchesOf(eligible)) {
        std::vector<ordered_json> items;
        for (const Source* s : batch)
            items.insert(items.end(), s->items->begin(), s->items->end());
        const Posted posted = co_await post(core, std::move(items));
        // The remaining batches are not sent. Counts from earlier ones stay in *r, so an
        // unsupported or unreachable result can have sent above zero.
        if (posted.unsupported) {
            r->status = UnbookedReportStatus::unsupported;
            co_return;
        }
        if (!posted.results) {
            r->status = UnbookedReportStatus::unreachable;
            co_return;
        }
        // Answers are matched by the index they name, not by their order. One without an integer
        // index is ignored, and of two with the same index the later one counts.
        std::map<std::int64_t, json> byIndex;
        for (const json& result : *posted.results) {
            const json index = memberOf(result, "index");
            if (index.is_number_integer())
                byIndex[index.get<std::int64_t>()] = result;
        }
        const QDateTime at = QDateTime::currentDateTime();
        // Indexes run through the items of the whole request and start over with each batch. If
        // the first source has 2 items and the second 1, the first owns 0 and 1, the second 2.
        std::int64_t position = 0;
        for (const Source* s : batch) {
            const std::int64_t n = static_cast<std::int64_t>(s->items->size());
            std::vector<std::optional<json>> answers;
            std::vector<std::optional<UnbookedReportOutcome>> outcomes;
            // One missing, unknown or invalid outcome keeps the whole source unreported, since the
            // marker covers the source and not single items.
            bool accepted = true;
            for (std::int64_t p = position; p < position + n; ++p) {
                auto it = byIndex.find(p);
                answers.push_back(it == byIndex.end() ? std::nullopt : std::optional<json>(it->second));
                std::optional<UnbookedReportOutcome> outcome;
                if (answers.back())
                    if (auto text = textMember(*answers.back(), "outcome"))
                        outcome = unbookedReportOutcomeFromWire(*text);
                outcomes.push_back(outcome);
                accepted = accepted && outcome && *outcome != UnbookedReportOutcome::invalid;
            }
            position += n;
            if (accepted) {
                std::vector<std::string> wires;
                for (const auto& o : outcomes)
                    wires.push_back(wireText(*o));
                co_await markAccepted(core, *s, std::move(wires), at);
                ++r->sent;
                continue;
            }
            // Only the items that failed are logged. Accepted items of the same source are skipped
            // here, but stay unmarked with it and go out again when the source is next sent.
            for (std::size_t i = 0; i < outcomes.size(); ++i) {
                if (outcomes[i] && *outcomes[i] != UnbookedReportOutcome::invalid)
                    continue;
                const json answer = answers[i] ? *answers[i] : json::object();
                const std::optional<std::string> code = textMember(answer, "code");
                const std::optional<std::string> field = textMember(answer, "field");
                // Prefers the field, then the code; "no_answer" is used when neither is given,
                // even if the outcome was "invalid".
                if (!r->firstRefusal)
                    r->firstRefusal = field ? *field : code ? *code : std::string("no_answer");
                reportRefusal(*core, s->kind, textMember(answer, "outcome"), code, field);
            }
            ++r->refused;
        }
    }
    // The count includes sources sendSources refused before sending. Sources skipped because of
    // their store do not change the status.
    r->status = r->refused >= 1 ? UnbookedReportStatus::refused : UnbookedReportStatus::done;
}

QCoro::Task<Result> sendSources(std::shared_ptr<ReporterCore> core, std::vector<Source> sources) {
    if (sources.empty())
        co_return empty(UnbookedReportStatus::done);
    const std::optional<Health> health = co_await askHealth(core);
    if (!health)
        co_return empty(UnbookedReportStatus::unreachable);
    if (!health->supported)
        co_return empty(UnbookedReportStatus::unsupported);

    Result r;
    // Pointers into sources, which lives in this coroutine's frame and must not be resized while
    // batches are being sent.
    std::vector<const Source*> eligible;
    for (const Source& s : sources) {
        // Charges go only to a primary that names the same store as the source. If either side has
        // no store id, the source is counted under noStore and left unmarked instead of being sent
        // on a guess.
        const bool known = s.storeId && !s.storeId->empty() && health->storeId;
        if (!known) {
            ++r.noStore;
        } else if (*s.storeId != *health->storeId) {
            ++r.otherStore;
        } else if (!s.items) {
            reportRefusal(*core, s.kind, std::string("unreportable"), std::string("card"), std::nullopt);
            ++r.refused;
            if (!r.firstRefusal)
                r.firstRefusal = "card";
        } else {
            eligible.push_back(&s);
        }
    }
    // Called even with no eligible source, because sendBatches sets the final status.
    try {
        co_await sendBatches(core, std::move(eligible), &r);
    } catch (...) {
        // What was marked before the failure stays marked: the views must show it.
        if (r.sent >= 1 && core->deps.onAccepted)
            core->deps.onAccepted();
        throw;
    }
    // Goes by sent and not by status, so a run that broke off after an accepted batch still calls
    // onAccepted.
    if (r.sent >= 1 && core->deps.onAccepted)
        core->deps.onAccepted();
    co_return r;
}

const char* kindLabel(RefusedCardWriteKind kind) {
    switch (kind) {
    case RefusedCardWriteKind::sale:
        return "sale";
    case RefusedCardWriteKind::voidSale:
        return "void";
    case RefusedCardWriteKind::refund:
        return "refund";
    case RefusedCardWriteKind::tipAdjust:
        return "tip_adjust";
    }
    return "sale";
}

Source sourceOf(const RefusedCardWrite& write) {
    Source s;
    s.kind = kindLabel(write.kind());
    s.storeId = write.storeId;
    // A write whose items cannot be built stays in the list without them, so it is refused alone
    // and the others are still sent.
    try {
        s.items = unbookedChargeItemsOf(write);
    } catch (const std::exception& e) {
        qDebug().noquote() << QString::fromStdString("[UnbookedCardReporter] row " + std::to_string(write.id) +
                                                     " unreadable: " + e.what());
    }
    s.write = write;
    return s;
}

Source sourceOf(const terminal::PendingSale& sale) {
    Source s;
    s.kind = "sale";
    s.storeId = sale.storeId;
    s.items = std::vector<ordered_json>{unbookedChargeItemOfParkedSale(sale)};
    s.sale = sale;
    return s;
}

QCoro::Task<std::optional<std::string>> deviceStoreId(std::shared_ptr<ReporterCore> core) {
    if (!core->deps.storeId)
        co_return std::nullopt;
    co_return co_await core->deps.storeId();
}

// Every run first refreshes the store id new terminal markers are stamped with; any failure ends
// the run as unreachable, reported.
QCoro::Task<Result> guarded(std::shared_ptr<ReporterCore> core, Body body) {
    std::exception_ptr failure;
    try {
        // Inside the try and ahead of the body: when the lookup throws, nothing is sent.
        const std::optional<std::string> storeId = co_await deviceStoreId(core);
        if (core->deps.pendingSales)
            core->deps.pendingSales->rememberStoreId(storeId);
        Result result = co_await body();
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    if (core->deps.logger) {
        obs::ObsEventDraft draft;
        draft.type = "error";
        draft.severity = obs::ObsSeverity::warning;
        draft.message = "unbooked card charge report failed: " + obs::errorTypeName(failure);
        draft.context["reason"] = "unbooked_card_report_failed";
        draft.error = failure;
        core->deps.logger->reportError(std::move(draft));
    }
    // A fresh result, so the counts of the failed run are dropped, while rows it had already
    // marked stay marked and sendSources has announced them.
    co_return empty(UnbookedReportStatus::unreachable);
}

QCoro::Task<Result> reportFrozenIn(std::shared_ptr<ReporterCore> core);

QCoro::Task<Result> exclusive(std::shared_ptr<ReporterCore> core, Body body) {
    // A loop, since several callers can wait for the same run: the first to resume starts its own,
    // and the rest find current set again. The future is copied because the ending run resets
    // current.
    while (core->current) {
        QFuture<void> running = *core->current;
        co_await running;
    }
    auto done = std::make_shared<QPromise<void>>();
    done->start();
    core->current = done->future();
    const std::uint64_t mine = ++core->currentRun;
    std::exception_ptr failure;
    Result result;
    try {
        result = co_await guarded(core, std::move(body));
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared before done finishes, so that a woken caller finds no run in progress instead of
    // awaiting a finished one.
    if (core->current && core->currentRun == mine)
        core->current.reset();
    done->finish();
    // Picks up a request that came in during a parked run, or during a frozen run that failed
    // before looking at the flag again. If a waiting caller has already started, the flag stays
    // set for the end of that run.
    if (core->rerun && !core->current)
        reportFrozenIn(core);
    if (failure)
        std::rethrow_exception(failure);
    co_return result;
}

QCoro::Task<Result> frozenPasses(std::shared_ptr<ReporterCore> core) {
    int total = 0;
    Result last;
    do {
        // Reset before the rows are read: a request arriving during the read or the sending sets
        // it again and brings another pass, so its row is not missed.
        core->rerun = false;
        const std::vector<RefusedCardWrite> writes = co_await core->deps.syncBuffer->refusedCardWrites();
        std::vector<Source> sources;
        for (const auto& write : writes)
            sources.push_back(sourceOf(write));
        last = co_await sendSources(core, std::move(sources));
        total += last.sent;
    } while (core->rerun);
    // Status and the other counts are those of the last pass, while sent is the sum: passes that
    // send 3 and 1 give 4.
    last.sent = total;
    co_return last;
}

QCoro::Task<Result> parkedPass(std::shared_ptr<ReporterCore> core, std::vector<terminal::PendingSale> sales) {
    std::vector<Source> sources;
    for (const auto& sale : sales)
        sources.push_back(sourceOf(sale));
    co_return co_await sendSources(core, std::move(sources));
}

QCoro::Task<Result> reportFrozenIn(std::shared_ptr<ReporterCore> core) {
    if (core->current) {
        // Does not wait: the caller gets busy at once, and the run in progress, of either kind,
        // sees to the extra pass.
        core->rerun = true;
        co_return empty(UnbookedReportStatus::busy);
    }
    const Body body = [core] { return frozenPasses(core); };
    co_return co_await exclusive(core, body);
}

QCoro::Task<std::optional<std::string>> readStoreId(db::AppDatabase* database) {
    const std::function<std::optional<std::string>(db::AppDatabase&)> read = [](db::AppDatabase& d) {
        return network::cloudStoreId(d);
    };
    co_return co_await database->run(read);
}

} // namespace

UnbookedCardReporter::UnbookedCardReporter(UnbookedCardReporterDeps deps) : core_(std::make_shared<ReporterCore>()) {
    core_->deps = std::move(deps);
}

QCoro::Task<UnbookedReportResult> UnbookedCardReporter::reportFrozen() { return reportFrozenIn(core_); }

QCoro::Task<UnbookedReportResult> UnbookedCardReporter::sendParked(std::vector<terminal::PendingSale> sales) {
    std::shared_ptr<ReporterCore> core = core_;
    // The lambda is no coroutine itself; it hands copies of core and the sales to parkedPass, so
    // they live as long as the pass, whatever the caller does with its own.
    const Body body = [core, sales = std::move(sales)] { return parkedPass(core, sales); };
    return exclusive(core_, body);
}

bool UnbookedCardReporter::running() const { return core_->current.has_value(); }

std::shared_ptr<UnbookedCardReporter> unbookedCardReporterProvider(
    std::function<std::shared_ptr<network::ApiClient>()> apiClient, SyncBufferService& syncBuffer,
    std::shared_ptr<terminal::PendingSaleStore> pendingSales, db::AppDatabase& database,
    std::shared_ptr<obs::ObsLogger> logger, std::function<void()> onAccepted) {
    UnbookedCardReporterDeps deps;
    deps.apiClient = std::move(apiClient);
    deps.syncBuffer = &syncBuffer;
    deps.pendingSales = std::move(pendingSales);
    // Each run reads the store id through this plain pointer, so the database has to outlive the
    // last run.
    db::AppDatabase* db = &database;
    deps.storeId = [db] { return readStoreId(db); };
    deps.logger = std::move(logger);
    deps.onAccepted = std::move(onAccepted);
    return std::make_shared<UnbookedCardReporter>(std::move(deps));
}

// Starts a run without waiting for it; the result is dropped, and failures inside the run are
// reported by guarded. The catch covers getting the reporter, and a missing one is thrown so that
// it ends in the same log line.
void triggerUnbookedCardReport(const std::function<std::shared_ptr<UnbookedCardReporter>()>& reporter) {
    try {
        std::shared_ptr<UnbookedCardReporter> r = reporter ? reporter() : nullptr;
        if (!r)
            throw std::runtime_error("no unbooked card reporter");
        r->reportFrozen();
    } catch (const std::exception& e) {
        qDebug().noquote() << QString::fromStdString("[UnbookedCardReporter] trigger skipped: " +
                                                     obs::errorTypeName(e));
    }
}

} // namespace glimmerpad::sync
