#include "features/card_transactions/presentation/card_transactions_module.h"

#include "core/network/providers/api_client_provider.h"
#include "features/card_transactions/data/card_transaction_repository.h"
#include "features/card_transactions/presentation/card_journal_queries.h"
#include "shared/boot/root_objects.h"

namespace glimmerpad::card_transactions {

void CardTransactionsModule::build(const boot::AppContext& c) {
    network::ApiClientProvider* api = &c.read(boot::providers::networkProviders)->apiClientProvider();
    repository_ = objects_.keep(std::make_shared<CardTransactionRepository>([api] { return api->client(); }));
    auto journal = std::make_shared<CardJournal>();
    journal->repository = [repo = repository_] { return repo; };
    journal_ = objects_.keep(journal);
}

void CardTransactionsModule::publish(boot::AppContext& context) {
    context.override(boot::providers::cardTransactionRepository, repository_);
    context.override(boot::providers::cardJournal, journal_);
}

} // namespace glimmerpad::card_transactions
