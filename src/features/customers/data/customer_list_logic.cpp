/*
 * Decides which customers the directory shows, in what order and on which page. Each row passes
 * three tests, the tab, the filters and the search, and must pass all of them. applyCustomerList
 * tests first and sorts what is left; sortedCustomers followed by filterCustomerList gives the
 * same list but lets the sorted order be reused. The results are pointers into the caller's rows,
 * and "now" is always passed in, so one pass judges every row against the same instant.
 */
#include "features/customers/data/customer_list_logic.h"

#include <algorithm>
#include <set>

namespace glimmerpad::customers {

namespace {

// A day here is 24 hours, not a calendar day. The type is 64 bits wide because 30 days are
// 2,592,000,000 ms, more than a signed 32-bit integer holds.
constexpr qint64 kDayMs = 24LL * 60 * 60 * 1000;

// Must agree with customerTabCounts, which applies the same rules, or a tab's number will differ
// from its rows.
bool matchesTab(const CustomerMembershipDto& c, CustomerListTab tab, const QDateTime& now) {
    switch (tab) {
    case CustomerListTab::all: return true;
    case CustomerListTab::membership: return c.tier.has_value();
    case CustomerListTab::newCustomers: return isNewCustomer(c, now);
    case CustomerListTab::inactive: return isInactiveCustomer(c, now);
    }
    return true;
}

bool matchesFilters(const CustomerMembershipDto& c, const CustomerListFilters& f, const QDateTime& now) {
    // With tiers chosen, a customer without a tier is dropped.
    if (!f.tierNames.isEmpty() && (!c.tier || !f.tierNames.contains(c.tier->name)))
        return false;
    // New and inactive widen each other, while the other filters narrow. A customer created 10
    // days ago with no visit is new but not inactive, so asking for both at once would drop them.
    if ((f.newOnly || f.inactiveOnly) &&
        !((f.newOnly && isNewCustomer(c, now)) || (f.inactiveOnly && isInactiveCustomer(c, now))))
        return false;
    if (f.lastVisit) {
        if (!c.lastVisitAt)
            return false;
        // A visit exactly as old as the window is kept, and so is one later than now, whose age is
        // negative.
        if (now.toMSecsSinceEpoch() - c.lastVisitAt->toMSecsSinceEpoch() > windowDays(*f.lastVisit) * kDayMs)
            return false;
    }
    return true;
}

// Only the ASCII digits are kept, so "(555) 0123" becomes "5550123" and punctuation in a phone
// plays no part in the match.
QString digitsOf(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar ch : text)
        if (ch >= u'0' && ch <= u'9')
            out += ch;
    return out;
}

// A query made ready once for a whole pass over the directory.
struct PreparedQuery {
    // lower must stay declared before digits: members are initialized in declaration order, and
    // digits is made from lower.
    QString lower;
    QString digits;
    explicit PreparedQuery(const QString& text) : lower(text.trimmed().toLower()), digits(digitsOf(lower)) {}
    // An empty query keeps everyone. Name and email are compared as typed, the phone by digits
    // alone: "555-01" finds "(555) 0123". The check for empty digits is needed because every
    // string contains the empty one, so a query of letters would match every phone.
    bool matches(const CustomerMembershipDto& c) const {
        if (lower.isEmpty())
            return true;
        if (c.customerName.contains(lower, Qt::CaseInsensitive))
            return true;
        if (c.email && c.email->contains(lower, Qt::CaseInsensitive))
            return true;
        if (digits.isEmpty() || !c.phone)
            return false;
        return digitsOf(*c.phone).contains(digits);
    }
};

} // namespace

int windowDays(LastVisitWindow window) {
    switch (window) {
    case LastVisitWindow::days30: return 30;
    case LastVisitWindow::days90: return 90;
    case LastVisitWindow::days180: return 180;
    }
    return 0;
}

// Removing first keeps the name single; a name set again moves to the end of the list.
CustomerListFilters CustomerListFilters::withTier(const QString& name, bool on) const {
    CustomerListFilters out = *this;
    out.tierNames.removeAll(name);
    if (on)
        out.tierNames << name;
    return out;
}

// Equal sizes plus containment one way are enough only while no name is repeated, which withTier
// ensures for the name it sets.
bool CustomerListFilters::operator==(const CustomerListFilters& o) const {
    if (tierNames.size() != o.tierNames.size())
        return false;
    for (const QString& n : tierNames)
        if (!o.tierNames.contains(n))
            return false;
    return newOnly == o.newOnly && inactiveOnly == o.inactiveOnly && lastVisit == o.lastVisit;
}

// Counts dates, not hours: from 23:50 to 00:10 the next day is 1, though 20 minutes passed. The
// 24-hour limits below do not use it.
int daysSince(const QDateTime& from, const QDateTime& to) {
    return std::max<qint64>(0, from.toLocalTime().date().daysTo(to.toLocalTime().date()));
}

bool isNewCustomer(const CustomerMembershipDto& c, const QDateTime& now) {
    if (!c.createdAt)
        return false;
    // Exactly 30 days is no longer new.
    return now.toMSecsSinceEpoch() - c.createdAt->toMSecsSinceEpoch() < 30 * kDayMs;
}

bool isInactiveCustomer(const CustomerMembershipDto& c, const QDateTime& now) {
    const std::optional<QDateTime>& ref = c.lastVisitAt ? c.lastVisitAt : c.createdAt;
    if (!ref)
        return false;
    // Exactly 90 days is not yet inactive.
    return now.toMSecsSinceEpoch() - ref->toMSecsSinceEpoch() > 90 * kDayMs;
}

// Filters and search play no part in these counts. One customer can be in several of them, so the
// tabs need not add up to all.
CustomerTabCounts customerTabCounts(const std::vector<CustomerMembershipDto>& customers, const QDateTime& now) {
    CustomerTabCounts counts;
    counts.all = static_cast<int>(customers.size());
    for (const auto& c : customers) {
        counts.members += c.tier ? 1 : 0;
        counts.newCustomers += isNewCustomer(c, now) ? 1 : 0;
        counts.inactive += isInactiveCustomer(c, now) ? 1 : 0;
    }
    return counts;
}

bool customerMatchesQuery(const CustomerMembershipDto& customer, const QString& text) {
    return PreparedQuery(text).matches(customer);
}

std::vector<const CustomerMembershipDto*> applyCustomerList(const std::vector<CustomerMembershipDto>& customers,
                                                            const CustomerListFilters& filters, const QDateTime& now,
                                                            const QString& text, CustomerSort sort,
                                                            CustomerListTab tab) {
    const PreparedQuery query(text);
    std::vector<const CustomerMembershipDto*> kept;
    kept.reserve(customers.size());
    for (const auto& c : customers)
        if (matchesTab(c, tab, now) && matchesFilters(c, filters, now) && query.matches(c))
            kept.push_back(&c);
    sortCustomers(kept, sort);
    return kept;
}

// The test must stay the same as in applyCustomerList, or the two would keep different rows.
std::vector<const CustomerMembershipDto*> filterCustomerList(const std::vector<const CustomerMembershipDto*>& sorted,
                                                             const CustomerListFilters& filters, const QDateTime& now,
                                                             const QString& text, CustomerListTab tab) {
    const PreparedQuery query(text);
    std::vector<const CustomerMembershipDto*> kept;
    kept.reserve(sorted.size());
    for (const auto* c : sorted)
        if (matchesTab(*c, tab, now) && matchesFilters(*c, filters, now) && query.matches(*c))
            kept.push_back(c);
    return kept;
}

// Reorders the pointers in place; the customers themselves are not touched. Equal keys fall back
// to the lower-cased name, compared by character code rather than language rules, and the stable
// sort leaves full ties in their incoming order.
void sortCustomers(std::vector<const CustomerMembershipDto*>& customers, CustomerSort sort) {
    // Keys made once per customer: lower-cased names and visit instants, not once per comparison.
    struct Keyed {
        const CustomerMembershipDto* row;
        QString name;
        std::optional<qint64> visit;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(customers.size());
    for (const auto* c : customers)
        keyed.push_back({c, c->customerName.toLower(),
                         c->lastVisitAt ? std::optional<qint64>(c->lastVisitAt->toMSecsSinceEpoch()) : std::nullopt});
    const auto byName = [](const Keyed& a, const Keyed& b) { return a.name < b.name; };
    // A negative direction puts the newest first. Customers without a visit come last in both
    // directions, which is why those cases are settled before direction is looked at.
    const auto byVisit = [&byName](int direction) {
        return [direction, byName](const Keyed& a, const Keyed& b) {
            if (!a.visit && !b.visit)
                return byName(a, b);
            if (!a.visit)
                return false;
            if (!b.visit)
                return true;
            if (*a.visit == *b.visit)
                return byName(a, b);
            return direction < 0 ? *a.visit > *b.visit : *a.visit < *b.visit;
        };
    };
    switch (sort) {
    case CustomerSort::lastVisitNewest: std::stable_sort(keyed.begin(), keyed.end(), byVisit(-1)); break;
    case CustomerSort::lastVisitOldest: std::stable_sort(keyed.begin(), keyed.end(), byVisit(1)); break;
    case CustomerSort::spendHigh:
        std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
            return a.row->totalSpend != b.row->totalSpend ? a.row->totalSpend > b.row->totalSpend : byName(a, b);
        });
        break;
    case CustomerSort::spendLow:
        std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
            return a.row->totalSpend != b.row->totalSpend ? a.row->totalSpend < b.row->totalSpend : byName(a, b);
        });
        break;
    case CustomerSort::nameAz: std::stable_sort(keyed.begin(), keyed.end(), byName); break;
    }
    for (std::size_t i = 0; i < keyed.size(); ++i)
        customers[i] = keyed[i].row;
}

std::vector<const CustomerMembershipDto*> sortedCustomers(const std::vector<CustomerMembershipDto>& customers,
                                                          CustomerSort sort) {
    std::vector<const CustomerMembershipDto*> out;
    out.reserve(customers.size());
    for (const auto& c : customers)
        out.push_back(&c);
    sortCustomers(out, sort);
    return out;
}

std::vector<const CustomerMembershipDto*> customerPage(const std::vector<const CustomerMembershipDto*>& list, int page) {
    // With 45 rows, page 3 starts at 40 and holds the last 5. Page 0 gives -20 and is answered
    // with an empty page, like one past the end.
    const long long first = static_cast<long long>(page - 1) * kCustomerPageSize;
    if (first < 0 || first >= static_cast<long long>(list.size()))
        return {};
    const auto end = std::min<long long>(first + kCustomerPageSize, static_cast<long long>(list.size()));
    return {list.begin() + first, list.begin() + end};
}

int customerPageCount(std::size_t total) {
    // Rounds up: 40 rows give 59 / 20 = 2 pages, 41 give 3.
    return total == 0 ? 1 : static_cast<int>((total + kCustomerPageSize - 1) / kCustomerPageSize);
}

std::vector<int> customerPageButtons(int current, int pageCount) {
    std::vector<int> out;
    if (pageCount <= 7) {
        for (int p = 1; p <= pageCount; ++p)
            out.push_back(p);
        return out;
    }
    // The set sorts the pages and drops repeats; numbers outside the range, such as 0 when current
    // is 1, are skipped in the loop.
    std::set<int> pages{1, pageCount, current - 1, current, current + 1};
    // Near either end three pages are shown, so page 1 of 10 gives 1, 2, 3, -1, 10.
    if (current <= 3)
        pages.insert({1, 2, 3});
    if (current >= pageCount - 2)
        pages.insert({pageCount - 2, pageCount - 1, pageCount});
    int previous = 0;
    for (int p : pages) {
        if (p < 1 || p > pageCount)
            continue;
        if (previous > 0) {
            // A gap of one page shows that page, since a gap mark would take the same room. Page 4
            // of 10 gives 1, 2, 3, 4, 5, -1, 10, and page 5 gives 1, -1, 4, 5, 6, -1, 10.
            if (p - previous == 2)
                out.push_back(previous + 1);
            else if (p - previous > 2)
                out.push_back(-1);
        }
        out.push_back(p);
        previous = p;
    }
    return out;
}

} // namespace glimmerpad::customers
