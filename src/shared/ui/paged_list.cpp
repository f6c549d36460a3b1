/*
 * Keeps the position in a paged list and works out the row range, its text and the page buttons.
 * The rows are read elsewhere: goTo() announces a chosen page through pageChosen, setLoading()
 * blocks further choices, and setTotal() brings the count and lifts the block. Range and buttons
 * are computed anew from the total, the page size and the page at each call, so they can't drift
 * apart.
 */
#include "shared/ui/paged_list.h"

#include "shared/l10n/app_localizations.h"

#include <QLocale>
#include <QVariantMap>

#include <algorithm>
#include <set>

namespace glimmerpad {

namespace {

// The locale is fixed, so 12345 reads "12,345" whatever the system's settings.
QString groupedCount(qint64 n) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(n); }

QString kindName(PagedList::ButtonKind kind) {
    switch (kind) {
    case PagedList::ButtonKind::Previous: return QStringLiteral("previous");
    case PagedList::ButtonKind::Page: return QStringLiteral("page");
    case PagedList::ButtonKind::Gap: return QStringLiteral("gap");
    case PagedList::ButtonKind::Next: return QStringLiteral("next");
    }
    return {};
}

QString buttonLabel(const PagedList::Button& b) {
    switch (b.kind) {
    case PagedList::ButtonKind::Previous: return QStringLiteral("<");
    case PagedList::ButtonKind::Next: return QStringLiteral(">");
    case PagedList::ButtonKind::Gap: return QStringLiteral("...");
    case PagedList::ButtonKind::Page: return QString::number(b.page);
    }
    return {};
}

} // namespace

// A page size below one is raised to one, because pageCount() divides by it.
PagedList::PagedList(int pageSize, QObject* parent) : QObject(parent), pageSize_(std::max(1, pageSize)) {}

int PagedList::pageCount() const {
    // Rounds up: 41 rows at 20 a page give (41 + 19) / 20 = 3 pages. An empty list still has one
    // page.
    return std::max<qint64>(1, (total_ + pageSize_ - 1) / pageSize_);
}

int PagedList::page() const { return std::min(page_, pageCount()); }

// A zero-based start, while endRow() is one past the last row: page 3 of 41 rows at 20 runs from
// 40 to 41. The product is taken in 64 bits so that it can't overflow an int.
qint64 PagedList::firstRow() const { return std::min(qint64(page() - 1) * pageSize_, total_); }

qint64 PagedList::endRow() const { return std::min(qint64(page()) * pageSize_, total_); }

QString PagedList::rangeText() const {
    if (!known_)
        return tr3("Loading data...", "載入中...", "载入中...");
    // Shown counting from one, except that an empty list reads 0–0 of 0 instead of 1–0.
    const QString a = groupedCount(total_ == 0 ? 0 : firstRow() + 1), b = groupedCount(endRow()),
                  n = groupedCount(total_);
    return tr3(QStringLiteral("%1–%2 of %3").arg(a, b, n), QStringLiteral("%1–%2／共 %3").arg(a, b, n),
               QStringLiteral("%1–%2／共 %3").arg(a, b, n));
}

std::vector<PagedList::Button> PagedList::buttonList() const {
    std::vector<Button> out;
    const int count = pageCount(), current = page();
    if (!known_ || count <= 1)
        return out;
    // While a page is read, none of them leads anywhere: a second press asks for nothing.
    const bool usable = !loading_;
    // On page 1 this button carries page 0, but it is disabled.
    out.push_back({ButtonKind::Previous, current - 1, false, usable && !atStart()});
    // Every page when seven or fewer; else the first and the last, the pages beside the one shown (the
    // first three or the last three near an end), and a gap for any run left out: a gap of one page
    // shows that page instead.
    std::set<int> pages;
    if (count <= 7) {
        for (int p = 1; p <= count; ++p)
            pages.insert(p);
    } else {
        // The set sorts the pages and drops duplicates. At either end it also holds 0 or count +
        // 1, which the loop below skips.
        pages = {1, count, current - 1, current, current + 1};
        if (current <= 3)
            pages.insert({2, 3});
        if (current >= count - 2)
            pages.insert({count - 2, count - 1});
    }
    int previous = 0;
    for (int p : pages) {
        if (p < 1 || p > count)
            continue;
        // Page 4 of 10 collects 1, 3, 4, 5 and 10: only page 2 is missing before 3, so it is
        // shown, while 6 to 9 become a gap.
        if (previous > 0 && p - previous == 2)
            out.push_back({ButtonKind::Page, previous + 1, false, usable});
        else if (previous > 0 && p - previous > 2)
            out.push_back({ButtonKind::Gap, 0, false, false});
        out.push_back({ButtonKind::Page, p, p == current, usable && p != current});
        previous = p;
    }
    out.push_back({ButtonKind::Next, current + 1, false, usable && !atEnd()});
    return out;
}

QVariantList PagedList::buttons() const {
    QVariantList out;
    for (const Button& b : buttonList())
        out << QVariantMap{{QStringLiteral("kind"), kindName(b.kind)},
                           {QStringLiteral("page"), b.page},
                           {QStringLiteral("current"), b.current},
                           {QStringLiteral("enabled"), b.enabled},
                           {QStringLiteral("label"), buttonLabel(b)}};
    return out;
}

void PagedList::setTotal(qint64 total) {
    total = std::max<qint64>(0, total);
    // An unchanged total still goes through on the first call or after loading, because those
    // states change what is shown.
    if (known_ && !loading_ && total == total_)
        return;
    loading_ = false;
    known_ = true;
    total_ = total;
    // A smaller total pulls the page back: from page 5, 41 rows at 20 lead to page 3. Only changed
    // is emitted, not pageChosen.
    page_ = page();
    emit changed();
}

void PagedList::setLoading() {
    if (loading_)
        return;
    loading_ = true;
    emit changed();
}

// Works during loading as well, and doesn't emit pageChosen, so a listener to that signal alone
// won't notice the return to page 1.
void PagedList::reset() {
    if (page_ == 1)
        return;
    page_ = 1;
    emit changed();
}

void PagedList::goTo(int page) {
    if (loading_)
        return;
    const int to = std::clamp(page, 1, pageCount());
    if (to == this->page())
        return;
    // Stored before the signals, so their handlers already see the new page.
    page_ = to;
    emit changed();
    emit pageChosen(to);
}

} // namespace glimmerpad
