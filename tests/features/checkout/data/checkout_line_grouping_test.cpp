/*
 * Checks how checkout lines are folded into display rows. Service lines merge only with a direct
 * neighbour, while package lines merge with a matching line further away too. The service cases
 * build their input with service and packaged, and shown turns each resulting group into one text
 * with its count, summed price and line keys, so that a whole result compares as a string list.
 */
#include "features/checkout/data/checkout_line_grouping.h"

#include <gtest/gtest.h>

namespace glimmerpad::test {
namespace {

using namespace checkout;

models::CheckoutServiceLine service(const char* key, const char* name, const char* staff, std::int64_t cents) {
    models::CheckoutServiceLine s;
    s.key = key;
    s.name = name;
    s.staffName = staff;
    s.staffInitials = QString(staff).left(1);
    s.price = Money::fromCents(cents);
    s.origin = "svc";
    return s;
}

// Turns a paid line into one covered by a package: the price drops to 0 and the list price goes
// into preRedeemPrice, which feeds the group's listPrice. listCents is given separately, so it may
// differ from the price the line had.
models::CheckoutServiceLine packaged(models::CheckoutServiceLine s, std::int64_t packageId, std::int64_t listCents) {
    s.customerPackageId = packageId;
    s.packageName = "Glow x5";
    s.preRedeemPrice = Money::fromCents(listCents);
    s.price = Money();
    return s;
}

// "name ×count price [keys]" per row.
QStringList shown(const std::vector<GroupedCheckoutLine>& groups) {
    QStringList out;
    // The list price is added only when the group has one, so a missing list price and one of 0
    // read differently.
    for (const auto& g : groups)
        out << g.name + " x" + QString::number(g.count) + " " + QString::number(g.price.cents()) + " [" +
                   g.lineKeys.join(",") + "]" +
                   (g.listPrice ? " list " + QString::number(g.listPrice->cents()) : QString());
    return out;
}

TEST(CheckoutLineGrouping, OnlyNeighboursAlikeInNameStaffAndCoverageMerge) {
    auto cert = service("c", "Cut", "Ann", 4000);
    cert.voucherId = 9;
    cert.voucherCode = "GC-1";
    struct Case {
        const char* name;
        std::vector<models::CheckoutServiceLine> lines;
        QStringList rows;
    };
    // Price does not keep services apart: 4000 and 4550 merge into 8550. Coverage does: a covered
    // Cut stays apart from a paid one, while two lines of package 7 merge at price 0 with list
    // prices 4000 + 4500 = 8500. The certificate line equals its neighbours in name, staff and
    // price and still splits them into three rows.
    const Case cases[] = {
        {"A, A, B of one staff: two rows, A counted and summed",
         {service("1", "Cut", "Ann", 4000), service("2", "Cut", "Ann", 4000), service("3", "Color", "Ann", 9000)},
         {"Cut x2 8000 [1,2]", "Color x1 9000 [3]"}},
        {"A, B, A: three rows", {service("1", "Cut", "Ann", 4000), service("2", "Color", "Ann", 9000), service("3", "Cut", "Ann", 4000)},
         {"Cut x1 4000 [1]", "Color x1 9000 [2]", "Cut x1 4000 [3]"}},
        {"different prices still merge and sum", {service("1", "Cut", "Ann", 4000), service("2", "Cut", "Ann", 4550)},
         {"Cut x2 8550 [1,2]"}},
        {"two staff, or staff and none: apart",
         {service("1", "Cut", "Ann", 4000), service("2", "Cut", "Bo", 4000), service("3", "Cut", "", 4000)},
         {"Cut x1 4000 [1]", "Cut x1 4000 [2]", "Cut x1 4000 [3]"}},
        {"a package line and a paid line: apart",
         {packaged(service("1", "Cut", "Ann", 4000), 7, 4000), service("2", "Cut", "Ann", 4000)},
         {"Cut x1 0 [1] list 4000", "Cut x1 4000 [2]"}},
        {"two lines of one package merge with their list prices summed",
         {packaged(service("1", "Cut", "Ann", 4000), 7, 4000), packaged(service("2", "Cut", "Ann", 4000), 7, 4500)},
         {"Cut x2 0 [1,2] list 8500"}},
        {"a certificate line is never merged", {service("1", "Cut", "Ann", 4000), cert, service("2", "Cut", "Ann", 4000)},
         {"Cut x1 4000 [1]", "Cut x1 4000 [c]", "Cut x1 4000 [2]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(groupCheckoutLines(c.lines)), c.rows);
    }
    EXPECT_FALSE(groupCheckoutLines({service("1", "Cut", "Ann", 4000), service("2", "Cut", "Ann", 4000)})[0].listPrice)
        << "a merged group no package covers has no list price";
}

TEST(CheckoutLineGrouping, PackagesGroupByNameTypePriceAndStaff) {
    const auto package = [](const char* key, const char* name, std::int64_t cents, std::optional<std::int64_t> staff,
                            const char* type = "sessions") {
        models::CheckoutPackageLine p;
        p.key = key;
        p.name = name;
        p.price = Money::fromCents(cents);
        p.staffId = staff;
        p.packageType = type;
        return p;
    };
    const auto groups = groupCheckoutPackages({package("1", "Glow", 10000, 1), package("2", "Glow", 12000, 1),
                                               package("3", "Glow", 10000, 1), package("4", "Glow", 10000, std::nullopt),
                                               package("5", "Glow", 10000, 1, "value"), package("6", "Glow", 10000, 2)});
    QStringList rows;
    for (const auto& g : groups)
        rows << g.lineKeys.join(",") + "=" + QString::number(g.total.cents());
    EXPECT_EQ(rows, (QStringList{"1,3=20000", "2=12000", "4=10000", "5=10000", "6=10000"}));
}

} // namespace
} // namespace glimmerpad::test
