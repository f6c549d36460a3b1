#pragma once

#include "shared/l10n/locale_resolution.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTranslator>
#include <QtQml/qqmlregistration.h>

#include <memory>

class QJSEngine;
class QQmlEngine;

namespace glimmerpad {

// The catalogue of every text the user sees, in English, Traditional Chinese and Simplified
// Chinese. The texts live in the Qt Linguist catalogues under translations/; this object picks
// the active one, installs it, and re-translates every open screen of every engine at once.
// Plain messages are properties (they notify on a language change); parameterised messages
// are functions. `tr3` picks one of three inline texts by the active catalogue, never by the
// locale.
class AppLocalizations : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Language language READ language NOTIFY languageChanged)
    Q_PROPERTY(QString localeName READ localeName NOTIFY languageChanged)
    Q_PROPERTY(QString changeDue READ changeDue NOTIFY languageChanged)
    Q_PROPERTY(QString maxPrefix READ maxPrefix NOTIFY languageChanged)
    Q_PROPERTY(QString cancel READ cancel NOTIFY languageChanged)
    Q_PROPERTY(QString ok READ ok NOTIFY languageChanged)
    Q_PROPERTY(QString close READ close NOTIFY languageChanged)
    Q_PROPERTY(QString vipLabel READ vipLabel NOTIFY languageChanged)
    Q_PROPERTY(QString allergyLabel READ allergyLabel NOTIFY languageChanged)

public:
    enum class Language { English, TraditionalChinese, SimplifiedChinese };
    Q_ENUM(Language)

    static AppLocalizations& instance();
    static AppLocalizations* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    Language language() const { return Language(int(language_)); }
    AppLanguage appLanguage() const { return language_; }
    QString localeName() const { return localeNameOf(language_); }

    // Makes a catalogue active: installs it and re-translates every registered engine.
    void setLanguage(AppLanguage language);
    // The language setting's tag ("en", "zh", "zh-Hans"); empty counts as "en".
    Q_INVOKABLE void setLanguageTag(const QString& tag);
    // Until the setting has been read: the platform's preferred locales, most preferred first.
    void usePlatformLocales(const QStringList& names);

    // Screens below these engines follow language changes.
    void registerEngine(QQmlEngine* engine);

    Q_INVOKABLE QString tr3(const QString& en, const QString& hant, const QString& hans) const;

    // Plain messages.
    QString changeDue() const;
    QString maxPrefix() const;
    QString cancel() const;
    QString ok() const;
    QString close() const;
    QString vipLabel() const;
    QString allergyLabel() const;

    // Parameterised messages.
    Q_INVOKABLE QString bookingGuestTab(int guestNumber) const;
    Q_INVOKABLE QString dashboardStaffStatusBusyWith(const QString& customerName) const;
    Q_INVOKABLE QString depositCfgStaffCount(int count) const;
    Q_INVOKABLE QString depositCfgServicesCount(int count) const;
    Q_INVOKABLE QString pendingSaleAlreadyRecordedBody(qint64 ticket, const QString& amount, const QString& ref) const;
    Q_INVOKABLE QString pendingSaleOwnerResolvedBody(qint64 ticket, const QString& amount, const QString& ref) const;
    Q_INVOKABLE QString pendingSaleOwnerRefundedBody(qint64 ticket, const QString& amount, const QString& ref) const;
    Q_INVOKABLE QString pendingSaleEgiftAmountMismatchBody(qint64 ticket, const QString& amount, const QString& ref) const;
    Q_INVOKABLE QString pendingSaleLoginUnconfirmedBody(qint64 ticket, const QString& amount, const QString& ref) const;
    Q_INVOKABLE QString pendingSaleLoginApprovedBody(qint64 ticket, const QString& amount, const QString& ref) const;
    Q_INVOKABLE QString pendingSaleUnconfirmedSameTicketBody(qint64 ticket, const QString& amount, const QString& ref) const;
    Q_INVOKABLE QString pendingSaleUnconfirmedKeptBody(qint64 ticket, const QString& amount, const QString& ref) const;
    Q_INVOKABLE QString pendingSaleUnrecordedSameTicketBody(qint64 ticket, const QString& amount, const QString& ref) const;
    Q_INVOKABLE QString pendingSaleApprovedUnrecordedBody(qint64 ticket, const QString& amount, const QString& ref) const;
    Q_INVOKABLE QString pendingSaleRecoveryBody(qint64 ticket, const QString& amount, const QString& ref) const;

signals:
    void languageChanged();

private:
    AppLocalizations();
    void install(AppLanguage language);
    static QString text(const char* source, const char* id, int n = -1);
    static QString plural(int count, const char* zeroSource, const char* zeroId, const char* otherSource, const char* otherId);
    static QString pendingSale(const char* source, const char* id, qint64 ticket, const QString& amount, const QString& ref);

    AppLanguage language_ = AppLanguage::English;
    std::unique_ptr<QTranslator> translator_;
    QList<QPointer<QQmlEngine>> engines_;
};

// The active catalogue's language, for texts made in C++ below the screens.
AppLanguage activeLanguage();
// One of three inline texts in the active catalogue's language (QML: Loc.tr3).
QString tr3(const QString& en, const QString& hant, const QString& hans);

} // namespace glimmerpad
