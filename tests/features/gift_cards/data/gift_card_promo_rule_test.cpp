/*
 * Checks promo rules from three sides: the status computed from the flag and dates, the reading of
 * a reply, and the body a form sends. Times need care because a reply carries UTC, the read value
 * is local, and the form gives plain dates that become the bounds of local days. The repository
 * test then runs list, create and update over a transport that records requests, changing the
 * reply body between calls.
 */
#include "core/network/client/api_client.h"
#include "features/gift_cards/data/gift_card_promo_rule_repository.h"
#include "scoped_time_zone.h"
#include "wait.h"
#include "json_view_of.h"

#include <gtest/gtest.h>

namespace glimmerpad::gift_cards {
namespace {

using models::Json;

// Sets the three fields the status cases vary and leaves the others at their defaults.
GiftCardPromoRuleDto promoRule(bool enabled, std::optional<QDateTime> starts, std::optional<QDateTime> ends) {
    GiftCardPromoRuleDto r;
    r.enabled = enabled;
    r.startsAt = starts;
    r.endsAt = ends;
    return r;
}

TEST(GiftCardPromoRule, StatusReadingAndTheFormsBody) {
    // A fixed moment is passed in as now, so the results do not depend on the clock of the
    // machine.
    const QDateTime now(QDate(2026, 3, 5), QTime(12, 0));
    const QDateTime before = now.addSecs(-60);
    const QDateTime after = now.addSecs(60);
    struct Case {
        const char* name;
        GiftCardPromoRuleDto rule;
        PromoStatus status;
    };
    // The first rule starts after now and ended before it, yet reads as disabled because the flag
    // is checked ahead of the dates. An end equal to now still counts as live, so the end is
    // inclusive.
    const Case cases[] = {
        {"off wins over everything", promoRule(false, after, before), PromoStatus::disabled},
        {"ended before now", promoRule(true, before, before), PromoStatus::ended},
        {"starts after now", promoRule(true, after, std::nullopt), PromoStatus::scheduled},
        {"ends exactly now", promoRule(true, std::nullopt, now), PromoStatus::live},
        {"no dates", promoRule(true, std::nullopt, std::nullopt), PromoStatus::live},
    };
    for (const Case& c : cases)
        EXPECT_EQ(models::promoStatusOf(c.rule, now), c.status) << c.name;

    const GiftCardPromoRuleDto read = GiftCardPromoRuleDto::fromJson(glimmerpad::test::jsonView(Json::parse(
        R"({"id":3,"name":"Spring","threshold":100,"bonus":15.5,"enabled":true,"startsAt":"2026-03-01T08:00:00.000Z",
            "endsAt":"someday","createdAt":"2026-01-01T00:00:00"})")));
    EXPECT_EQ(read.bonus, Money::fromCents(1550));
    ASSERT_TRUE(read.startsAt);
    EXPECT_EQ(read.startsAt->timeSpec(), Qt::LocalTime);
    // Compared in UTC, so the check holds in whichever zone the test runs.
    EXPECT_EQ(read.startsAt->toUTC(), QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC));
    EXPECT_FALSE(read.endsAt) << "an unreadable end is none";
    EXPECT_THROW(GiftCardPromoRuleDto::fromJson(glimmerpad::test::jsonView(Json::parse(R"({"id":3,"name":"S","threshold":1,"bonus":1})"))),
                 models::JsonDecodeError)
        << "enabled is required";
    // Enabled is present this time, so the threshold given as a string is what makes the read
    // throw.
    EXPECT_THROW(GiftCardPromoRuleDto::fromJson(glimmerpad::test::jsonView(Json::parse(R"({"id":3,"name":"S","threshold":"1","bonus":1,"enabled":true})"))),
                 models::JsonDecodeError);

    // The sign in Etc zone names is inverted, so GMT+8 is UTC-8. The zone is fixed because the
    // expected times below depend on it.
    test::ScopedTimeZone behind("Etc/GMT+8"); // eight hours behind UTC
    // Midnight on 1 March is 08:00 UTC, and the last second of 31 March, 23:59:59, is 07:59:59 UTC
    // on 1 April. The name is also trimmed.
    EXPECT_EQ(models::promoRuleBody(QStringLiteral("  Spring  "), Money::fromCents(10000), Money::fromCents(1500), true,
                                    QDate(2026, 3, 1), QDate(2026, 3, 31))
                  .dump(),
              R"({"name":"Spring","threshold":100.0,"bonus":15.0,"enabled":true,"startsAt":"2026-03-01T08:00:00.000Z","endsAt":"2026-04-01T07:59:59.000Z"})");
    // Absent dates are written as null, not left out of the body, and one cent becomes 0.01.
    EXPECT_EQ(models::promoRuleBody(QStringLiteral("Spring"), Money::fromCents(100), Money::fromCents(1), false, std::nullopt,
                                    std::nullopt)
                  .dump(),
              R"({"name":"Spring","threshold":1.0,"bonus":0.01,"enabled":false,"startsAt":null,"endsAt":null})");
}

class PromoTransport : public network::HttpTransport {
public:
    QCoro::Task<network::ApiReply> send(const network::ApiRequest& request) override {
        sent.push_back(request);
        co_return reply;
    }
    network::ApiReply reply{200, {}, "null", {}};
    std::vector<network::ApiRequest> sent;
};

TEST(GiftCardPromoRuleRepository, ListsCreatesAndChanges) {
    auto transport = std::make_shared<PromoTransport>();
    auto client = std::make_shared<network::ApiClient>(transport);
    GiftCardPromoRuleRepository repo([client] { return client; });
    EXPECT_TRUE(test::waitFor(repo.listActive()).empty()) << "a null reply is no rules";
    EXPECT_EQ(transport->sent.back().queryParameters.dump(), R"({"activeOnly":"true"})");
    transport->reply.body = R"([{"id":1,"name":"A","threshold":50,"bonus":5,"enabled":false}])";
    const PromoRuleList all = test::waitFor(repo.listAll());
    // Without the activeOnly filter the query is empty, and the disabled rule in the reply is
    // kept.
    EXPECT_EQ(transport->sent.back().queryParameters.dump(), "{}");
    ASSERT_EQ(all.size(), 1u);
    EXPECT_FALSE(all[0].enabled);
    transport->reply.body = R"({"id":12})";
    EXPECT_EQ(test::waitFor(repo.create(Json{{"name", "B"}})), 12);
    EXPECT_EQ(transport->sent.back().method, "POST");
    // A null reply is an empty list above, but create has no id to return and throws. The update
    // that follows gets the same null body and accepts it.
    transport->reply.body = "null";
    EXPECT_THROW(test::waitFor(repo.create(Json{{"name", "B"}})), models::JsonDecodeError);
    test::waitFor(repo.update(12, Json{{"enabled", false}}));
    EXPECT_EQ(transport->sent.back().method, "PATCH");
    EXPECT_EQ(transport->sent.back().path, "/api/gift-card-promo-rules/12");
    EXPECT_EQ(transport->sent.back().body->dump(), R"({"enabled":false})");
}

} // namespace
} // namespace glimmerpad::gift_cards
