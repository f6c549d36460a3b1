// The pages of a list and its pager: the range staff read, the buttons, moving between pages, loading.

#include "shared/l10n/app_localizations.h"
#include "shared/ui/paged_list.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace glimmerpad;

namespace {

using Kind = PagedList::ButtonKind;

// The buttons as staff read them: "<", the page numbers ("[3]" for the page shown), "...", ">",
// each in parentheses when it leads nowhere.
QString pager(const PagedList& pages) {
    QStringList out;
    for (const PagedList::Button& b : pages.buttonList()) {
        QString t = b.kind == Kind::Previous ? QStringLiteral("<")
                  : b.kind == Kind::Next     ? QStringLiteral(">")
                  : b.kind == Kind::Gap      ? QStringLiteral("...")
                  : b.current                ? QStringLiteral("[%1]").arg(b.page)
                                             : QString::number(b.page);
        // Only arrows and other page numbers get parentheses; a gap and the page shown have their
        // own marks already.
        if (!b.enabled && b.kind != Kind::Gap && !b.current)
            t = QStringLiteral("(%1)").arg(t);
        out << t;
    }
    return out.join(u' ');
}

} // namespace

TEST(PagedList, ShowsTheNearPagesWithGapsBetween) {
    struct Case { int page; qint64 rows; const char* shown; };
    // At 20 rows a page, 200 rows make 10 pages and 140 make 7, which are all shown. A gap stands
    // for two pages or more: on page 4 the lone page 2 is printed, while on page 5 pages 2 and 3
    // become "...". One page or none needs no pager.
    const Case cases[] = {
        {1, 200, "(<) [1] 2 3 ... 10 >"},
        {4, 200, "< 1 2 3 [4] 5 ... 10 >"},
        {5, 200, "< 1 ... 4 [5] 6 ... 10 >"},
        {7, 200, "< 1 ... 6 [7] 8 9 10 >"},
        {10, 200, "< 1 ... 8 9 [10] (>)"},
        {1, 160, "(<) [1] 2 3 ... 8 >"},
        {2, 140, "< 1 [2] 3 4 5 6 7 >"},
        {1, 20, ""},
        {1, 0, ""},
    };
    for (const Case& c : cases) {
        PagedList pages(20);
        // The total must come before goTo, because a list that is still loading does not move.
        pages.setTotal(c.rows);
        pages.goTo(c.page);
        EXPECT_EQ(pager(pages), QString::fromUtf8(c.shown)) << "page " << c.page << " of " << c.rows << " rows";
    }
}

TEST(PagedList, MovesPageByPageToTheEndAndNoFurther) {
    setActiveLanguage(AppLanguage::English);
    PagedList pages(20);
    QSignalSpy chosen(&pages, &PagedList::pageChosen);
    EXPECT_EQ(pages.rangeText(), QStringLiteral("Loading data..."));
    EXPECT_TRUE(pages.loading());
    EXPECT_TRUE(pages.buttonList().empty());
    pages.next();
    EXPECT_EQ(chosen.count(), 0) << "nothing is asked for before the rows are there";

    pages.setTotal(45);
    EXPECT_FALSE(pages.loading());
    EXPECT_EQ(pages.rangeText(), QStringLiteral("1–20 of 45"));
    EXPECT_FALSE(pages.atEnd());
    pages.next();
    ASSERT_EQ(chosen.count(), 1);
    // takeFirst also empties the spy, so later counts start from zero.
    EXPECT_EQ(chosen.takeFirst().at(0).toInt(), 2);
    EXPECT_EQ(pages.rangeText(), QStringLiteral("21–40 of 45"));
    // Rows count from 0 and endRow is exclusive: page 2 is rows 20 to 39, shown to staff as 21–40.
    EXPECT_EQ(pages.firstRow(), 20);
    EXPECT_EQ(pages.endRow(), 40);
    pages.next();
    EXPECT_EQ(pages.rangeText(), QStringLiteral("41–45 of 45"));
    EXPECT_TRUE(pages.atEnd());
    EXPECT_EQ(pager(pages), QStringLiteral("< 1 2 [3] (>)"));
    chosen.clear();
    pages.next();
    // A page beyond the last is ignored and sends no signal.
    pages.goTo(9);
    EXPECT_EQ(chosen.count(), 0) << "the last page is the end";
    EXPECT_EQ(pages.page(), 3);

    pages.setTotal(30);  // rows went while the last page was shown
    // 30 rows leave two pages, so page 3 falls back to page 2.
    EXPECT_EQ(pages.page(), 2);
    EXPECT_EQ(pages.rangeText(), QStringLiteral("21–30 of 30"));
    pages.previous();
    pages.previous();
    EXPECT_EQ(pages.page(), 1);
    // The one signal is the step from 2 to 1. Neither the fallback above nor the second previous()
    // sent any.
    EXPECT_EQ(chosen.count(), 1) << "and the first page the start";

    pages.setTotal(1234);
    // 1234 rows make 62 pages, and the last starts at 61 × 20 + 1 = 1,221.
    pages.goTo(62);
    EXPECT_EQ(pages.rangeText(), QStringLiteral("1,221–1,234 of 1,234"));
    pages.reset();
    EXPECT_EQ(pages.page(), 1);
    setActiveLanguage(AppLanguage::TraditionalChinese);
    // reset() went back to page 1 but kept the total, and the text follows the language active at
    // the time of the call.
    EXPECT_EQ(pages.rangeText(), QStringLiteral("1–20／共 1,234"));
    pages.setTotal(0);
    EXPECT_EQ(pages.rangeText(), QStringLiteral("0–0／共 0"));
    setActiveLanguage(AppLanguage::English);
}

TEST(PagedList, APageBeingReadKeepsItsRangeAndLeadsNowhere) {
    setActiveLanguage(AppLanguage::English);
    PagedList pages(20);
    QSignalSpy chosen(&pages, &PagedList::pageChosen);
    pages.setTotal(60);
    pages.goTo(2);
    // Page and total stay while loading, but every button is disabled and goTo does nothing. The
    // next setTotal ends this, even with an unchanged total.
    pages.setLoading();
    EXPECT_TRUE(pages.loading());
    EXPECT_TRUE(pages.atEnd());
    EXPECT_EQ(pages.rangeText(), QStringLiteral("21–40 of 60"));
    EXPECT_EQ(pager(pages), QStringLiteral("(<) (1) [2] (3) (>)"));
    pages.goTo(3);
    EXPECT_EQ(pages.page(), 2);
    pages.setTotal(60);
    EXPECT_FALSE(pages.loading());
    pages.goTo(3);
    EXPECT_EQ(pages.page(), 3);
    // Page 2 and the last page 3; the goTo made while loading is not counted.
    EXPECT_EQ(chosen.count(), 2);
}
