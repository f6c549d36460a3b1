/*
 * Wires the gift card reads into keyed caches that all listen for the gift cards domain. A cache
 * hands its text key to a reader, which turns it back into an id where one card is meant and then
 * asks the repository.
 */
#include "features/gift_cards/data/gift_card_admin_queries.h"

#include "core/data/domain_bus.h"

#include <stdexcept>

namespace glimmerpad::gift_cards {

namespace {

// Accepts only a whole decimal number: "42" gives 42, while "" and "42a" throw before any request
// is sent.
std::int64_t giftCardIdOf(const QString& key) {
    bool ok = false;
    const std::int64_t id = key.toLongLong(&ok);
    if (!ok)
        throw std::invalid_argument("not a gift card id: " + key.toStdString());
    return id;
}

// The repository and key are taken by value, so the coroutine holds its own copies while it waits
// for the reply.
QCoro::Task<GiftCardLedger> readGiftCardLedger(std::shared_ptr<GiftCardAdminRepository> repository, QString key) {
    const std::int64_t id = giftCardIdOf(key);
    co_return co_await repository->fetchTransactions(id);
}

QCoro::Task<GiftCardAdminDto> readGiftCard(std::shared_ptr<GiftCardAdminRepository> repository, QString key) {
    const std::int64_t id = giftCardIdOf(key);
    co_return co_await repository->getById(id);
}

} // namespace

QString giftCardKey(std::int64_t id) { return QString::number(id); }

// The lambdas capture the shared pointers themselves rather than this, so a read does not depend
// on the queries object. The search cache passes its key on as the search text, while the two
// promotion rule caches ignore theirs, which is why one fixed key serves them.
GiftCardAdminQueries::GiftCardAdminQueries(std::shared_ptr<GiftCardAdminRepository> repository,
                                           std::shared_ptr<GiftCardPromoRuleRepository> promoRules, data::DomainBus* bus)
    : repository_(repository),
      cards_(QStringLiteral("giftCards"), [repository](QString search) { return repository->listAll(std::move(search)); },
             bus, {models::DataDomain::giftCards}),
      transactions_(QStringLiteral("giftCardTransactions"),
                    [repository](QString key) { return readGiftCardLedger(repository, std::move(key)); }, bus,
                    {models::DataDomain::giftCards}),
      byId_(QStringLiteral("giftCardById"), [repository](QString key) { return readGiftCard(repository, std::move(key)); },
            bus, {models::DataDomain::giftCards}),
      allPromoRules_(QStringLiteral("allPromoRules"), [promoRules](QString) { return promoRules->listAll(); }, bus,
                     {models::DataDomain::giftCards}),
      activePromoRules_(QStringLiteral("activePromoRules"), [promoRules](QString) { return promoRules->listActive(); }, bus,
                        {models::DataDomain::giftCards}) {}

} // namespace glimmerpad::gift_cards
