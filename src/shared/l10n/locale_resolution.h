#pragma once

#include "core/utils/app_language.h"

#include <QList>
#include <QString>

namespace glimmerpad {

struct LocaleId {
    QString language;
    QString script;
    QString country;
    bool operator==(const LocaleId&) const = default;
};

// A language tag as the language setting stores it ("en", "zh", "zh-Hans"): split at "-"; the
// first part is the language, the second the script; further parts are ignored.
LocaleId parseLanguageSetting(const QString& tag);

// A locale name as the platform reports it ("en_US", "zh-Hant-TW", "zh_CN"): the subtags are
// told apart by their form (four letters: script; two letters or three digits: country).
LocaleId parsePlatformLocale(const QString& name);

// The supported locales in order; the first is the fallback.
QList<LocaleId> supportedLocales();

// Matches the preferred locales, most preferred first, against the supported ones.
LocaleId resolveSupportedLocale(const QList<LocaleId>& preferred);

// The catalogue of a locale: "zh" with script "Hans" is Simplified, any other "zh" Traditional,
// "en" English. Any other language throws std::invalid_argument naming the locale.
AppLanguage lookupAppLocalizations(const LocaleId& locale);

// The catalogue's locale name, which also selects its plural rules: "en", "zh", "zh_Hans".
QString localeNameOf(AppLanguage language);

// The language the setting's tag selects.
AppLanguage languageForSetting(const QString& tag);
// The language the platform's preferred locales select (used until the setting has been read).
AppLanguage languageForPlatformLocales(const QStringList& names);

} // namespace glimmerpad
