/*
 * Chooses the interface language and serves the texts in it. One record for the whole process
 * holds the language and its translator; reading or setting the language installs a catalogue when
 * one is needed, and the application then receives a LanguageChange. An AppLocalizations object
 * filters that event, tells its listeners once per change of language and has its engine read its
 * texts again. The text methods look a text up by its English source and an id, and show the
 * source when no translation is found.
 */
#include "shared/l10n/app_localizations.h"

#include "shared/l10n/app_fonts.h"
#include "shared/platform/engine_singletons.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLocale>
#include <QLoggingCategory>
#include <QQmlEngine>
#include <QTranslator>

#include <optional>
#include <utility>

Q_LOGGING_CATEGORY(lcL10n, "glimmerpad.l10n")

namespace glimmerpad {

namespace {

// English leaves the switch and shares the final return. With no default case, a compiler can warn
// when a language is added without a file.
QString catalogueFile(AppLanguage language) {
    switch (language) {
    case AppLanguage::TraditionalChinese: return QStringLiteral(":/i18n/glimmerpad_zh_Hant.qm");
    case AppLanguage::SimplifiedChinese: return QStringLiteral(":/i18n/glimmerpad_zh_Hans.qm");
    case AppLanguage::English: break;
    }
    return QStringLiteral(":/i18n/glimmerpad_en.qm");
}

// The installed catalogue. Qt keeps the translators of the process; this keeps which one is ours.
struct InstalledCatalogue {
    // Empty until a language is first read or set.
    std::optional<AppLanguage> language;
    // Null while no application exists, and again once the application, its parent, has deleted
    // it; either way the next read with an application running installs a new one.
    QPointer<QTranslator> translator;
};

InstalledCatalogue& installedCatalogue() {
    static InstalledCatalogue c;
    return c;
}

// Records the language, then swaps the translator and makes sure that at least one LanguageChange
// reaches the application. The language is stored first because listeners call activeLanguage()
// while this is still running.
void installCatalogue(AppLanguage language) {
    InstalledCatalogue& c = installedCatalogue();
    c.language = language;
    // Set ahead of the event, so that listeners redrawing on it already get the right Chinese
    // faces.
    AppFonts::applyLanguage(language);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return; // installed with the first change once the application exists
    auto* fresh = new QTranslator(app);
    // A catalogue that fails to load is still kept as the current translator, though not
    // installed. Reads then show the English source texts, and activeLanguage() does not try to
    // load it again each time.
    const bool loaded = fresh->load(catalogueFile(language));
    if (!loaded)
        qCWarning(lcL10n) << "[AppLocalizations] catalogue missing:" << catalogueFile(language);
    // Kept as ours before it is installed: the LanguageChange that installing sends reaches
    // listeners that read texts, and a read must find this catalogue, not install another one.
    QPointer<QTranslator> old = std::exchange(c.translator, fresh);
    bool told = loaded && QCoreApplication::installTranslator(fresh); // sends LanguageChange
    // The new one is installed before the old one goes: a listener never reads the source texts.
    if (old) {
        // The removal stands left of the || so that it runs even when told is already true. It
        // sends a LanguageChange of its own: if English was installed and the new file is missing,
        // the install is skipped but the removal still tells the listeners.
        told = QCoreApplication::removeTranslator(old) || told;
        delete old;
    }
    // Reached when nothing was installed or removed, as when the very first catalogue is missing.
    // The language has changed all the same, so the event is sent by hand.
    if (!told) {
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(app, &change);
    }
}

} // namespace

// Installs on demand in two cases: no language was chosen yet, or one was chosen before the
// application existed and its translator is still owed. Without an application the second case
// waits, and only the stored language is answered.
AppLanguage activeLanguage() {
    InstalledCatalogue& c = installedCatalogue();
    // Until the language setting has been read, the platform's preferred locales decide.
    if (!c.language || (!c.translator && QCoreApplication::instance()))
        installCatalogue(c.language.value_or(languageForPlatformLocales(QLocale::system().uiLanguages())));
    // Holds a value by now: installCatalogue() stores the language before it can return early.
    return *c.language;
}

void setActiveLanguage(AppLanguage language) {
    // The same language is a no-op only while its translator lives; a language set before the
    // application existed goes through again and gets its translator.
    const InstalledCatalogue& c = installedCatalogue();
    if (c.language == language && c.translator)
        return;
    installCatalogue(language);
}

void setActiveLanguageTag(const QString& tag) {
    // A tag that languageForSetting() rejects is logged and not thrown on to the caller, so a bad
    // setting still ends with a language chosen.
    try {
        setActiveLanguage(languageForSetting(tag));
    } catch (const std::exception& e) {
        // Only "en" and "zh" reach a catalogue; any other stored tag falls back to English.
        qCWarning(lcL10n) << "[AppLocalizations]" << e.what();
        setActiveLanguage(AppLanguage::English);
    }
}

// Replaces the current language with the one these locale names lead to, even if a setting chose
// it before.
void usePlatformLocales(const QStringList& names) {
    setActiveLanguage(languageForPlatformLocales(names));
}

// Takes its three texts from the caller and not from the catalogue; only the choice among them
// depends on the active language.
QString tr3(const QString& en, const QString& hant, const QString& hans) {
    return tr3(activeLanguage(), en, hant, hans);
}

// The literals are decoded as UTF-8, which the Chinese texts need.
QString tr3(const char* en, const char* hant, const char* hans) {
    return tr3(activeLanguage(), QString::fromUtf8(en), QString::fromUtf8(hant), QString::fromUtf8(hans));
}

// seen_ is read before the filter is installed, so a catalogue that this first read installs is
// not reported as a change. Without an application no filter is set, and this object then never
// announces one.
AppLocalizations::AppLocalizations(QQmlEngine* engine, QObject* parent)
    : QObject(parent), seen_(activeLanguage()), engine_(engine) {
    // A filter on the application sees what is sent to the application itself: the LanguageChange
    // of every catalogue installed, whichever engine's screen asked for it.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

AppLocalizations::~AppLocalizations() = default;

AppLocalizations* AppLocalizations::create(QQmlEngine* qmlEngine, QJSEngine*) {
    // The engine owns what its singleton's create() answers.
    return new AppLocalizations(qmlEngine);
}

AppLocalizations* AppLocalizations::of(QQmlEngine& engine) {
    return engineSingleton<AppLocalizations>(engine, "AppLocalizations");
}

bool AppLocalizations::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application is also shown events on their way to other objects, so the
    // receiver is checked as well as the type.
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance()) {
        // Installing one catalogue may send more than one event; each change is told once.
        const AppLanguage now = activeLanguage();
        // Going from English to Simplified Chinese sends one event for the install and one for the
        // removal: the first finds the languages different and tells it, the second finds them
        // equal. seen_ is updated before the signal, so an event caused by a listener does not
        // repeat it.
        if (now != seen_) {
            seen_ = now;
            emit languageChanged();
            if (engine_)
                engine_->retranslate();
        }
    }
    // The event is not consumed; the application still handles it.
    return QObject::eventFilter(watched, event);
}

// The id is the lookup's disambiguation, so equal English texts can have different translations.
// Source, id and context must match the catalogue entry exactly: rewording a source here without
// the catalogue brings back the English text.
QString AppLocalizations::text(const char* source, const char* id, int n) {
    return QCoreApplication::translate("AppLocalizations", source, id, n);
}

QString AppLocalizations::plural(int count, const char* zeroSource, const char* zeroId, const char* otherSource,
                                 const char* otherId) {
    // Exact-number forms come first: 0 has a text of its own in every language.
    if (count == 0)
        return text(zeroSource, zeroId);
    // The count both picks the plural form and replaces %n: from the English source, 3 gives "3
    // staff members marked".
    return text(otherSource, otherId, count);
}

// The ticket fills %1, the amount %2 and the reference %3, wherever and however often they stand
// in the text, so a translation may reorder them. With 42, "$18.50" and "R7", "charge of %2 for
// ticket #%1 (ref %3)" becomes "charge of $18.50 for ticket #42 (ref R7)". The amount arrives
// already formatted.
QString AppLocalizations::pendingSale(const char* source, const char* id, qint64 ticket, const QString& amount,
                                      const QString& ref) {
    // One pass over the template, so that a "%" inside the amount or the reference stays literal.
    return text(source, id).arg(QString::number(ticket), amount, ref);
}

QString AppLocalizations::changeDue() {
    return text("Change due", "changeDue");
}

// The trailing space is part of the text and of its lookup: the value is meant to follow it
// directly.
QString AppLocalizations::maxPrefix() {
    return text("Max ", "maxPrefix");
}

QString AppLocalizations::cancel() {
    return text("Cancel", "cancel");
}

QString AppLocalizations::ok() {
    return text("OK", "ok");
}

QString AppLocalizations::close() {
    return text("Close", "close");
}

QString AppLocalizations::vipLabel() {
    return text("VIP", "vipLabel");
}

QString AppLocalizations::allergyLabel() {
    return text("ALLERGY", "allergyLabel");
}

// The number is shown as given: 1 gives "Guest 1", so an index counted from 0 needs one added
// first.
QString AppLocalizations::bookingGuestTab(int guestNumber) {
    return text("Guest %1", "bookingGuestTab").arg(QString::number(guestNumber));
}

QString AppLocalizations::dashboardStaffStatusBusyWith(const QString& customerName) {
    return text("with %1", "dashboardStaffStatusBusyWith").arg(customerName);
}

// The zero text has an id of its own and no %n, so it is translated apart from the counted forms.
QString AppLocalizations::depositCfgStaffCount(int count) {
    return plural(count, "No staff marked yet", "depositCfgStaffCount (zero)",
                  "%n staff members marked", "depositCfgStaffCount");
}

QString AppLocalizations::depositCfgServicesCount(int count) {
    return plural(count, "No services marked yet", "depositCfgServicesCount (zero)",
                  "%n services marked", "depositCfgServicesCount");
}

QString AppLocalizations::pendingSaleAlreadyRecordedBody(qint64 ticket, const QString& amount, const QString& ref) {
    return pendingSale("The card charge of %2 taken for ticket #%1 (ref %3) is already recorded on the main device, so it was not recorded again and the card was not charged again. It has been removed from this device. Close this payment and open ticket #%1 again to see what is still due before taking another payment.", "pendingSaleAlreadyRecordedBody", ticket, amount, ref);
}

// This text and the refunded one below both allow a new charge on the terminal, because the
// earlier one was closed; the unconfirmed texts further down forbid it.
QString AppLocalizations::pendingSaleOwnerResolvedBody(qint64 ticket, const QString& amount, const QString& ref) {
    return pendingSale("The earlier card charge of %2 for ticket #%1 (ref %3) was closed by a manager in the owner queue on the main device, so it cannot pay this bill and has been removed from this device. Tap OK, then have the customer pay on the terminal again.", "pendingSaleOwnerResolvedBody", ticket, amount, ref);
}

QString AppLocalizations::pendingSaleOwnerRefundedBody(qint64 ticket, const QString& amount, const QString& ref) {
    return pendingSale("The earlier card charge of %2 for ticket #%1 (ref %3) was marked refunded in the owner queue on the main device, so it cannot pay this bill and has been removed from this device. Tap OK, then have the customer pay on the terminal again.", "pendingSaleOwnerRefundedBody", ticket, amount, ref);
}

// %2 stands twice on purpose: the card part must equal the amount already charged, so a
// translation has to keep both.
QString AppLocalizations::pendingSaleEgiftAmountMismatchBody(qint64 ticket, const QString& amount, const QString& ref) {
    return pendingSale("The card was already charged %2 for ticket #%1 (ref %3) while it was being paid with an e-gift, and this payment asks for a different amount, so the card was not charged again. Pay with a card part of exactly %2: the app records that approved payment without charging again.", "pendingSaleEgiftAmountMismatchBody", ticket, amount, ref);
}

// The result is still unknown here, so the text promises only another check; the approved text
// below can tell staff to check out by card for the same amount.
QString AppLocalizations::pendingSaleLoginUnconfirmedBody(qint64 ticket, const QString& amount, const QString& ref) {
    return pendingSale("The app closed during a card transaction for ticket #%1 (%2, ref %3), and its result has not been recorded. Nothing was recorded or discarded just now: the app will check this transaction with the terminal again before the next card payment. You can also check the terminal or merchant portal.", "pendingSaleLoginUnconfirmedBody", ticket, amount, ref);
}

QString AppLocalizations::pendingSaleLoginApprovedBody(qint64 ticket, const QString& amount, const QString& ref) {
    return pendingSale("The terminal approved %2 for ticket #%1 (ref %3), but the app closed before the payment was recorded. Open ticket #%1 and check out by Card for the same amount: the app will record this approved payment without charging the card again.", "pendingSaleLoginApprovedBody", ticket, amount, ref);
}

// For the ticket being paid now: a second card charge could take the money twice, so the text
// sends staff to another way of paying. The kept text below lets the present payment go ahead,
// since the doubtful charge belongs to another ticket.
QString AppLocalizations::pendingSaleUnconfirmedSameTicketBody(qint64 ticket, const QString& amount,
                                                               const QString& ref) {
    return pendingSale("A card charge for ticket #%1 (%2, ref %3) could not be confirmed with the terminal, so it may have gone through. Do not charge the card again. Check the terminal or merchant portal and take the payment another way; a manager can clear it under Card Transactions once it has been checked.", "pendingSaleUnconfirmedSameTicketBody", ticket, amount, ref);
}

QString AppLocalizations::pendingSaleUnconfirmedKeptBody(qint64 ticket, const QString& amount, const QString& ref) {
    return pendingSale("A card charge for ticket #%1 (%2, ref %3) could not be confirmed with the terminal, so it may have gone through. It is kept under Card Transactions, and that ticket will not be charged by card again until the terminal confirms it or a manager clears it. The payment you are making now can go ahead.", "pendingSaleUnconfirmedKeptBody", ticket, amount, ref);
}

// The same split for a charge known to have gone through: on its own ticket it can be used through
// a Split part of exactly %2, while the text below leaves it to a manager and lets the present
// payment go on.
QString AppLocalizations::pendingSaleUnrecordedSameTicketBody(qint64 ticket, const QString& amount,
                                                              const QString& ref) {
    return pendingSale("Ticket #%1 already has a card charge of %2 (ref %3) that went through on the terminal but was never recorded. Do not charge the card again. To use that charge, pay with Split and put a Card part that charges exactly %2; otherwise take the payment another way. A manager can clear it under Card Transactions once it has been dealt with.", "pendingSaleUnrecordedSameTicketBody", ticket, amount, ref);
}

QString AppLocalizations::pendingSaleApprovedUnrecordedBody(qint64 ticket, const QString& amount, const QString& ref) {
    return pendingSale("An earlier card charge for ticket #%1 (%2, ref %3) went through on the terminal but was never recorded. It is kept under Card Transactions so a manager can check it and record or refund it; the payment you are making now can go ahead.", "pendingSaleApprovedUnrecordedBody", ticket, amount, ref);
}

// Leaves both the check and the recording to staff, unlike the login text above, where the app
// asks the terminal again itself.
QString AppLocalizations::pendingSaleRecoveryBody(qint64 ticket, const QString& amount, const QString& ref) {
    return pendingSale("The app closed while a card transaction was in progress for ticket #%1 (%2, ref %3). Check the terminal or merchant portal to see whether it went through, then record the result manually before continuing.", "pendingSaleRecoveryBody", ticket, amount, ref);
}

} // namespace glimmerpad
