// The display rules of the staff, operations and customer sections: their orders, the worked-hours
// text, the share suffix of a detail line, initials and the sales row markers.

#include "features/reporting/presentation/report_section_rules.h"

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::reporting;

namespace {

// The result of fromDollars is dereferenced without a check, so the amounts passed in must be ones
// it can represent.
Money rulesUsd(double dollars) { return *Money::fromDollars(dollars); }

// The measures default to zero, so a case spells out just the amounts its order depends on. Fields
// not set here keep the row's own defaults.
reports::StaffEarningsRow staff(std::int64_t id, const char* name, double total, double revenue = 0,
                                double products = 0, double commission = 0) {
    reports::StaffEarningsRow r;
    r.staffId = id;
    r.staffName = name;
    r.total = rulesUsd(total);
    r.revenue = rulesUsd(revenue);
    r.productRevenue = rulesUsd(products);
    r.commission = rulesUsd(commission);
    return r;
}

// Reduces rows to their ids in the order given, so a failed comparison prints the order itself.
std::vector<std::int64_t> ids(const std::vector<reports::StaffEarningsRow>& rows) {
    std::vector<std::int64_t> out;
    for (const auto& r : rows)
        out.push_back(r.staffId);
    return out;
}

// The totals tie three times at 100. "Z" has a lower code unit than "a", which puts both Zeds
// before amy, and the ids 2 and 3 then settle the Zeds. Measures run from high to low.
TEST(ReportSectionRules, StaffEarningsSortByTheirMeasureThenByCodeUnitsThenById) {
    const std::vector<reports::StaffEarningsRow> rows{
        staff(1, "amy", 100, 90, 0, 30), staff(2, "Zed", 100, 10, 200, 5), staff(3, "Zed", 100, 20, 0, 50),
        staff(4, "Bo", 250, 5, 0, 1)};
    EXPECT_EQ(ids(sortStaffEarningsRows(rows, QStringLiteral("total"))), (std::vector<std::int64_t>{4, 2, 3, 1}))
        << "Zed before amy (upper case first), the lower id first among equal names";
    // Revenue and products together make 210, 90, 20 and 5. By revenue alone amy would lead.
    EXPECT_EQ(ids(sortStaffEarningsRows(rows, QStringLiteral("sales"))), (std::vector<std::int64_t>{2, 1, 3, 4}))
        << "sales take in product revenue";
    EXPECT_EQ(ids(sortStaffEarningsRows(rows, QStringLiteral("commission"))), (std::vector<std::int64_t>{3, 1, 2, 4}));

    std::vector<reports::AttendanceRow> hours{{1, "amy", 60, 1}, {2, "Zed", 425, 2}, {3, "Bo", 30, 1}};
    // Names run upward by code units, so capitals come first here as well, while hours put the 425
    // minutes first.
    const auto byName = sortAttendanceRows(hours, QStringLiteral("name"));
    EXPECT_EQ(byName[0].staffName, "Bo");
    EXPECT_EQ(byName[1].staffName, "Zed");
    EXPECT_EQ(byName[2].staffName, "amy");
    EXPECT_EQ(sortAttendanceRows(hours, QStringLiteral("hours"))[0].staffName, "Zed");
}

TEST(ReportSectionRules, WorkedHoursReadAsHoursAndMinutesInEachLanguage) {
    struct Case {
        std::int64_t minutes;
        AppLanguage language;
        QString text;
    };
    // 425 minutes are 7 × 60 + 5. Both parts are written even when they are zero, and 59 and 60
    // stand on either side of a full hour.
    const Case cases[] = {
        {425, AppLanguage::English, QStringLiteral("7h 5m")},
        {425, AppLanguage::TraditionalChinese, QStringLiteral("7 時 5 分")},
        {425, AppLanguage::SimplifiedChinese, QStringLiteral("7 时 5 分")},
        {0, AppLanguage::English, QStringLiteral("0h 0m")},
        {59, AppLanguage::English, QStringLiteral("0h 59m")},
        {60, AppLanguage::English, QStringLiteral("1h 0m")},
        {75, AppLanguage::English, QStringLiteral("1h 15m")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatWorkedHours(c.language, c.minutes), c.text) << c.minutes;
}

TEST(ReportSectionRules, ShareSuffixesInitialsAndMarkers) {
    EXPECT_EQ(staffShareSuffix(1.0), QString());
    // A share that would round to 100% counts as a full share and gets no suffix, like 1.0 itself.
    // The two leading spaces in the suffixes below set them off from the text they follow.
    EXPECT_EQ(staffShareSuffix(0.9995), QString());
    EXPECT_EQ(staffShareSuffix(0.5), QStringLiteral("  ×50%"));
    EXPECT_EQ(staffShareSuffix(0.333), QStringLiteral("  ×33%"));

    // Surrounding spaces are dropped before the first letter is taken and raised to upper case. A
    // name with nothing left gets the question mark.
    EXPECT_EQ(reportInitial(QStringLiteral("  leo ")), QStringLiteral("L"));
    EXPECT_EQ(reportInitial(QStringLiteral("   ")), QStringLiteral("?"));
    EXPECT_EQ(reportInitial(QString()), QStringLiteral("?"));
    EXPECT_EQ(reportInitial(QStringLiteral("美髮")), QStringLiteral("美"));

    // The flag must be set for a marker to appear; the number then chooses which. Zero gives
    // "orphan", three gives "adjusted", and a negative number gives none.
    EXPECT_EQ(salesRowMarker(true, 0), QStringLiteral("orphan"));
    EXPECT_EQ(salesRowMarker(true, 3), QStringLiteral("adjusted"));
    EXPECT_EQ(salesRowMarker(false, 0), QString());
    EXPECT_EQ(salesRowMarker(true, -1), QString());
}

// Customers 1 and 4 have no visit. Turning the direction swaps 2 and 3 but leaves these two behind
// them in the same order, so a missing date is not treated as a very old or very new one.
TEST(ReportSectionRules, CustomersWithoutAVisitStayLastInBothDirections) {
    const std::vector<reports::CustomerTopRow> rows{
        {1, "a", 1, rulesUsd(50), {}}, {2, "b", 1, rulesUsd(80), 2000}, {3, "c", 1, rulesUsd(20), 3000}, {4, "d", 1, rulesUsd(90), {}}};
    const auto order = [](const std::vector<reports::CustomerTopRow>& r) {
        std::vector<std::int64_t> out;
        for (const auto& x : r)
            out.push_back(x.id);
        return out;
    };
    EXPECT_EQ(order(sortCustomerRows(rows, QStringLiteral("lastVisit"), false)), (std::vector<std::int64_t>{3, 2, 1, 4}));
    EXPECT_EQ(order(sortCustomerRows(rows, QStringLiteral("lastVisit"), true)), (std::vector<std::int64_t>{2, 3, 1, 4}));
    EXPECT_EQ(order(sortCustomerRows(rows, QStringLiteral("spend"), false)), (std::vector<std::int64_t>{4, 2, 1, 3}));
    // A column the sort does not know leaves the rows as they came.
    EXPECT_EQ(order(sortCustomerRows(rows, QStringLiteral("other"), false)), (std::vector<std::int64_t>{1, 2, 3, 4}));
}

} // namespace
