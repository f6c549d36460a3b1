#pragma once

// The four reads of the card journal that the card screens and the close-out show: the open batch
// by search text, a date range by its key, every open row with its totals per terminal, and the open
// batch of this device's terminal scope. Each watches the tickets domain, which every write of the
// card journal announces (a batch close, a tip, a card void or refund), so one such write makes all
// four read again; none polls.

#include "features/card_transactions/data/card_reversal_hold_repository.h"
#include "features/card_transactions/data/card_transaction_repository.h"
#include "shared/ui/query.h"

#include <QString>

#include <memory>
#include <optional>

namespace glimmerpad::card_transactions {

// The key of a range read: from, "|", to, "|", the search ("yyyy-MM-dd" dates).
QString cardTxKey(const QString& fromIso, const QString& search, const QString& toIso);
struct CardTxKeyParts {
    QString from;
    QString to;
    QString search; // whole, "|" and all
};
// Splits at every "|": from and to are the first two parts, the search the rest joined again
// (empty with fewer than three parts).
CardTxKeyParts splitCardTxKey(const QString& key);

using CardJournalRepositoryGetter = std::function<std::shared_ptr<CardTransactionRepository>()>;

// The unsettled rows matching a search text; reads when the search changes.
class OpenBatchTransactionsQuery final : public QueryOf<CardTransactionsResult> {
public:
    OpenBatchTransactionsQuery(CardJournalRepositoryGetter repository, QObject* parent);
    void setSearch(const QString& search);
    const std::optional<QString>& search() const { return search_; }

private:
    CardJournalRepositoryGetter repository_;
    std::optional<QString> search_;
};

// The journal of a range by its key (cardTxKey); reads when the key changes.
class CardTransactionsRangeQuery final : public QueryOf<CardTransactionsResult> {
public:
    CardTransactionsRangeQuery(CardJournalRepositoryGetter repository, QObject* parent);
    void setKey(const QString& key);
    const std::optional<QString>& key() const { return key_; }

private:
    CardJournalRepositoryGetter repository_;
    std::optional<QString> key_;
};

// Every open row of the store, per terminal address; reads at once.
class AllUnsettledCardsQuery final : public QueryOf<AllUnsettledCards> {
public:
    AllUnsettledCardsQuery(CardJournalRepositoryGetter repository, QObject* parent);
};

// The open batch of a terminal scope (the terminal's address, or empty text for a device without
// one); reads when the scope changes.
class UnsettledCardSummaryQuery final : public QueryOf<UnsettledCardSummary> {
public:
    UnsettledCardSummaryQuery(CardJournalRepositoryGetter repository, QObject* parent);
    void setScope(const QString& scope);

private:
    CardJournalRepositoryGetter repository_;
    std::optional<QString> scope_;
};

using CardReversalHoldsGetter = std::function<std::shared_ptr<CardReversalHoldRepository>()>;

// The primary's card reversal hold on one ticket, or none; reads when the ticket changes and fails
// when the holds cannot be read (whoever shows it then keeps the sale's Refund and Void hidden). It
// watches the tickets domain: a card void or refund, whose record gives the hold up, announces it.
class CardReversalHoldForTicketQuery final : public QueryOf<std::optional<CardReversalHoldDto>> {
public:
    CardReversalHoldForTicketQuery(CardReversalHoldsGetter holds, QObject* parent);
    void setTicket(std::int64_t ticketId);
    const std::optional<std::int64_t>& ticket() const { return ticketId_; }

private:
    CardReversalHoldsGetter holds_;
    std::optional<std::int64_t> ticketId_;
};

// What the card transactions feature publishes of its journal: the repositories of the current
// primary and the makers of the four reads and of the hold read, each owned by the given parent and watching the
// services' bus.
struct CardJournal {
    CardJournalRepositoryGetter repository;
    CardReversalHoldsGetter holds = {};

    OpenBatchTransactionsQuery* openBatch(QObject* parent, const ScreenServices& services) const;
    CardTransactionsRangeQuery* range(QObject* parent, const ScreenServices& services) const;
    AllUnsettledCardsQuery* allUnsettled(QObject* parent, const ScreenServices& services) const;
    UnsettledCardSummaryQuery* unsettledSummary(QObject* parent, const ScreenServices& services) const;
    CardReversalHoldForTicketQuery* holdForTicket(QObject* parent, const ScreenServices& services) const;
};

} // namespace glimmerpad::card_transactions
