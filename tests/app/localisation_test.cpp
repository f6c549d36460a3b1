/*
 * Checks how the app chooses between English, Traditional Chinese and Simplified Chinese, and what
 * its texts read in each. Resolution of locale lists and setting tags is tested as plain calls,
 * input to result. Message tests first switch the process-wide active language and then ask for a
 * text, so the switch has to come before the call, and English has to be back before the next test
 * starts. One test follows a switch through to live QML bindings in two engines, another counts
 * the change signals. Date and time texts take their language as an argument and so leave the
 * shared state alone.
 */
#include "shared/l10n/app_localizations.h"
#include "shared/l10n/count_text.h"
#include "core/utils/date_time_text.h"
#include "shared/l10n/locale_resolution.h"
#include "qml_harness.h"

#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace glimmerpad;

namespace {

// Turns a language into a name so that EXPECT_STREQ prints readable words on a mismatch. The
// switch has no default, which lets compilers warn when a new enumerator is not handled; "?" is
// reached only by a value outside the three cases.
const char* nameOf(AppLanguage l) {
    switch (l) {
    case AppLanguage::English: return "English";
    case AppLanguage::TraditionalChinese: return "Traditional";
    case AppLanguage::SimplifiedChinese: return "Simplified";
    }
    return "?";
}

// Restores English after each test: the catalogue is process-wide.
class Localisation : public ::testing::Test {
protected:
    // Runs even when a test stopped early on a failed ASSERT, so a Chinese catalogue cannot leak
    // into a later test that expects English.
    void TearDown() override { setActiveLanguage(AppLanguage::English); }
};

} // namespace

// Covers the choice from a system's ordered locale list. An exact match beats a language-only one
// found later in the list: for ko_KR, en_US, zh_Hans nothing fits ko_KR, en_US fits English by
// language alone and is held back, then zh_Hans fits exactly and wins. In fr, zh_TW the held match
// is used because nothing better follows. With no match at all, or an empty list, the result is
// English.
TEST(LocaleResolution, PlatformLocalesPickACatalogue) {
    struct Case { QStringList preferred; AppLanguage expected; };
    const Case cases[] = {
        {{"en"}, AppLanguage::English},
        {{"en_US"}, AppLanguage::English},
        {{"en-GB"}, AppLanguage::English},
        {{"zh"}, AppLanguage::TraditionalChinese},
        {{"zh_TW"}, AppLanguage::TraditionalChinese},
        {{"zh_HK"}, AppLanguage::TraditionalChinese},
        {{"zh_Hant"}, AppLanguage::TraditionalChinese},
        {{"zh-Hant-TW"}, AppLanguage::TraditionalChinese},
        // A country without a script never selects Simplified, mainland China included.
        {{"zh_CN"}, AppLanguage::TraditionalChinese},
        {{"zh_Hans"}, AppLanguage::SimplifiedChinese},
        {{"zh-Hans-CN"}, AppLanguage::SimplifiedChinese},
        {{"fr"}, AppLanguage::English},
        {{"fr_FR"}, AppLanguage::English},
        {{"fr", "zh_Hans"}, AppLanguage::SimplifiedChinese},
        {{"fr", "zh_TW"}, AppLanguage::TraditionalChinese},
        {{"zh_TW", "zh_Hans"}, AppLanguage::SimplifiedChinese},  // same language next: the better match wins
        {{"zh_TW", "en"}, AppLanguage::TraditionalChinese},
        // Only the first locale takes a language-only match at once; a later one keeps looking.
        {{"ko_KR", "en_US", "zh_Hans"}, AppLanguage::SimplifiedChinese},
        {{"ko_KR", "en_US", "fr"}, AppLanguage::English},
        {{"ko_KR", "zh_CN", "en"}, AppLanguage::English},
        {{}, AppLanguage::English},
    };
    for (const Case& c : cases) {
        // Every row fails at the same source line, so the joined list in the trace is what tells
        // which row broke.
        SCOPED_TRACE(c.preferred.join(",").toStdString());
        EXPECT_STREQ(nameOf(languageForPlatformLocales(c.preferred)), nameOf(c.expected));
    }
}

// A saved setting is a single tag, not a list, and the empty tag means English. A bare zh and
// zh-Hant both give Traditional; only the Hans script leads to Simplified.
TEST(LocaleResolution, SettingTagsSplitAtHyphenWithScriptSecond) {
    struct Case { const char* tag; AppLanguage expected; };
    const Case cases[] = {
        {"en", AppLanguage::English},
        {"", AppLanguage::English},
        {"zh", AppLanguage::TraditionalChinese},
        {"zh-Hans", AppLanguage::SimplifiedChinese},
        {"zh-Hans-CN", AppLanguage::SimplifiedChinese},
        {"zh-Hant", AppLanguage::TraditionalChinese},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_STREQ(nameOf(languageForSetting(QString::fromLatin1(c.tag))), nameOf(c.expected));
    }
    // The third part is dropped: CN is in the tag, yet the country field stays empty.
    EXPECT_EQ(parseLanguageSetting(QStringLiteral("zh-Hans-CN")), (LocaleId{"zh", "Hans", {}}));
}

// The strict lookup, unlike the two resolvers above, does not fall back to English for a language
// without a catalogue but throws. Within Chinese it is lenient: the unsupported script Latn still
// gives Traditional.
TEST(LocaleResolution, LookupRefusesOtherLanguagesByName) {
    EXPECT_EQ(lookupAppLocalizations({"zh", "Latn", {}}), AppLanguage::TraditionalChinese);
    try {
        lookupAppLocalizations({"fr", {}, "FR"});
        // Reached only if the lookup returned. FAIL ends the test here by returning rather than
        // throwing, so the catch below does not swallow it.
        FAIL() << "no catalogue for French";
    } catch (const std::invalid_argument& e) {
        // The message must name the refused locale, with language and country joined by an
        // underscore.
        EXPECT_NE(std::string(e.what()).find("fr_FR"), std::string::npos);
    }
    // Traditional is plain zh, without a script, and Simplified carries zh_Hans.
    EXPECT_EQ(localeNameOf(AppLanguage::SimplifiedChinese), QStringLiteral("zh_Hans"));
    EXPECT_EQ(localeNameOf(AppLanguage::TraditionalChinese), QStringLiteral("zh"));
}

// Zero has a sentence of its own instead of a plural with 0 in it. English uses the singular for
// exactly 1, so 21 takes the plural although it ends in 1. Chinese has one form for every count
// above zero, which is why 1 and 5 differ only in the number.
TEST_F(Localisation, CountMessagesUseZeroThenLanguagePluralForms) {
    struct Case { AppLanguage language; int n; const char* staff; const char* services; };
    const Case cases[] = {
        {AppLanguage::English, 0, "No staff marked yet", "No services marked yet"},
        {AppLanguage::English, 1, "1 staff member marked", "1 service marked"},
        {AppLanguage::English, 2, "2 staff members marked", "2 services marked"},
        {AppLanguage::English, 21, "21 staff members marked", "21 services marked"},
        {AppLanguage::TraditionalChinese, 0, "尚未標記任何員工", "尚未標記任何服務"},
        {AppLanguage::TraditionalChinese, 1, "已標記 1 位員工", "已標記 1 項服務"},
        {AppLanguage::TraditionalChinese, 5, "已標記 5 位員工", "已標記 5 項服務"},
        {AppLanguage::SimplifiedChinese, 0, "尚未标记任何员工", "尚未标记任何服务"},
        {AppLanguage::SimplifiedChinese, 1, "已标记 1 位员工", "已标记 1 项服务"},
        {AppLanguage::SimplifiedChinese, 3, "已标记 3 位员工", "已标记 3 项服务"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(nameOf(c.language)) + " " + std::to_string(c.n));
        setActiveLanguage(c.language);
        // The expected texts are UTF-8 bytes in the source; decoding them as Latin-1 would garble
        // the Chinese.
        EXPECT_EQ(AppLocalizations::depositCfgStaffCount(c.n), QString::fromUtf8(c.staff));
        EXPECT_EQ(AppLocalizations::depositCfgServicesCount(c.n), QString::fromUtf8(c.services));
    }
}

// Compares whole sentences, so a placeholder filled with the wrong argument shows up in any
// language, even where the word order differs. The reference holds "%1" on purpose: with chained
// QString::arg calls, a later call would take it for an open placeholder and write another value
// into it. The name with <b> must likewise come back unchanged, without escaping.
TEST_F(Localisation, ParameterisedMessagesInAllThreeLanguages) {
    struct Case { AppLanguage language; const char* guest; const char* busy; const char* recovery; const char* recorded; };
    const Case cases[] = {
        {AppLanguage::English, "Guest 3", "with Amy <b>",
         "The app closed while a card transaction was in progress for ticket #1042 ($12.50, ref R-7%1). Check the "
         "terminal or merchant portal to see whether it went through, then record the result manually before continuing.",
         "The card charge of $12.50 taken for ticket #1042 (ref R-7%1) is already recorded on the main device, so it "
         "was not recorded again and the card was not charged again. It has been removed from this device. Close this "
         "payment and open ticket #1042 again to see what is still due before taking another payment."},
        {AppLanguage::TraditionalChinese, "客人 3", "正在服務 Amy <b>",
         "上次刷卡操作進行到一半時 App 被關閉（訂單 #1042，金額 $12.50，單號 R-7%1）。請先至刷卡機或商戶後台確認該筆交易是否成功，並手動補記後再繼續。",
         "為工單 #1042 刷的 $12.50（單號 R-7%1）主機已經記帳了，所以這次沒有重複記帳，也沒有再刷卡，已從本機移除。請先關閉這次付款，重新打開工單 #1042 確認還要收多少，再收款。"},
        {AppLanguage::SimplifiedChinese, "客人 3", "正在服务 Amy <b>",
         "上次刷卡操作进行到一半时 App 被关闭（订单 #1042，金额 $12.50，单号 R-7%1）。请先至刷卡机或商户后台确认该笔交易是否成功，并手动补记后再继续。",
         "为工单 #1042 刷的 $12.50（单号 R-7%1）主机已经记账了，所以这次没有重复记账，也没有再刷卡，已从本机移除。请先关闭这次付款，重新打开工单 #1042 确认还要收多少，再收款。"},
    };
    const QString amount = QStringLiteral("$12.50");
    const QString ref = QStringLiteral("R-7%1");  // a "%1" inside an argument stays literal
    for (const Case& c : cases) {
        SCOPED_TRACE(nameOf(c.language));
        setActiveLanguage(c.language);
        EXPECT_EQ(AppLocalizations::bookingGuestTab(3), QString::fromUtf8(c.guest));
        EXPECT_EQ(AppLocalizations::dashboardStaffStatusBusyWith(QStringLiteral("Amy <b>")), QString::fromUtf8(c.busy));
        EXPECT_EQ(AppLocalizations::pendingSaleRecoveryBody(1042, amount, ref), QString::fromUtf8(c.recovery));
        EXPECT_EQ(AppLocalizations::pendingSaleAlreadyRecordedBody(1042, amount, ref), QString::fromUtf8(c.recorded));
    }
}

// Runs every listed notice through one function pointer type, which works because they share the
// ticket, amount and reference parameters. A new notice is covered only once it is added to the
// table.
TEST_F(Localisation, EveryPendingSaleNoticeIsTranslatedAndFilled) {
    using Fn = QString (*)(qint64, const QString&, const QString&);
    const Fn notices[] = {
        &AppLocalizations::pendingSaleAlreadyRecordedBody, &AppLocalizations::pendingSaleOwnerResolvedBody,
        &AppLocalizations::pendingSaleOwnerRefundedBody, &AppLocalizations::pendingSaleEgiftAmountMismatchBody,
        &AppLocalizations::pendingSaleLoginUnconfirmedBody, &AppLocalizations::pendingSaleLoginApprovedBody,
        &AppLocalizations::pendingSaleUnconfirmedSameTicketBody, &AppLocalizations::pendingSaleUnconfirmedKeptBody,
        &AppLocalizations::pendingSaleUnrecordedSameTicketBody, &AppLocalizations::pendingSaleApprovedUnrecordedBody,
        &AppLocalizations::pendingSaleRecoveryBody,
    };
    for (const Fn fn : notices) {
        setActiveLanguage(AppLanguage::English);
        // The text is built at the moment of the call and the returned string does not follow
        // later switches, so each language needs its own switch and call.
        const QString en = fn(77, QStringLiteral("$9.99"), QStringLiteral("ABC"));
        setActiveLanguage(AppLanguage::TraditionalChinese);
        const QString hant = fn(77, QStringLiteral("$9.99"), QStringLiteral("ABC"));
        setActiveLanguage(AppLanguage::SimplifiedChinese);
        const QString hans = fn(77, QStringLiteral("$9.99"), QStringLiteral("ABC"));
        SCOPED_TRACE(en.toStdString());
        for (const QString& text : {en, hant, hans}) {
            EXPECT_TRUE(text.contains(QStringLiteral("#77")));
            EXPECT_TRUE(text.contains(QStringLiteral("$9.99")));
            EXPECT_TRUE(text.contains(QStringLiteral("ABC")));
            // None of the arguments contains a percent sign, so one left in the text means an
            // unfilled placeholder. It also means these notices cannot use a literal percent sign.
            EXPECT_FALSE(text.contains(QLatin1Char('%')));
        }
        // A missing translation that fell back to the English text would make these two equal.
        EXPECT_NE(en, hant);
        EXPECT_NE(hant, hans);
    }
}

// Compares two sources of text under the same switch: tr3 picks from the three strings handed to
// it, while ok() reads the catalogue. The tag fr shows that switching by tag falls back to
// English, where the strict lookup would throw.
TEST_F(Localisation, InlineTextsFollowTheActiveCatalogue) {
    const QString en = QStringLiteral("Save"), hant = QString::fromUtf8("儲存"), hans = QString::fromUtf8("保存");
    setActiveLanguageTag(QStringLiteral("zh"));
    EXPECT_EQ(AppLocalizations::tr3(en, hant, hans), hant);
    EXPECT_EQ(AppLocalizations::localeName(), QStringLiteral("zh"));
    setActiveLanguageTag(QStringLiteral("zh-Hans"));
    EXPECT_EQ(AppLocalizations::tr3(en, hant, hans), hans);
    EXPECT_EQ(AppLocalizations::ok(), QString::fromUtf8("确认"));
    setActiveLanguageTag(QStringLiteral("fr"));
    EXPECT_EQ(AppLocalizations::tr3(en, hant, hans), en);
    EXPECT_EQ(AppLocalizations::ok(), QStringLiteral("OK"));
}

TEST_F(Localisation, SwitchingLanguageRetranslatesTheScreensOfEveryEngine) {
    // Two windows, each with an engine (and a catalogue object) of its own: one switch reaches both.
    test::QmlHarness first(QSize(400, 200));
    test::QmlHarness second(QSize(400, 200));
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("Probe.qml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Each Text gets its string by a different route: a Loc call with inline texts, a direct
    // catalogue lookup, a Loc call with a count, and a Loc property. The qsTranslate binding reads
    // nothing from Loc, so a change signal from that object alone would not refresh it.
    file.write("import QtQuick\nimport Glimmerpad\nColumn {\n"
               " Text { objectName: 'inline'; text: Loc.tr3('Save', '儲存', '保存') }\n"
               " Text { objectName: 'catalogue'; text: qsTranslate('AppLocalizations', 'Cancel', 'cancel') }\n"
               " Text { objectName: 'plural'; text: Loc.depositCfgStaffCount(1) }\n"
               " Text { objectName: 'plain'; text: Loc.ok }\n}\n");
    // Flushes the buffered bytes to disk; without it the engines could load an empty or partial
    // file.
    file.close();
    ASSERT_TRUE(first.loadUrl(QUrl::fromLocalFile(file.fileName())));
    ASSERT_TRUE(second.loadUrl(QUrl::fromLocalFile(file.fileName())));
    EXPECT_NE(AppLocalizations::of(*first.view().engine()), AppLocalizations::of(*second.view().engine()));
    // Reads the property afresh on each call, so the same helper serves before and after a switch.
    const auto text = [](test::QmlHarness& h, const char* name) {
        return h.find(QString::fromLatin1(name))->property("text").toString();
    };
    EXPECT_EQ(text(first, "inline"), QStringLiteral("Save"));
    EXPECT_EQ(text(first, "catalogue"), QStringLiteral("Cancel"));
    EXPECT_EQ(text(first, "plural"), QStringLiteral("1 staff member marked"));

    // Nothing is reloaded from here on: the same items must show new text as soon as the switch
    // returns.
    setActiveLanguageTag(QStringLiteral("zh"));
    for (test::QmlHarness* h : {&first, &second}) {
        EXPECT_EQ(text(*h, "inline"), QString::fromUtf8("儲存"));
        EXPECT_EQ(text(*h, "catalogue"), QString::fromUtf8("取消"));
        EXPECT_EQ(text(*h, "plural"), QString::fromUtf8("已標記 1 位員工"));
        EXPECT_EQ(text(*h, "plain"), QString::fromUtf8("確認"));
    }

    // Goes straight from one Chinese catalogue to the other, without English in between.
    setActiveLanguageTag(QStringLiteral("zh-Hans"));
    EXPECT_EQ(text(second, "inline"), QString::fromUtf8("保存"));
    EXPECT_EQ(text(second, "plain"), QString::fromUtf8("确认"));
}

// Counts notices across three calls: English to Traditional makes 1, Traditional again stays at 1,
// and back to English makes 2. The first count relies on the test starting in a language other
// than Traditional.
TEST_F(Localisation, EachSwitchIsToldOnceAndOnlyAChangeIsTold) {
    AppLocalizations heard(nullptr);
    // The spy records only what is emitted after it is attached, so it has to exist before the
    // first switch.
    QSignalSpy told(&heard, &AppLocalizations::languageChanged);
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(told.count(), 1) << "a new catalogue replaces the old one: one notice, not one per step";
    EXPECT_EQ(heard.language(), int(AppLanguage::TraditionalChinese));
    EXPECT_EQ(tr3(QStringLiteral("Save"), QString::fromUtf8("儲存"), QString::fromUtf8("保存")),
              QString::fromUtf8("儲存"));
    setActiveLanguage(AppLanguage::TraditionalChinese);
    EXPECT_EQ(told.count(), 1) << "the same language again changes nothing";
    setActiveLanguageTag(QStringLiteral("en"));
    EXPECT_EQ(told.count(), 2);
    EXPECT_EQ(AppLocalizations::cancel(), QStringLiteral("Cancel"));
}

// The caller supplies all four templates; the active language and the count select one, and the
// count replaces %1. Unlike the catalogue's count messages, zero has no sentence of its own here
// and takes the English plural, "0 open tickets".
TEST(CountText, EnglishTakesItsSingularForOneAndChineseReadsTheCount) {
    struct Case {
        AppLanguage language;
        long long count;
        const char* shown;
    };
    const Case cases[] = {
        {AppLanguage::English, 1, "1 open ticket"},
        {AppLanguage::English, 0, "0 open tickets"},
        {AppLanguage::English, 12, "12 open tickets"},
        {AppLanguage::TraditionalChinese, 1, "1 筆未結訂單"},
        {AppLanguage::SimplifiedChinese, 3, "3 笔未结订单"},
    };
    for (const Case& c : cases) {
        setActiveLanguage(c.language);
        EXPECT_EQ(countText(c.count, QStringLiteral("%1 open ticket"), QStringLiteral("%1 open tickets"),
                            QStringLiteral("%1 筆未結訂單"), QStringLiteral("%1 笔未结订单")),
                  QString::fromUtf8(c.shown));
    }
    // This test does not use the fixture, so it restores English itself. The loop uses only
    // non-fatal expectations, so a failed row does not skip this line.
    setActiveLanguage(AppLanguage::English);
}

TEST(DateTimeText, EachPatternReadsInItsLanguagesForm) {
    // Single-digit month and day reveal padding: Numeric gives 03/05/2025 where Date gives Mar 5,
    // 2025. The hour 15 must turn into 3 PM while the minute keeps its zero, 3:07.
    const QDateTime at(QDate(2025, 3, 5), QTime(15, 7));
    struct Case {
        DateTimePattern pattern;
        const char* english;
        const char* traditional;
        const char* simplified;
    };
    const Case cases[] = {
        {DateTimePattern::Month, "Mar", "3月", "3月"},
        {DateTimePattern::MonthDay, "Mar 5", "3月5日", "3月5日"},
        {DateTimePattern::Date, "Mar 5, 2025", "2025年3月5日", "2025年3月5日"},
        {DateTimePattern::WeekdayDate, "Wed, Mar 5, 2025", "2025年3月5日 週三", "2025年3月5日 周三"},
        {DateTimePattern::MonthYear, "March 2025", "2025年3月", "2025年3月"},
        {DateTimePattern::Time, "3:07 PM", "下午3:07", "下午3:07"},
        {DateTimePattern::MonthDayTime, "Mar 5, 3:07 PM", "3月5日 下午3:07", "3月5日 下午3:07"},
        {DateTimePattern::DayDotTime, "Mar 5 · 3:07 PM", "3月5日 · 下午3:07", "3月5日 · 下午3:07"},
        {DateTimePattern::DateTime, "Mar 5, 2025 3:07 PM", "2025年3月5日 下午3:07", "2025年3月5日 下午3:07"},
        {DateTimePattern::Numeric, "03/05/2025", "2025/03/05", "2025/03/05"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dateTimeText(at, c.pattern, AppLanguage::English), QString::fromUtf8(c.english));
        EXPECT_EQ(dateTimeText(at, c.pattern, AppLanguage::TraditionalChinese), QString::fromUtf8(c.traditional));
        EXPECT_EQ(dateTimeText(at, c.pattern, AppLanguage::SimplifiedChinese), QString::fromUtf8(c.simplified));
    }
    // The variants for a bare time or a bare date need no full QDateTime. Here 9:05 gets the
    // morning word and an unpadded hour.
    EXPECT_EQ(timeText(QTime(9, 5), AppLanguage::TraditionalChinese), QString::fromUtf8("上午9:05"));
    EXPECT_EQ(dateText(QDate(2025, 12, 31), DateTimePattern::MonthDay, AppLanguage::English), QStringLiteral("Dec 31"));
    // Morning in English, and the 12-hour clock past noon in Chinese.
    EXPECT_EQ(dateTimeText(QDateTime(QDate(2026, 12, 27), QTime(0, 30)), DateTimePattern::DateTime, AppLanguage::English),
              QStringLiteral("Dec 27, 2026 12:30 AM"));
    // Hour 13 becomes 1:00, with the afternoon word placed before the time instead of a PM after
    // it.
    EXPECT_EQ(dateTimeText(QDateTime(QDate(2026, 12, 27), QTime(13, 0)), DateTimePattern::DateTime,
                           AppLanguage::SimplifiedChinese),
              QString::fromUtf8("2026年12月27日 下午1:00"));
}
