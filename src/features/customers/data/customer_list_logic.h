#pragma once

#include "features/customers/data/customer_membership_repository.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <vector>

// The rules of the customer directory: which customers a tab, a filter set and a search keep, in
// which order, how many each tab holds, which slice is a page and which page buttons show. Pure
// functions over the directory rows; the screen passes one "now" per rebuild.
namespace glimmerpad::customers {

enum class CustomerListTab { all, membership, newCustomers, inactive };
enum class CustomerSort { lastVisitNewest, lastVisitOldest, spendHigh, spendLow, nameAz };
enum class LastVisitWindow { days30, days90, days180 };
int windowDays(LastVisitWindow window);

inline constexpr int kCustomerPageSize = 20;

struct CustomerListFilters {
    QStringList tierNames; // a set kept in insertion order
    bool newOnly = false;
    bool inactiveOnly = false;
    std::optional<LastVisitWindow> lastVisit;

    int activeCount() const {
        return static_cast<int>(tierNames.size()) + (newOnly ? 1 : 0) + (inactiveOnly ? 1 : 0) + (lastVisit ? 1 : 0);
    }
    bool isEmpty() const { return activeCount() == 0; }
    // The names as a set: adding one already there keeps one.
    CustomerListFilters withTier(const QString& name, bool on) const;
    // Order of the tier names does not matter.
    bool operator==(const CustomerListFilters& other) const;
};

struct CustomerTabCounts {
    int all = 0;
    int members = 0;
    int newCustomers = 0;
    int inactive = 0;
};

// Whole calendar days from the local date of `from` to that of `to`, never below 0.
int daysSince(const QDateTime& from, const QDateTime& to);
// Created less than 30 days (of 24 hours) ago; a creation after now counts as new.
bool isNewCustomer(const CustomerMembershipDto& customer, const QDateTime& now);
// Last visit, else creation, more than 90 days ago; neither known: not inactive.
bool isInactiveCustomer(const CustomerMembershipDto& customer, const QDateTime& now);
CustomerTabCounts customerTabCounts(const std::vector<CustomerMembershipDto>& customers, const QDateTime& now);
bool customerMatchesQuery(const CustomerMembershipDto& customer, const QString& text);

// The kept customers, by pointer into `customers` (which must outlive the result), in sort order.
std::vector<const CustomerMembershipDto*> applyCustomerList(const std::vector<CustomerMembershipDto>& customers,
                                                            const CustomerListFilters& filters, const QDateTime& now,
                                                            const QString& text, CustomerSort sort,
                                                            CustomerListTab tab);
// The same keeping, over customers already in sort order: their order is kept. The screen sorts the
// directory once per read or sort change and runs only this per keystroke.
std::vector<const CustomerMembershipDto*> filterCustomerList(const std::vector<const CustomerMembershipDto*>& sorted,
                                                             const CustomerListFilters& filters, const QDateTime& now,
                                                             const QString& text, CustomerListTab tab);
void sortCustomers(std::vector<const CustomerMembershipDto*>& customers, CustomerSort sort);
std::vector<const CustomerMembershipDto*> sortedCustomers(const std::vector<CustomerMembershipDto>& customers,
                                                          CustomerSort sort);

// Pages count from 1; a page past the end is empty.
std::vector<const CustomerMembershipDto*> customerPage(const std::vector<const CustomerMembershipDto*>& list, int page);
// Number of pages of `total` rows: at least 1.
int customerPageCount(std::size_t total);
// The page numbers of the pagination bar; -1 marks a gap.
std::vector<int> customerPageButtons(int current, int pageCount);

} // namespace glimmerpad::customers
