/*
 * Connects the card journal and the reversal holds to query objects that screens can watch. A
 * CardJournal maker creates a query and subscribes it to the tickets domain; the setter then
 * stores its parameter, installs a fetch function bound to that value and reloads. The query of
 * all unsettled cards has no parameter, so its maker starts the first read itself.
 */
#include "features/card_transactions/presentation/card_journal_queries.h"

#include "core/models/data_domain.h"
#include "features/card_transactions/presentation/card_reversal_hold_note.h"

namespace glimmerpad::card_transactions {

namespace {

data::DataDomainSet journalDomains() { return data::DataDomainSet{models::DataDomain::tickets}; }

// Called on each fetch rather than once at construction, so a read uses whatever repository the
// getter returns at that moment. A missing getter and a null repository both throw.
std::shared_ptr<CardTransactionRepository> need(const CardJournalRepositoryGetter& repository) {
    auto repo = repository ? repository() : nullptr;
    if (!repo)
        throw std::logic_error("the card journal has no repository");
    return repo;
}

// Reads the whole list of holds and picks the ticket's own. An empty result therefore means the
// list was read and has no hold for it, while a failed read throws. The local shared_ptr keeps the
// repository alive across the await.
QCoro::Task<std::optional<CardReversalHoldDto>> holdOfTicket(CardReversalHoldsGetter holds, std::int64_t ticketId) {
    auto repository = holds ? holds() : nullptr;
    if (!repository)
        throw std::logic_error("the card reversal holds have no repository");
    const std::vector<CardReversalHoldDto> all = co_await repository->list();
    co_return cardReversalHoldForTicket(all, ticketId);
}

} // namespace

// The arguments come as from, search, to, but the key is written from, to, search. All three are
// QStrings, so a swapped call still compiles.
QString cardTxKey(const QString& fromIso, const QString& search, const QString& toIso) {
    return fromIso + u'|' + toIso + u'|' + search;
}

// The search comes last so that it may contain "|": "F|T|a|b" splits into four parts, and joining
// those from index 2 restores "a|b". The two dates must not contain one. value() gives empty text
// for a part that is missing.
CardTxKeyParts splitCardTxKey(const QString& key) {
    const QStringList parts = key.split(u'|');
    CardTxKeyParts out;
    out.from = parts.value(0);
    out.to = parts.value(1);
    if (parts.size() >= 3)
        out.search = parts.mid(2).join(u'|');
    return out;
}

OpenBatchTransactionsQuery::OpenBatchTransactionsQuery(CardJournalRepositoryGetter repository, QObject* parent)
    : QueryOf(QStringLiteral("openBatchTransactions"), parent), repository_(std::move(repository)) {}

// search_ starts without a value, so even a first empty search differs from it and triggers a
// read. Setting the same text again does nothing.
void OpenBatchTransactionsQuery::setSearch(const QString& search) {
    if (search_ == search)
        return;
    search_ = search;
    // The fetch must be replaced before reload(), or the old search would be read again. It
    // captures copies, so it does not depend on this query's members.
    setFetch([repository = repository_, search]() { return need(repository)->fetchOpenBatch(search); });
    reload();
}

CardTransactionsRangeQuery::CardTransactionsRangeQuery(CardJournalRepositoryGetter repository, QObject* parent)
    : QueryOf(QStringLiteral("cardTransactions"), parent), repository_(std::move(repository)) {}

void CardTransactionsRangeQuery::setKey(const QString& key) {
    if (key_ == key)
        return;
    key_ = key;
    const CardTxKeyParts parts = splitCardTxKey(key);
    setFetch([repository = repository_, parts]() { return need(repository)->fetch(parts.from, parts.to, parts.search); });
    reload();
}

AllUnsettledCardsQuery::AllUnsettledCardsQuery(CardJournalRepositoryGetter repository, QObject* parent)
    : QueryOf(QStringLiteral("allUnsettledCards"), parent) {
    // The getter can be moved into the fetch because no setter ever has to build another one.
    setFetch([repository = std::move(repository)]() { return need(repository)->allUnsettled(); });
}

UnsettledCardSummaryQuery::UnsettledCardSummaryQuery(CardJournalRepositoryGetter repository, QObject* parent)
    : QueryOf(QStringLiteral("unsettledCardSummary"), parent), repository_(std::move(repository)) {}

void UnsettledCardSummaryQuery::setScope(const QString& scope) {
    if (scope_ == scope)
        return;
    scope_ = scope;
    setFetch([repository = repository_, scope]() { return need(repository)->unsettledSummary(scope); });
    reload();
}

CardReversalHoldForTicketQuery::CardReversalHoldForTicketQuery(CardReversalHoldsGetter holds, QObject* parent)
    : QueryOf(QStringLiteral("cardReversalHoldForTicket"), parent), holds_(std::move(holds)) {}

void CardReversalHoldForTicketQuery::setTicket(std::int64_t ticketId) {
    if (ticketId_ == ticketId)
        return;
    ticketId_ = ticketId;
    // The lambda passes its captures by value into the coroutine, whose frame then owns them and
    // does not depend on the lambda while it is suspended.
    setFetch([holds = holds_, ticketId]() { return holdOfTicket(holds, ticketId); });
    reload();
}

// Nothing is loaded here: the query has no fetch function until setSearch installs one, so the
// caller must set a search, even an empty one.
OpenBatchTransactionsQuery* CardJournal::openBatch(QObject* parent, const ScreenServices& services) const {
    auto* q = new OpenBatchTransactionsQuery(repository, parent);
    q->watch(services, journalDomains());
    return q;
}

CardTransactionsRangeQuery* CardJournal::range(QObject* parent, const ScreenServices& services) const {
    auto* q = new CardTransactionsRangeQuery(repository, parent);
    q->watch(services, journalDomains());
    return q;
}

AllUnsettledCardsQuery* CardJournal::allUnsettled(QObject* parent, const ScreenServices& services) const {
    auto* q = new AllUnsettledCardsQuery(repository, parent);
    q->watch(services, journalDomains());
    // Must follow the constructor, which installs the fetch but does not run it; without this call
    // the first read would have to wait for another trigger.
    q->reload();
    return q;
}

UnsettledCardSummaryQuery* CardJournal::unsettledSummary(QObject* parent, const ScreenServices& services) const {
    auto* q = new UnsettledCardSummaryQuery(repository, parent);
    q->watch(services, journalDomains());
    return q;
}

// The caller still has to call setTicket, which installs the fetch and starts the first read.
CardReversalHoldForTicketQuery* CardJournal::holdForTicket(QObject* parent, const ScreenServices& services) const {
    auto* q = new CardReversalHoldForTicketQuery(holds, parent);
    q->watch(services, journalDomains());
    return q;
}

} // namespace glimmerpad::card_transactions
