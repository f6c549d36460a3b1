/*
 * Turns a stored tag or the platform's locale names into one of the three catalogues. Both routes
 * parse text into LocaleId values, match these against the supported list and map the winner to an
 * AppLanguage; they differ in the parser and in how many locales they offer. Matching answers with
 * a supported entry whatever it is given, so the lookup does not throw on either route.
 */
#include "shared/l10n/locale_resolution.h"

#include <QRegularExpression>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace glimmerpad {

LocaleId parseLanguageSetting(const QString& tag) {
    // Case is kept as written, unlike in parsePlatformLocale: "ZH" would match no supported
    // language and end at the fallback.
    const QStringList parts = tag.trimmed().split(QLatin1Char('-'));
    LocaleId id;
    id.language = parts.value(0);
    if (parts.size() >= 2)
        id.script = parts.at(1);
    return id;
}

LocaleId parsePlatformLocale(const QString& name) {
    static const QRegularExpression separators(QStringLiteral("[-_]"));
    // The encoding and modifier go first, so "zh_TW.UTF-8" is split as "zh_TW".
    const QString base = name.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    const QStringList parts = base.split(separators, Qt::SkipEmptyParts);
    LocaleId id;
    id.language = parts.value(0).toLower();
    for (int i = 1; i < parts.size(); ++i) {
        const QString& p = parts.at(i);
        bool digits = false;
        p.toInt(&digits);
        // A script counts only before the country, and its case is normalised because matching
        // compares exactly: "zh-hans" has to become "Hans".
        if (p.size() == 4 && !digits && id.script.isEmpty() && id.country.isEmpty())
            id.script = p.left(1).toUpper() + p.mid(1).toLower();
        else if ((p.size() == 2 || (p.size() == 3 && digits)) && id.country.isEmpty())
            id.country = p.toUpper();
    }
    return id;
}

QList<LocaleId> supportedLocales() {
    // Searches take the first hit, so plain "zh" must stay ahead of "Hans": "zh_TW" matches by
    // language alone and gets the plain entry.
    return {{QStringLiteral("en"), {}, {}}, {QStringLiteral("zh"), {}, {}}, {QStringLiteral("zh"), QStringLiteral("Hans"), {}}};
}

LocaleId resolveSupportedLocale(const QList<LocaleId>& preferred) {
    const QList<LocaleId> supported = supportedLocales();
    const auto find = [&](auto pred) -> std::optional<LocaleId> {
        for (const LocaleId& s : supported)
            if (pred(s))
                return s;
        return std::nullopt;
    };
    std::optional<LocaleId> languageMatch;
    std::optional<LocaleId> countryMatch;
    for (int i = 0; i < preferred.size(); ++i) {
        const LocaleId& user = preferred.at(i);
        if (auto m = find([&](const LocaleId& s) { return s == user; }))
            return *m;
        if (!user.script.isEmpty())
            if (auto m = find([&](const LocaleId& s) { return s.language == user.language && s.script == user.script; }))
                return *m;
        if (!user.country.isEmpty())
            if (auto m = find([&](const LocaleId& s) { return s.language == user.language && s.country == user.country; }))
                return *m;
        // A language-only match noted for an earlier preferred locale wins once this one has
        // nothing better to offer.
        if (languageMatch)
            return *languageMatch;
        if (auto m = find([&](const LocaleId& s) { return s.language == user.language; })) {
            languageMatch = m;
            // Only the most preferred locale takes a language-only match at once: a later one
            // keeps looking, since a still later locale may match exactly.
            const bool nextSameLanguage = i + 1 < preferred.size() && preferred.at(i + 1).language == user.language;
            // With "zh_TW" then "zh-Hans" the first locale only notes plain "zh" and waits, and
            // the second one's exact match wins. With "en_US" then "zh-Hans" English is returned
            // here at once.
            if (i == 0 && !nextSameLanguage)
                return *languageMatch;
        }
        if (!countryMatch && !user.country.isEmpty())
            countryMatch = find([&](const LocaleId& s) { return !s.country.isEmpty() && s.country == user.country; });
    }
    // A language match outranks a country match, whichever was noted first. With neither, as for
    // an empty list, the first supported locale is the answer.
    if (languageMatch)
        return *languageMatch;
    if (countryMatch)
        return *countryMatch;
    return supported.first();
}

AppLanguage lookupAppLocalizations(const LocaleId& locale) {
    if (locale.language == QLatin1String("zh"))
        return locale.script == QLatin1String("Hans") ? AppLanguage::SimplifiedChinese : AppLanguage::TraditionalChinese;
    if (locale.language == QLatin1String("en"))
        return AppLanguage::English;
    // The joined name serves only the message: language "fr" with country "CA" reads "fr_CA".
    QString name = locale.language;
    for (const QString& part : {locale.script, locale.country})
        if (!part.isEmpty())
            name += QLatin1Char('_') + part;
    throw std::invalid_argument("AppLocalizations has no catalogue for the locale \"" + name.toStdString() + "\"");
}

QString localeNameOf(AppLanguage language) {
    // Without a default case the compiler can warn when a new AppLanguage is not handled here.
    switch (language) {
    case AppLanguage::TraditionalChinese: return QStringLiteral("zh");
    case AppLanguage::SimplifiedChinese: return QStringLiteral("zh_Hans");
    case AppLanguage::English: break;
    }
    return QStringLiteral("en");
}

AppLanguage languageForSetting(const QString& tag) {
    // Only one locale is offered, so a language-only match is taken at once: "zh-Hant" resolves to
    // plain "zh", which is Traditional.
    return lookupAppLocalizations(resolveSupportedLocale({parseLanguageSetting(tag.isEmpty() ? QStringLiteral("en") : tag)}));
}

AppLanguage languageForPlatformLocales(const QStringList& names) {
    QList<LocaleId> preferred;
    for (const QString& n : names)
        preferred << parsePlatformLocale(n);
    // The order of the names is their priority and must be kept; an empty list gives English.
    return lookupAppLocalizations(resolveSupportedLocale(preferred));
}

} // namespace glimmerpad
