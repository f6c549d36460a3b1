#pragma once

#include "shared/l10n/locale_resolution.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace glimmerpad {

// The active catalogue. Qt's translators belong to the process, so the catalogue does too: one
// language for every engine and every text made in C++. Installing another sends the application a
// LanguageChange event, which every engine's AppLocalizations turns into its languageChanged.
AppLanguage activeLanguage();
// Installs the language's catalogue (nothing happens when it is the active one already).
void setActiveLanguage(AppLanguage language);
// The language setting's tag ("en", "zh", "zh-Hans"); empty counts as "en", any other tag as English.
void setActiveLanguageTag(const QString& tag);
// Until the setting has been read: the platform's preferred locales, most preferred first.
void usePlatformLocales(const QStringList& names);
// One of three inline texts in the active catalogue's language (QML: Loc.tr3).
QString tr3(const QString& en, const QString& hant, const QString& hans);
// The same from three UTF-8 texts (the literals written in C++ sources).
QString tr3(const char* en, const char* hant, const char* hans);

// The catalogue as one QML engine sees it: every text the user sees, in English, Traditional
// Chinese and Simplified Chinese. The texts live in the Qt Linguist catalogues under translations/.
// Each engine makes its own (it is the engine's QML singleton, and the engine owns it); it follows
// the active catalogue and re-translates its engine when that changes. Plain messages are
// properties (they notify on a language change); parameterised messages are functions.
class AppLocalizations : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // The AppLanguage of the active catalogue, as a number.
    Q_PROPERTY(int language READ language NOTIFY languageChanged)
    Q_PROPERTY(QString localeName READ localeName NOTIFY languageChanged)
    Q_PROPERTY(QString changeDue READ changeDue NOTIFY languageChanged)
    Q_PROPERTY(QString maxPrefix READ maxPrefix NOTIFY languageChanged)
    Q_PROPERTY(QString cancel READ cancel NOTIFY languageChanged)
    Q_PROPERTY(QString ok READ ok NOTIFY languageChanged)
    Q_PROPERTY(QString close READ close NOTIFY languageChanged)
    Q_PROPERTY(QString vipLabel READ vipLabel NOTIFY languageChanged)
    Q_PROPERTY(QString allergyLabel READ allergyLabel NOTIFY languageChanged)

public:
    // `engine` is re-translated on a language change; none for one made in C++ only to hear of it.
    // No default: the engine makes its singleton through create(), which names the engine.
    explicit AppLocalizations(QQmlEngine* engine, QObject* parent = nullptr);
    ~AppLocalizations() override;
    static AppLocalizations* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);
    // The engine's own (made when first asked for).
    static AppLocalizations* of(QQmlEngine& engine);

    int language() const { return int(activeLanguage()); }
    static QString localeName() { return localeNameOf(activeLanguage()); }

    Q_INVOKABLE static void setLanguageTag(const QString& tag) { setActiveLanguageTag(tag); }
    Q_INVOKABLE static QString tr3(const QString& en, const QString& hant, const QString& hans) {
        return glimmerpad::tr3(en, hant, hans);
    }

    // Plain messages.
    static QString changeDue();
    static QString maxPrefix();
    static QString cancel();
    static QString ok();
    static QString close();
    static QString vipLabel();
    static QString allergyLabel();

    // Parameterised messages.
    Q_INVOKABLE static QString bookingGuestTab(int guestNumber);
    Q_INVOKABLE static QString dashboardStaffStatusBusyWith(const QString& customerName);
    Q_INVOKABLE static QString depositCfgStaffCount(int count);
    Q_INVOKABLE static QString depositCfgServicesCount(int count);
    Q_INVOKABLE static QString pendingSaleAlreadyRecordedBody(qint64 ticket, const QString& amount, const QString& ref);
    Q_INVOKABLE static QString pendingSaleOwnerResolvedBody(qint64 ticket, const QString& amount, const QString& ref);
    Q_INVOKABLE static QString pendingSaleOwnerRefundedBody(qint64 ticket, const QString& amount, const QString& ref);
    Q_INVOKABLE static QString pendingSaleEgiftAmountMismatchBody(qint64 ticket, const QString& amount,
                                                                  const QString& ref);
    Q_INVOKABLE static QString pendingSaleLoginUnconfirmedBody(qint64 ticket, const QString& amount,
                                                               const QString& ref);
    Q_INVOKABLE static QString pendingSaleLoginApprovedBody(qint64 ticket, const QString& amount, const QString& ref);
    Q_INVOKABLE static QString pendingSaleUnconfirmedSameTicketBody(qint64 ticket, const QString& amount,
                                                                    const QString& ref);
    Q_INVOKABLE static QString pendingSaleUnconfirmedKeptBody(qint64 ticket, const QString& amount, const QString& ref);
    Q_INVOKABLE static QString pendingSaleUnrecordedSameTicketBody(qint64 ticket, const QString& amount,
                                                                   const QString& ref);
    Q_INVOKABLE static QString pendingSaleApprovedUnrecordedBody(qint64 ticket, const QString& amount,
                                                                 const QString& ref);
    Q_INVOKABLE static QString pendingSaleRecoveryBody(qint64 ticket, const QString& amount, const QString& ref);

signals:
    void languageChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QString text(const char* source, const char* id, int n = -1);
    static QString plural(int count, const char* zeroSource, const char* zeroId, const char* otherSource, const char* otherId);
    static QString pendingSale(const char* source, const char* id, qint64 ticket, const QString& amount, const QString& ref);

    AppLanguage seen_;
    QPointer<QQmlEngine> engine_;
};

} // namespace glimmerpad
