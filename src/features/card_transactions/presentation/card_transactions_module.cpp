/*
 * Makes the shared objects of the card journal and hands them to other features through the
 * context. build creates them and publish puts them under their provider keys, so build has to run
 * first, or the keys would be given null pointers.
 */
#include "features/card_transactions/presentation/card_transactions_module.h"

#include "core/network/providers/api_client_provider.h"
#include "core/device/device_preferences.h"
#include "core/observability/obs_logger.h"
#include "features/card_transactions/data/card_transaction_repository.h"
#include "features/card_transactions/data/pending_card_reversal_store.h"
#include "features/card_transactions/presentation/card_journal_queries.h"
#include "shared/boot/root_objects.h"

namespace glimmerpad::card_transactions {

void CardTransactionsModule::build(const boot::AppContext& c) {
    network::ApiClientProvider* api = &c.read(boot::providers::networkProviders)->apiClientProvider();
    // The repository gets a way to ask for the client and not a client, so it is not tied to the
    // one in place when the module is built.
    repository_ = objects_.keep(std::make_shared<CardTransactionRepository>([api] { return api->client(); }));
    auto journal = std::make_shared<CardJournal>();
    journal->repository = [repo = repository_] { return repo; };
    journal_ = objects_.keep(journal);
    auto stores = std::make_shared<PendingCardReversalStores>(
        PendingCardReversalStores::over(*c.read(boot::providers::sharedPreferences), c.read(boot::providers::obsLogger)));
    pending_ = objects_.keep(stores);
}

void CardTransactionsModule::publish(boot::AppContext& context) {
    context.override(boot::providers::cardTransactionRepository, repository_);
    context.override(boot::providers::cardJournal, journal_);
    context.override(boot::providers::pendingCardReversalStores, pending_);
}

} // namespace glimmerpad::card_transactions
