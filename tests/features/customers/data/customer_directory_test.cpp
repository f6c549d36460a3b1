// The customer directory's data layer: reading the directory, its list rules, the visits key and
// the export files, and the repositories against a primary with the demonstration store.

#include "core/admin/demo_sales.h"
#include "json_view_of.h"
#include "core/database/demo/demo_data.h"
#include "core/database/demo/demo_random.h"
#include "core/network/client/api_client.h"
#include "core/network/store_fixture.h"
#include "features/customers/data/customer_export.h"
#include "features/customers/data/customer_list_logic.h"
#include "features/customers/data/customer_membership_repository.h"
#include "features/customers/data/customer_notes_repository.h"
#include "features/customers/data/tier_ladder.h"
#include "support/temp_dir.h"
#include "wait.h"

#include <QRegularExpression>

#include <zlib.h>

#include <QFile>

#include <gtest/gtest.h>

using namespace glimmerpad;
using namespace glimmerpad::customers;

namespace {

// A fixed local time handed to the rules as their "now", so that the boundary checks give the same
// result on whatever day the tests run.
const QDateTime kNow(QDate(2025, 3, 12), QTime(14, 20), Qt::LocalTime);

// Sets the id and the name and leaves the rest at its defaults: no dates, tier, phone or email.
// The tests rely on these gaps, for instance for a customer who has never visited.
CustomerMembershipDto customer(qint64 id, const char* name) {
    CustomerMembershipDto c;
    c.customerId = id;
    c.customerName = QString::fromUtf8(name);
    return c;
}

// The tests tell tiers apart by name; the colour and the icon are filler.
models::MembershipTierDto tier(const char* name) {
    models::MembershipTierDto t;
    t.name = QString::fromUtf8(name);
    t.colorHex = QStringLiteral("#7C5CFF");
    t.iconName = QStringLiteral("star");
    return t;
}

// The extra text is spliced in just before the closing brace, so it must be empty or begin with a
// comma. Without the comma the JSON itself would be malformed, and a test expecting a decode error
// would pass for the wrong reason.
std::string row(const std::string& extra) {
    return R"({"customerId": 1, "customerName": "Ann", "totalSpend": 12.5, "visitCount": 3, "storeCredit": 0,
               "pointsBalance": 10)" + extra + "}";
}

// Copies the names out of the rows. The pointers refer to the caller's vector, which must still be
// alive and unmoved here; the returned list no longer depends on it.
QStringList names(const std::vector<const CustomerMembershipDto*>& rows) {
    QStringList out;
    for (const auto* c : rows)
        out << c->customerName;
    return out;
}

// The files of an XLSX archive by name, read from its central directory (stored or deflated entries).
std::map<QString, QString> unzip(const QByteArray& bytes) {
    // Reads two bytes, low byte first: 0x34 0x12 gives 0x1234. The cast to unsigned char comes
    // first because a byte from 0x80 up could otherwise be sign-extended and fill the upper bits.
    const auto u16 = [&bytes](qsizetype at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    };
    // Two 16-bit halves, the low half first; the shift binds tighter than the bitwise or.
    const auto u32 = [&](qsizetype at) { return u16(at) | u16(at + 2) << 16; };
    std::map<QString, QString> files;
    // The end record stands last in a ZIP archive, so the search runs backwards. A forward search
    // could stop at the same four bytes inside packed data.
    const qsizetype end = bytes.lastIndexOf(QByteArray("PK\x05\x06"));
    EXPECT_GE(end, 0) << "no end of the central directory";
    if (end < 0)
        return files;
    // In the end record, the number of entries lies at offset 10 and the start of the central
    // directory at offset 16.
    const std::uint32_t entries = u16(end + 10);
    qsizetype at = u32(end + 16);
    for (std::uint32_t i = 0; i < entries; ++i) {
        // The signature "PK\x01\x02" read as a little-endian number. A mismatch means that the
        // step from the entry before went wrong.
        EXPECT_EQ(u32(at), 0x02014b50u);
        const std::uint32_t method = u16(at + 10);
        // The sizes come from the central directory, since a writer that streams its output may
        // leave them zero in the local header and put them after the data.
        const std::uint32_t packed = u32(at + 20);
        const std::uint32_t size = u32(at + 24);
        const std::uint32_t nameLength = u16(at + 28);
        const qsizetype local = u32(at + 42);
        const QString name = QString::fromUtf8(bytes.mid(at + 46, nameLength));
        // Steps to the next entry: 46 fixed bytes, then the name, the extra field and the comment,
        // whose lengths are at 28, 30 and 32. The name has to be read before this, as it is found
        // from the old position.
        at += 46 + nameLength + u16(at + 30) + u16(at + 32);
        // The data follows the local header: 30 fixed bytes plus that header's own name and extra
        // lengths. These are read again here because the local extra field may differ in length
        // from the central one.
        const QByteArray data = bytes.mid(local + 30 + u16(local + 26) + u16(local + 28), packed);
        // Method 0 is stored data, taken as it is. Anything else is expected to be method 8,
        // deflate.
        if (method == 0) {
            files[name] = QString::fromUtf8(data);
            continue;
        }
        EXPECT_EQ(method, 8u) << name.toStdString();
        // The buffer has exactly the unpacked size, so a single inflate call can finish the whole
        // entry.
        QByteArray out(static_cast<qsizetype>(size), '\0');
        z_stream zs{};
        // Negative window bits select raw deflate. ZIP entries carry no zlib header, and with a
        // positive value inflate would reject the first bytes.
        EXPECT_EQ(inflateInit2(&zs, -15), Z_OK);
        // zlib declares its input pointer without const by default, though inflate doesn't write
        // through it.
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        zs.avail_in = static_cast<uInt>(data.size());
        zs.next_out = reinterpret_cast<Bytef*>(out.data());
        zs.avail_out = static_cast<uInt>(out.size());
        // Z_STREAM_END shows that the stream was complete and fitted the size in the directory; a
        // cut-off entry gives another code.
        EXPECT_EQ(inflate(&zs, Z_FINISH), Z_STREAM_END) << name.toStdString();
        inflateEnd(&zs);
        files[name] = QString::fromUtf8(out);
    }
    return files;
}

} // namespace

TEST(CustomerDirectoryRead, AListFailsWholeOnOneBadRowAndOptionalsTakeTheirDefaults) {
    // The first row leaves the optional keys out and the second sends them as null; both forms
    // must be accepted.
    const auto ok = readCustomerDirectory("[" + row("") + "," + row(R"(, "tier": null, "tags": null)") + "]");
    ASSERT_EQ(ok.size(), 2u);
    EXPECT_EQ(ok[0].alertCount, 0);
    EXPECT_FALSE(ok[0].tags.has_value()) << "absent tags stay absent, not empty";
    EXPECT_FALSE(ok[1].tier.has_value());
    // The JSON amount 12.5 is in currency units and becomes 1250 cents.
    EXPECT_EQ(ok[0].totalSpend, Money::fromCents(1250));

    // In order: a fractional visit count in the second row, a fractional alert count, a date that
    // can't be parsed, and a row without its required fields. The first body begins with a good
    // row, so a reader that merely skipped bad rows would be caught.
    const std::string bad[] = {
        "[" + row("") + "," + R"({"customerId": 2, "customerName": "Bo", "totalSpend": 1, "visitCount": 2.5,
                                   "storeCredit": 0, "pointsBalance": 0})" + "]",
        "[" + row(R"(, "alertCount": 1.5)") + "]",
        "[" + row(R"(, "lastVisitAt": "yesterday")") + "]",
        R"([{"customerId": 1}])",
    };
    for (const auto& body : bad) {
        SCOPED_TRACE(body);
        EXPECT_THROW(readCustomerDirectory(body), models::JsonDecodeError);
    }
    // A null or empty body is an empty directory, whereas the visits page further down throws on
    // null.
    EXPECT_TRUE(readCustomerDirectory("null").empty());
    EXPECT_TRUE(readCustomerDirectory("").empty());
}

TEST(CustomerDirectoryRead, PackageCountsTakeDecimalIdsOnly) {
    // JSON object keys are strings, so the ids are parsed from text. The value 1.0 is accepted
    // because it is a whole number.
    const auto counts = readActivePackageCounts(R"({"12": 3, "40": 1.0})");
    EXPECT_EQ(counts, (std::map<std::int64_t, std::int64_t>{{12, 3}, {40, 1}}));
    // One key that isn't a number fails the whole map; the good entry for 12 is not returned on
    // its own.
    EXPECT_THROW(readActivePackageCounts(R"({"12": 3, "x1": 1})"), models::JsonDecodeError);
}

TEST(CustomerVisitsKey, AQueryHoldingBarsRoundTrips) {
    CustomerVisitsKey key{7, std::nullopt, std::nullopt, QStringLiteral("a|b"), 3};
    // The fields are id, from, to, query and page, with absent dates left empty. As the query may
    // hold bars itself, decoding must take three fields from the front and the page after the last
    // bar; what remains between, "a|b", is the query.
    EXPECT_EQ(key.encode(), QStringLiteral("7|||a|b|3"));
    EXPECT_EQ(CustomerVisitsKey::decode(QStringLiteral("7|||a|b|3")), key);
    // Pages count from 1 and hold 20 visits, so page 3 starts at (3 - 1) * 20 = 40.
    EXPECT_EQ(key.offset(), 40);

    const CustomerVisitsKey dated{42, QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::LocalTime), std::nullopt,
                                  QStringLiteral("facial"), 2};
    // The date is written to the millisecond without a zone, and decoding has to give back the
    // same local time for the keys to compare equal.
    EXPECT_EQ(dated.encode(), QStringLiteral("42|2025-01-01T00:00:00.000||facial|2"));
    EXPECT_EQ(CustomerVisitsKey::decode(dated.encode()), dated);
    // An id that isn't a number, a page that isn't a number, an unreadable date, and too few
    // fields. None may fall back to a default.
    for (const char* bad : {"x|||q|1", "7|||q|page", "7|not a date||q|1", "7|1"})
        EXPECT_THROW(CustomerVisitsKey::decode(QString::fromLatin1(bad)), std::invalid_argument) << bad;
}

TEST(CustomerListRules, NewAndInactiveBoundaries) {
    // Days of 24 hours, not calendar days: a calendar month back from kNow crosses the start of
    // daylight saving in the store's zone.
    constexpr qint64 kDaySecs = 24 * 3600;
    auto c = customer(1, "Ann");
    c.createdAt = kNow.addSecs(-30 * kDaySecs);
    EXPECT_FALSE(isNewCustomer(c, kNow)) << "exactly 30 days is no longer new";
    // One millisecond inside the limit: the age must be strictly less than 30 days.
    c.createdAt = kNow.addSecs(-30 * kDaySecs).addMSecs(1);
    EXPECT_TRUE(isNewCustomer(c, kNow));
    c.createdAt = kNow.addDays(1);
    EXPECT_TRUE(isNewCustomer(c, kNow)) << "a creation after now counts as new";

    auto v = customer(2, "Bo");
    v.lastVisitAt = kNow.addSecs(-90 * kDaySecs);
    EXPECT_FALSE(isInactiveCustomer(v, kNow)) << "exactly 90 days is still active";
    // The mirror case: inactive needs strictly more than 90 days, so one millisecond past the
    // limit tips it.
    v.lastVisitAt = kNow.addSecs(-90 * kDaySecs).addMSecs(-1);
    EXPECT_TRUE(isInactiveCustomer(v, kNow));
    auto never = customer(3, "Cy");
    never.createdAt = kNow.addDays(-100);
    EXPECT_TRUE(isInactiveCustomer(never, kNow)) << "without visits the creation decides";
    // With neither a visit nor a creation date there is nothing to measure, so the customer is
    // neither inactive nor new.
    EXPECT_FALSE(isInactiveCustomer(customer(4, "Di"), kNow));
    EXPECT_FALSE(isNewCustomer(customer(4, "Di"), kNow));
    // A date after now gives 0 days, not -3.
    EXPECT_EQ(daysSince(kNow, kNow.addDays(-3)), 0);
    EXPECT_EQ(daysSince(kNow.addDays(-3), kNow), 3);
}

TEST(CustomerListRules, TabsFiltersAndSearchKeepTheRightCustomers) {
    std::vector<CustomerMembershipDto> all;
    // Ann is new and a member. She has no visit, but her creation five days ago keeps her from
    // being inactive.
    auto ann = customer(1, "Ann Lee");
    ann.createdAt = kNow.addDays(-5);
    ann.phone = QStringLiteral("(555) 123-4567");
    ann.tier = tier("Gold");
    // Bo is inactive by his last visit; the lower-case name and upper-case email exercise the
    // comparisons that ignore case.
    auto bo = customer(2, "bo chen");
    bo.lastVisitAt = kNow.addDays(-200);
    bo.createdAt = kNow.addDays(-400);
    bo.email = QStringLiteral("BO@example.com");
    // Cy has a tier and a visit exactly 30 days ago but no creation date, so he is neither new nor
    // inactive.
    auto cy = customer(3, "Cy");
    cy.lastVisitAt = kNow.addDays(-30);
    cy.tier = tier("Silver");
    // Dee is new by creation and inactive by last visit at once, which lets the cases below tell a
    // union of the rules from an intersection.
    auto both = customer(4, "Dee");
    both.createdAt = kNow.addDays(-2);
    both.lastVisitAt = kNow.addDays(-120);
    all = {ann, bo, cy, both};

    // The screen's way (sorted once, then kept in order) gives the same list as the rule itself.
    const auto apply = [&](CustomerListFilters f, QString q, CustomerListTab tab) {
        // Runs the filter, search, sort and tab in one call. The fixed name order makes the joined
        // result comparable as one string.
        QStringList out = names(applyCustomerList(all, f, kNow, q, CustomerSort::nameAz, tab));
        // Filtering the already sorted pointers must keep their order; each call of this helper
        // checks that both paths agree.
        EXPECT_EQ(names(filterCustomerList(sortedCustomers(all, CustomerSort::nameAz), f, kNow, q, tab)), out);
        return out.join(u',');
    };
    EXPECT_EQ(apply({}, {}, CustomerListTab::all), QStringLiteral("Ann Lee,bo chen,Cy,Dee"));
    EXPECT_EQ(apply({}, {}, CustomerListTab::membership), QStringLiteral("Ann Lee,Cy"));
    EXPECT_EQ(apply({}, {}, CustomerListTab::newCustomers), QStringLiteral("Ann Lee,Dee"));
    CustomerListFilters flags;
    // Both flags together take customers who are new or inactive: Ann, Bo and Dee. An intersection
    // would leave Dee alone.
    flags.newOnly = flags.inactiveOnly = true;
    EXPECT_EQ(apply(flags, {}, CustomerListTab::all), QStringLiteral("Ann Lee,bo chen,Dee")) << "the flags widen";
    CustomerListFilters inactive;
    inactive.inactiveOnly = true;
    // Between a tab and a flag it is the reverse: new (Ann, Dee) and inactive (Bo, Dee) leaves
    // Dee.
    EXPECT_EQ(apply(inactive, {}, CustomerListTab::newCustomers), QStringLiteral("Dee"));
    CustomerListFilters window;
    // Ann has no visit and falls outside the window, as do Bo at 200 days and Dee at 120.
    window.lastVisit = LastVisitWindow::days30;
    EXPECT_EQ(apply(window, {}, CustomerListTab::all), QStringLiteral("Cy")) << "30 days ago is inside the window";
    EXPECT_EQ(apply(CustomerListFilters{}.withTier(QStringLiteral("Silver"), true), {}, CustomerListTab::all),
              QStringLiteral("Cy"));
    // A query of blanks counts as no query, so nobody is filtered out.
    EXPECT_EQ(apply({}, QStringLiteral("  "), CustomerListTab::all), QStringLiteral("Ann Lee,bo chen,Cy,Dee"));
    EXPECT_EQ(apply({}, QStringLiteral("LEE"), CustomerListTab::all), QStringLiteral("Ann Lee"));
    EXPECT_EQ(apply({}, QStringLiteral("bo@"), CustomerListTab::all), QStringLiteral("bo chen"));
    // The query's digits are joined to 55512 and looked for in Ann's phone reduced to digits,
    // 5551234567.
    EXPECT_EQ(apply({}, QStringLiteral("zed 555 12"), CustomerListTab::all), QStringLiteral("Ann Lee"))
        << "digits in any text find phones";
    // A query without digits must skip the phone test. An empty digit string is contained in every
    // phone and would match Ann.
    EXPECT_EQ(apply({}, QStringLiteral("zed"), CustomerListTab::all), QString());

    // The counts overlap, so they need not add up to the total: Dee is counted under new and under
    // inactive.
    const CustomerTabCounts counts = customerTabCounts(all, kNow);
    EXPECT_EQ(counts.all, 4);
    EXPECT_EQ(counts.members, 2);
    EXPECT_EQ(counts.newCustomers, 2);
    EXPECT_EQ(counts.inactive, 2);

    // The same two tiers picked in opposite order; both picks add to the active count.
    CustomerListFilters a = CustomerListFilters{}.withTier(QStringLiteral("Gold"), true).withTier(QStringLiteral("Silver"), true);
    CustomerListFilters b = CustomerListFilters{}.withTier(QStringLiteral("Silver"), true).withTier(QStringLiteral("Gold"), true);
    EXPECT_EQ(a, b) << "tier order does not matter";
    EXPECT_EQ(a.activeCount(), 2);
}

TEST(CustomerListRules, SortsPutNeverVisitedLastAndIgnoreCase) {
    // The input order is neither by name nor by spend, and Zoe and Amy have no visit, so a tie
    // left in input order would put zoe before Amy.
    std::vector<CustomerMembershipDto> all = {customer(1, "zoe"), customer(2, "Amy"), customer(3, "bob"), customer(4, "Cat")};
    all[2].lastVisitAt = kNow.addDays(-1);
    all[3].lastVisitAt = kNow.addDays(-9);
    all[0].totalSpend = Money::fromCents(500);
    all[1].totalSpend = Money::fromCents(500);
    all[2].totalSpend = Money::fromCents(900);
    const auto sorted = [&](CustomerSort s) { return names(sortedCustomers(all, s)).join(u','); };
    EXPECT_EQ(sorted(CustomerSort::lastVisitNewest), QStringLiteral("bob,Cat,Amy,zoe"));
    // Not simply the reverse of the newest-first order: those without a visit stay at the end both
    // ways, sorted by name.
    EXPECT_EQ(sorted(CustomerSort::lastVisitOldest), QStringLiteral("Cat,bob,Amy,zoe"));
    // A plain comparison of character codes would put Cat before bob, since capitals sort first.
    EXPECT_EQ(sorted(CustomerSort::nameAz), QStringLiteral("Amy,bob,Cat,zoe"));
    // Amy and zoe tie at 500 cents and are ordered by name here and in the ascending sort alike.
    // Cat has the default spend of zero.
    EXPECT_EQ(sorted(CustomerSort::spendHigh), QStringLiteral("bob,Amy,zoe,Cat"));
    EXPECT_EQ(sorted(CustomerSort::spendLow), QStringLiteral("Cat,Amy,zoe,bob"));
}

TEST(CustomerListRules, PagesAndPageButtons) {
    std::vector<CustomerMembershipDto> all;
    for (int i = 0; i < 45; ++i)
        all.push_back(customer(i, "x"));
    // The pointers are taken once the vector is full; a later push_back could move the elements
    // and leave them dangling.
    std::vector<const CustomerMembershipDto*> rows;
    for (const auto& c : all)
        rows.push_back(&c);
    // Page 3 starts at index 40, so of the 45 customers those with ids 40 to 44 remain.
    EXPECT_EQ(customerPage(rows, 3).size(), 5u);
    EXPECT_EQ(customerPage(rows, 3).front()->customerId, 40);
    // A page past the end is empty and not clamped to the last one.
    EXPECT_TRUE(customerPage(rows, 4).empty());
    // An empty list still has one page; 45 rows round up to 3.
    EXPECT_EQ(customerPageCount(0), 1);
    EXPECT_EQ(customerPageCount(45), 3);

    // In the expected buttons -1 stands for a gap.
    struct Case { int current, count; std::vector<int> buttons; };
    // Up to 7 pages are all shown. Beyond that, the first, the last and the neighbours of the
    // current page appear. A gap hiding a single page shows that page instead: at 4 of 10, page 2
    // stands between 1 and 3, while at 5 of 10, pages 2 and 3 become -1. A current page past the
    // end, 12 of 10, is treated as 10, and no pages give no buttons.
    const Case cases[] = {
        {1, 10, {1, 2, 3, -1, 10}},
        {4, 10, {1, 2, 3, 4, 5, -1, 10}},
        {5, 10, {1, -1, 4, 5, 6, -1, 10}},
        {7, 10, {1, -1, 6, 7, 8, 9, 10}},
        {10, 10, {1, -1, 8, 9, 10}},
        {1, 8, {1, 2, 3, -1, 8}},
        {12, 10, {1, -1, 8, 9, 10}},
        {2, 7, {1, 2, 3, 4, 5, 6, 7}},
        {1, 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(customerPageButtons(c.current, c.count), c.buttons) << c.current << " of " << c.count;
}

TEST(CustomerExport, CsvGuardsFormulasButNotPhones) {
    struct Case { const char* in; const char* out; };
    // Spreadsheets may run a cell as a formula when it starts with such a sign, so an apostrophe
    // goes in front. Text that reads as a phone or a plain number, such as "-12.5", stays as it
    // is, and so does a lone "-", while a lone "+" is guarded.
    const Case cases[] = {
        {"=SUM(A1:A9)", "'=SUM(A1:A9)"}, {"-abc", "'-abc"},        {"+1 (555) 010-0100", "+1 (555) 010-0100"},
        {"-", "-"},                       {"\tx", "'\tx"},         {"@home", "'@home"},
        {"+", "'+"},                      {"-12.5", "-12.5"},      {"Ann", "Ann"},
        {"", ""},                         {"\rx", "'\rx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(csvSafe(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(CustomerExport, CsvFileHasTheMarkTheHeaderAndTheCells) {
    auto ann = customer(1, "Lee, Ann");
    ann.phone = QStringLiteral("+1 (555) 010-0100");
    ann.visitCount = 3;
    ann.totalSpend = Money::fromCents(10000);
    auto eve = customer(2, "=cmd");
    std::set<CustomerExportColumn> every(std::begin(kAllExportColumns), std::end(kAllExportColumns));
    // The map gives customer 1 two active packages. Customer 2 is missing from it and gets 0.
    const ExportTable table = buildCustomerExportTable({{1, 2}}, every, {&ann, &eve}, AppLanguage::English);
    const QByteArray bytes = customerCsvBytes(table);
    // The UTF-8 byte order mark tells spreadsheet programs such as Excel how to decode the names.
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(u'\n');
    EXPECT_EQ(lines[0], QStringLiteral("Customer ID,Name,Phone,Email,Last Visit,Total Visits,Total Spend,Avg. Spend,Tier,"
                                       "Points Balance,Active Packages,Store Credit,Created Date"));
    // The name is quoted for its comma. The average is 100.00 / 3, rounded to 33.33, and missing
    // dates, email and tier are empty cells.
    EXPECT_EQ(lines[1], QStringLiteral("1,\"Lee, Ann\",+1 (555) 010-0100,,,3,100.00,33.33,,0,2,0.00,"));
    // Without visits the average is left empty, as there is nothing to divide by, while the
    // amounts still show 0.00.
    EXPECT_EQ(lines[2], QStringLiteral("2,'=cmd,,,,0,0.00,,,0,0,0.00,"));
    EXPECT_EQ(lines[3], QString()) << "the last line ends with a line feed";

    // One choice can give several columns: contact brings phone and email, loyalty brings tier and
    // points. The set sorts them, so contact comes first although it was named second.
    const ExportTable picked = buildCustomerExportTable(
        {}, {CustomerExportColumn::loyalty, CustomerExportColumn::contact}, {}, AppLanguage::TraditionalChinese);
    EXPECT_EQ(picked.header, (QStringList{QStringLiteral("電話"), QStringLiteral("Email"), QStringLiteral("等級"),
                                          QStringLiteral("點數餘額")}));
}

// The cells of a written sheet by reference: the value (a shared text resolved, its entities read)
// and the style index.
struct SheetCell {
    QString value;
    // Stays 0, the default style, when the cell has no style attribute.
    int style = 0;
};
std::map<QString, SheetCell> sheetCells(const std::map<QString, QString>& files) {
    // The ampersand is replaced last. Done first, "&amp;lt;" would turn into "&lt;" and then
    // wrongly into "<".
    const auto unescape = [](QString t) {
        t.replace(QStringLiteral("&lt;"), QStringLiteral("<")).replace(QStringLiteral("&gt;"), QStringLiteral(">"));
        t.replace(QStringLiteral("&quot;"), QStringLiteral("\"")).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        return t;
    };
    QStringList shared;
    // The table of shared texts is optional in a workbook; a writer may put texts inline in the
    // cells instead.
    if (files.contains(QStringLiteral("xl/sharedStrings.xml"))) {
        // Cells refer to these texts by position, so they are collected in file order.
        static const QRegularExpression si(QStringLiteral(R"re(<si><t[^>]*>([^<]*)</t></si>)re"));
        for (auto it = si.globalMatch(files.at(QStringLiteral("xl/sharedStrings.xml"))); it.hasNext();)
            shared << unescape(it.next().captured(1));
    }
    std::map<QString, SheetCell> cells;
    // Matches a cell only when it holds a value or an inline text. An empty, self-closed cell is
    // therefore not in the result, which is what lets the test check for absent cells.
    static const QRegularExpression c(QStringLiteral(
        R"re(<c r="([A-Z]+[0-9]+)"(?: s="([0-9]+)")?(?: t="([a-zA-Z]+)")?>(?:<v>([^<]*)</v>|<is><t[^>]*>([^<]*)</t></is>))re"));
    for (auto it = c.globalMatch(files.at(QStringLiteral("xl/worksheets/sheet1.xml"))); it.hasNext();) {
        const auto m = it.next();
        SheetCell cell;
        cell.style = m.captured(2).toInt();
        // For type "s" the value is an index into the shared texts; numbers keep their written
        // form.
        if (m.captured(3) == QStringLiteral("s"))
            cell.value = shared.value(m.captured(4).toInt());
        else if (m.captured(3) == QStringLiteral("inlineStr"))
            cell.value = unescape(m.captured(5));
        else
            cell.value = m.captured(4);
        cells[m.captured(1)] = cell;
    }
    return cells;
}

TEST(CustomerExport, XlsxHoldsEveryColumnAndItsCellsAsTheyAre) {
    // Column letters count in base 26 without a zero: A to Z cover 0 to 25, AA to ZZ cover 26 to
    // 701, and 702 is AAA.
    EXPECT_EQ(xlsxColumnLetters(0), QStringLiteral("A"));
    EXPECT_EQ(xlsxColumnLetters(12), QStringLiteral("M"));
    EXPECT_EQ(xlsxColumnLetters(26), QStringLiteral("AA"));
    EXPECT_EQ(xlsxColumnLetters(702), QStringLiteral("AAA"));
    // Drops the vertical tab, which XML 1.0 does not allow, and keeps the tab. The markup
    // characters come back unescaped, so escaping is left to a later step.
    EXPECT_EQ(xlsxText(QStringLiteral("a<b & \"c\"\x0B\td")), QStringLiteral("a<b & \"c\"\td"));

    // The space after \x0B also ends the escape; directly followed by C, the compiler would read
    // \x0BC.
    auto ann = customer(1, "A<&B\x0B C");
    ann.visitCount = 3;
    ann.totalSpend = Money::fromCents(10000);
    ann.createdAt = QDateTime(QDate(2025, 1, 2), QTime(10, 0));
    auto bo = customer(2, "Bo");
    std::set<CustomerExportColumn> every(std::begin(kAllExportColumns), std::end(kAllExportColumns));
    const ExportTable table = buildCustomerExportTable({}, every, {&ann, &bo}, AppLanguage::English);
    const auto files = unzip(buildCustomerXlsx(table));
    // Has to stop the test on failure, since the cell reader looks the sheet up with at(), which
    // throws when it is missing.
    ASSERT_TRUE(files.contains(QStringLiteral("xl/worksheets/sheet1.xml")));
    EXPECT_TRUE(files.at(QStringLiteral("xl/workbook.xml")).contains(QStringLiteral("name=\"Customers\"")));
    const auto cells = sheetCells(files);
    ASSERT_TRUE(cells.contains(QStringLiteral("M1")));
    EXPECT_EQ(cells.at(QStringLiteral("A1")).value, QStringLiteral("Customer ID"));
    EXPECT_EQ(cells.at(QStringLiteral("M1")).value, QStringLiteral("Created Date"));
    EXPECT_EQ(cells.at(QStringLiteral("M2")).value, QStringLiteral("2025-01-02"));
    EXPECT_EQ(cells.at(QStringLiteral("A2")).value, QStringLiteral("1")) << "an integer";
    EXPECT_EQ(cells.at(QStringLiteral("B2")).value, QStringLiteral("A<&B C")) << "the text whole, its control character gone";
    // Compared as numbers, because the file may write the same value as 100 or 100.0.
    EXPECT_EQ(cells.at(QStringLiteral("G2")).value.toDouble(), 100.0);
    // The workbook keeps the unrounded average, unlike the CSV file, where it is 33.33.
    EXPECT_NEAR(cells.at(QStringLiteral("H2")).value.toDouble(), 100.0 / 3, 1e-9);
    EXPECT_FALSE(cells.contains(QStringLiteral("H3"))) << "no visits: no average cell";
    EXPECT_FALSE(cells.contains(QStringLiteral("C2"))) << "no phone: no cell";
    for (const auto& [ref, cell] : cells)
        EXPECT_FALSE(cell.value.contains(QChar(0x0B))) << ref.toStdString();

    // The header's style is bold; the amounts' style is the two-decimal number format.
    const int header = cells.at(QStringLiteral("A1")).style;
    const int amount = cells.at(QStringLiteral("G2")).style;
    EXPECT_EQ(cells.at(QStringLiteral("M1")).style, header);
    EXPECT_EQ(cells.at(QStringLiteral("A2")).style, 0) << "an integer keeps the plain style";
    const QString styles = files.at(QStringLiteral("xl/styles.xml"));
    // Cell styles index into cellXfs. The cellStyleXfs list normally stands before it with xf
    // elements of its own, and counting those would shift the index.
    const QString xfs = styles.mid(styles.indexOf(QStringLiteral("<cellXfs")));
    static const QRegularExpression xf(QStringLiteral(R"re(<xf [^>]*>)re"));
    QStringList list;
    for (auto it = xf.globalMatch(xfs); it.hasNext();)
        list << it.next().captured(0);
    // Guards the indexing below.
    ASSERT_GT(list.size(), std::max(header, amount));
    // Number format 2 is the built-in "0.00".
    EXPECT_TRUE(list[amount].contains(QStringLiteral("numFmtId=\"2\""))) << list[amount].toStdString();
    // The cell format names its font by position, so the fonts are collected in order below and
    // looked up by this number.
    const int font =
        QRegularExpression(QStringLiteral(R"re(fontId="([0-9]+)")re")).match(list[header]).captured(1).toInt();
    // The option lets a font element span several lines, and the lazy match stops at the first
    // closing tag.
    static const QRegularExpression fontRe(QStringLiteral(R"re(<font>.*?</font>)re"),
                                           QRegularExpression::DotMatchesEverythingOption);
    QStringList fonts;
    for (auto it = fontRe.globalMatch(styles); it.hasNext();)
        fonts << it.next().captured(0);
    ASSERT_GT(fonts.size(), font);
    EXPECT_TRUE(fonts[font].contains(QStringLiteral("<b/>"))) << fonts[font].toStdString();
    EXPECT_EQ(customerExportFilename(CustomerExportFormat::xlsx, kNow), QStringLiteral("customers_2025-03-12.xlsx"));
    EXPECT_EQ(customerExportFilename(CustomerExportFormat::csv, kNow), QStringLiteral("customers_2025-03-12.csv"));
}

TEST(CustomerMembershipRepository, BodiesSendTagsAsEachCallNeeds) {
    CustomerProfileDraft d;
    d.name = QStringLiteral("Ann");
    // With no tags in the draft, creating leaves the key out, while updating sends an empty list.
    EXPECT_FALSE(CustomerMembershipRepository::createBody(d).contains("tags"));
    EXPECT_EQ(CustomerMembershipRepository::updateBody(d)["tags"], models::Json::array());
    // Fields without a value are left out of the body, not sent as null, so an update touches just
    // what was given.
    EXPECT_EQ(CustomerNotesRepository::updateBody(std::nullopt, std::nullopt, true).dump(), R"({"isPinned":true})");
    EXPECT_EQ(CustomerNotesRepository::updateBody(std::nullopt, std::nullopt, std::nullopt).dump(), "{}");
}

namespace {

// A secondary's client to a primary holding the demonstration store.
struct DemoPrimary {
    // Declared before the client and so destroyed after it; the client's transport is built on
    // this fixture's pipeline.
    test::StoreFixture primary;
    test::TempDir dir;
    std::shared_ptr<network::ApiClient> api;
    explicit DemoPrimary(const QDateTime& now = QDateTime::currentDateTime()) {
        const QString config = dir.file(QStringLiteral("first_run.json"));
        QFile file(config);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"defaultStaffPins": ["2468", "1357", "8642", "9753", "3141", "2718"]})");
        // Closing writes the buffered bytes to disk before the seeding is handed the path.
        file.close();
        // A fixed seed gives the same random sequence on each run.
        db::DemoRandom random(7);
        // The given time is passed on to the seeding, so a test that judges ages can use one clock
        // for the data and the rules.
        db::seedAllDemoData(*primary.db, true, db::DemoSeedInputs{now, &random, config, network::seedDemoSalesIfMissing});
        api = clientWith(primary.staffToken);
    }
    std::shared_ptr<network::ApiClient> clientWith(const std::string& actionToken) const {
        // Every client made here sends the same LAN token; the action token decides what its staff
        // member may do.
        network::Headers headers;
        headers.set("Content-Type", "application/json");
        headers.set("Authorization", "Bearer " + primary.lanToken);
        headers.set("X-Action-Token", actionToken);
        return std::make_shared<network::ApiClient>(
            std::make_shared<network::InProcessTransport>(primary.pipeline, primary.fx.cert.fingerprint), headers);
    }
    // A client whose staff member may adjust store credit and edit the tier catalogue.
    std::shared_ptr<network::ApiClient> managerClient() {
        using namespace std::chrono_literals;
        // A token limited to these two permissions, lasting 43200 seconds, which is 12 hours.
        return clientWith(primary.fx.tokens
                              .mint({network::Permission::manageGiftCards, network::Permission::accessSettings}, true, 1, 43200s)
                              .token);
    }
};

} // namespace

TEST(CustomerDirectoryOnPrimary, TheDemonstrationCustomersListAndANoteIsAdded) {
    DemoPrimary demo;
    CustomerMembershipRepository membership(demo.api);
    const auto all = test::waitFor(membership.fetchAll());
    // Stops the test on a wrong count, as the fourth customer is used below.
    ASSERT_EQ(all.size(), 25u);
    // The blanks around the name must not keep the search from finding it.
    const auto found = test::waitFor(membership.fetchAll(QStringLiteral("  ") + all[3].customerName + QStringLiteral(" ")));
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found.front().customerName, all[3].customerName);
    EXPECT_FALSE(test::waitFor(membership.fetchTiers()).empty());

    CustomerNotesRepository notes(demo.api);
    const qint64 id = all[3].customerId;
    const auto noteId = test::waitFor(notes.create(id, QStringLiteral("<b>Prefers</b> quiet"), QStringLiteral("general"),
                                                   true, network::newIdempotencyKey()));
    auto listed = test::waitFor(notes.list(id));
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed.front().id, noteId);
    // The markup comes back exactly as it was typed, neither stripped nor escaped.
    EXPECT_EQ(listed.front().content, QStringLiteral("<b>Prefers</b> quiet"));
    EXPECT_TRUE(listed.front().isPinned);

    // Sends the type alone; the content must survive, which the fresh listing shows.
    test::waitFor(notes.update(id, noteId, std::nullopt, QStringLiteral("allergy"), std::nullopt));
    listed = test::waitFor(notes.list(id));
    EXPECT_EQ(listed.front().type, QStringLiteral("allergy"));
    EXPECT_EQ(listed.front().content, QStringLiteral("<b>Prefers</b> quiet")) << "only the type was sent";

    test::waitFor(membership.deleteCustomer(id));
    EXPECT_EQ(test::waitFor(membership.fetchAll()).size(), 24u) << "an archived customer leaves the directory";
}

TEST(CustomerDirectoryOnPrimary, OnlyTheDemonstrationCustomersWhoFirstCameRecentlyAreNew) {
    // Seeded at kNow, so that the stored dates and the rule checked below share the same present.
    DemoPrimary demo(kNow);
    const auto all = test::waitFor(CustomerMembershipRepository(demo.api).fetchAll());
    ASSERT_EQ(all.size(), 25u);
    // The customer's oldest trace in the store: a ticket, an appointment, a package bought, a wait.
    const std::string oldest =
        "SELECT MIN(at) FROM (SELECT t.created_at AS at FROM tickets t JOIN ticket_customers l ON l.ticket_id = t.id "
        "WHERE l.customer_id = ?1 UNION ALL SELECT scheduled_at FROM appointments WHERE customer_id = ?1 UNION ALL "
        "SELECT purchased_at FROM customer_packages WHERE customer_id = ?1 UNION ALL SELECT created_at FROM waitlist "
        "WHERE customer_id = ?1)";
    int fresh = 0;
    int regulars = 0;
    for (const auto& c : all) {
        SCOPED_TRACE(c.customerName.toStdString());
        ASSERT_TRUE(c.createdAt.has_value());
        // The id is bound once and used by all four parts of the query.
        const auto first = demo.primary.db->selectValue(oldest, {c.customerId});
        // MIN over no rows is NULL, so a customer without any trace would fail here before the
        // value is read as seconds.
        ASSERT_TRUE(first && std::holds_alternative<std::int64_t>(*first)) << "every customer came or booked";
        const QDateTime firstSeen = QDateTime::fromSecsSinceEpoch(std::get<std::int64_t>(*first));
        EXPECT_LE(*c.createdAt, firstSeen) << "on the books from the first visit on";
        EXPECT_LE(*c.createdAt, kNow);
        // The tags are optional, so their presence is tested before they are searched.
        const bool vip = c.tags && c.tags->contains(QStringLiteral("vip"));
        if (vip) {
            ++regulars;
            EXPECT_LT(*c.createdAt, kNow.addDays(-300)) << "a regular of long standing";
        }
        // Checks the rule both ways: a customer is new exactly when they are no regular and were
        // first seen within 30 days.
        EXPECT_EQ(isNewCustomer(c, kNow), !vip && firstSeen > kNow.addDays(-30));
        fresh += isNewCustomer(c, kNow) ? 1 : 0;
    }
    EXPECT_EQ(regulars, 3);
    // The tab's count must equal the number found one by one.
    EXPECT_EQ(customerTabCounts(all, kNow).newCustomers, fresh);
    EXPECT_LT(fresh, 25);
}

TEST(CustomerTierLadder, WhereASpendStandsAndTheMarkLabels) {
    // Each tier is named after its threshold in dollars, so the name of the next tier shows which
    // one was chosen.
    const auto at = [](int dollars) {
        models::MembershipTierDto t = tier("T");
        t.name = QString::number(dollars);
        t.minSpend = Money::fromCents(dollars * 100LL);
        return t;
    };
    // Out of order on purpose of the check: the ladder sorts to 200, 500, 1200, and the index
    // counts in that order.
    const std::vector<models::MembershipTierDto> tiers = {at(1200), at(200), at(500)};
    struct Case { int spend; int index; double progress; std::int64_t remainingCents; const char* next; };
    // At 650 the tier is 500, progress is (650 - 500) / (1200 - 500), and 550 remain. Below the
    // first tier the index is -1 and progress runs from zero: 100 / 200. A spend equal to a
    // threshold has reached it. Above the top, progress is full and nothing comes next.
    const Case cases[] = {
        {650, 1, 150.0 / 700.0, 55000, "1200"},
        {100, -1, 0.5, 10000, "200"},
        {500, 1, 0.0, 70000, "1200"},
        {1500, 2, 1.0, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spend);
        const TierLadder l = tierLadder(tiers, Money::fromCents(c.spend * 100LL));
        EXPECT_EQ(l.currentIndex, c.index);
        EXPECT_NEAR(l.progress, c.progress, 1e-9);
        EXPECT_EQ(l.remaining.cents(), c.remainingCents);
        EXPECT_EQ(l.next ? l.next->name.toStdString() : std::string("none"), c.next ? c.next : "none");
    }
    // Without tiers the ladder counts as complete, so no division by a missing threshold arises.
    const TierLadder none = tierLadder({}, Money::fromCents(5000));
    EXPECT_EQ(none.currentIndex, -1);
    EXPECT_EQ(none.progress, 1.0);
    EXPECT_FALSE(none.next.has_value());

    struct Label { std::int64_t cents; const char* text; };
    // The unit is chosen before rounding: 999.60 is below 1000 and rounds to "$1000", not "$1k".
    // Thousands keep up to two decimals with trailing zeros cut, so 1.234 gives "$1.23k" and 1.001
    // gives "$1k".
    for (const Label& l : {Label{25000, "$250"}, Label{99960, "$1000"}, Label{200000, "$2k"}, Label{150000, "$1.5k"},
                           Label{125000, "$1.25k"}, Label{123400, "$1.23k"}, Label{100100, "$1k"}})
        EXPECT_EQ(tierThresholdLabel(Money::fromCents(l.cents)), QString::fromLatin1(l.text)) << l.cents;
}

TEST(CustomerMembershipRepository, VisitsPathCarriesOnlyWhatIsGiven) {
    // Absent dates and a blank query leave no parameter behind, while limit and offset are still
    // sent.
    EXPECT_EQ(CustomerMembershipRepository::visitsPath(7, std::nullopt, std::nullopt, QStringLiteral("  "), 40),
              "/api/customers/7/visits?limit=20&offset=40");
    // The year is padded to four digits. The query is trimmed and then percent-encoded; a bare
    // ampersand would start a new parameter.
    EXPECT_EQ(CustomerMembershipRepository::visitsPath(7, QDate(987, 3, 5), QDate(2025, 12, 31), QStringLiteral(" gel & tip "), 0),
              "/api/customers/7/visits?from=0987-03-05&to=2025-12-31&q=gel%20%26%20tip&limit=20&offset=0");
}

TEST(CustomerMembershipRepository, VisitPagesAndLedgerRowsReadStrictly) {
    const auto page = CustomerVisitsPageDto::fromJson(test::jsonView(
        R"({"total": 41, "rows": [{"ticketId": 9, "visitDate": "2025-03-01T10:00:00", "serviceNames": ["Gel"],
            "staffNames": ["Mia"], "payMethods": ["card"], "totalAmount": 45.5, "isGuestVisit": true, "paidBy": "Ann"}]})"));
    EXPECT_EQ(page.total, 41);
    ASSERT_EQ(page.rows.size(), 1u);
    EXPECT_EQ(page.rows[0].totalAmount, Money::fromCents(4550));
    EXPECT_TRUE(page.rows[0].isGuestVisit);
    // The same kind of row without its staff names; an empty list, as for the pay methods here,
    // would be accepted.
    EXPECT_THROW(CustomerVisitsPageDto::fromJson(test::jsonView(
                     R"({"total": 1, "rows": [{"ticketId": 9, "visitDate": "2025-03-01T10:00:00", "serviceNames": ["Gel"],
                         "payMethods": [], "totalAmount": 1}]})")),
                 models::JsonDecodeError)
        << "staff names are required";
    EXPECT_THROW(CustomerVisitsPageDto::fromJson(test::jsonView("null")), models::JsonDecodeError) << "a null visits body fails";
    // A ledger amount may be negative, and the reason may be left out.
    const auto entry = StoreCreditHistoryEntryDto::fromJson(test::jsonView(
        R"({"id": 3, "type": "adjust", "amount": -5, "balanceAfter": 20.25, "createdAt": "2025-03-01T10:00:00"})"));
    EXPECT_EQ(entry.balanceAfter, Money::fromCents(2025));
    EXPECT_FALSE(entry.reason.has_value());
}

TEST(CustomerDirectoryOnPrimary, VisitsStoreCreditAndTiersGoThroughTheRoutes) {
    DemoPrimary demo;
    CustomerMembershipRepository membership(demo.api);
    const auto all = test::waitFor(membership.fetchAll());
    // Picks the customer with the most visits, so that the page is not empty.
    const auto visited = std::max_element(all.begin(), all.end(),
                                          [](const auto& a, const auto& b) { return a.visitCount < b.visitCount; });
    ASSERT_GT(visited->visitCount, 0);
    const auto page = test::waitFor(
        membership.fetchVisits(visited->customerId, QDate(2000, 1, 1), QDate(2100, 1, 1), QString(), 0));
    EXPECT_GT(page.total, 0);
    EXPECT_LE(page.rows.size(), 20u);
    // The page is full at 20 rows or holds all the visits if there are fewer.
    EXPECT_EQ(page.rows.size(), std::min<std::size_t>(20, std::size_t(page.total)));
    const auto none = test::waitFor(
        membership.fetchVisits(visited->customerId, QDate(2000, 1, 1), QDate(2000, 1, 2), QString(), 0));
    EXPECT_EQ(none.total, 0);
    EXPECT_TRUE(none.rows.empty());

    // The reads above ran with the plain staff token; the changes below need the manager's
    // permissions.
    membership = CustomerMembershipRepository(demo.managerClient());
    const qint64 id = all.front().customerId;
    const auto result = test::waitFor(membership.setStoreCredit(id, QStringLiteral("Goodwill"), Money::fromCents(2550)));
    EXPECT_EQ(result.storeCredit, Money::fromCents(2550));
    const auto ledger = test::waitFor(membership.fetchStoreCreditHistory(id));
    ASSERT_FALSE(ledger.empty());
    // The newest entry comes first in the ledger and carries the balance after the change.
    EXPECT_EQ(ledger.front().balanceAfter, Money::fromCents(2550));
    EXPECT_EQ(ledger.front().reason, QStringLiteral("Goodwill"));

    const auto tierId = test::waitFor(membership.createTier(QStringLiteral("Opal"), Money::fromCents(987600), 0.12,
                                                            QStringLiteral("#11AA88")));
    // The update names the tier by the id that creating it returned, and sends the unchanged
    // fields again too.
    test::waitFor(membership.updateTier(tierId, QStringLiteral("Opal II"), Money::fromCents(987600), 0.13,
                                        QStringLiteral("#11AA88")));
    auto tiers = test::waitFor(membership.fetchTiers());
    EXPECT_TRUE(std::any_of(tiers.begin(), tiers.end(), [&](const auto& t) { return t.id == tierId && t.name == u"Opal II"; }));
    test::waitFor(membership.deleteTier(tierId));
    // Fetched anew, so the check sees the primary's state and not the earlier list.
    tiers = test::waitFor(membership.fetchTiers());
    EXPECT_TRUE(std::none_of(tiers.begin(), tiers.end(), [&](const auto& t) { return t.id == tierId; }));
}
