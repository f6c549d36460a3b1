/*
 * Holds the state behind the same-phone and add-customer dialogs, and the chain of alerts run when
 * a customer is taken. In both models a closed flag lets the first answer through and drops later
 * ones. Saving awaits the same-phone check, then the create call, and emits the id it ends with;
 * customerAfterAdd takes such a result and runs the alert chain if the customer already existed.
 * The chain knows only its ports, which CustomerDialogs fills with dialogs on the host.
 */
#include "features/customers/presentation/customer_dialogs.h"

#include "core/utils/color_utils.h"
#include "core/utils/phone.h"
#include "shared/boot/shell_dialogs.h"
#include "shared/l10n/app_localizations.h"

#include <QColor>
#include <QPointer>
#include <QVariantMap>

namespace glimmerpad {

void SamePhoneDialogModel::setUp(QString title, QString message, std::vector<SamePhoneCustomer> customers,
                                 QString continueLabel, bool canPickExisting) {
    title_ = std::move(title);
    message_ = std::move(message);
    customers_ = std::move(customers);
    continueLabel_ = std::move(continueLabel);
    canPick_ = canPickExisting;
    // A model that has already answered can be shown again after a new set-up.
    closed_ = false;
    emit changed();
}

void SamePhoneDialogModel::setUp(std::function<Words()> words, std::vector<SamePhoneCustomer> customers,
                                 bool canPickExisting) {
    // The language listener is attached only while no words function is held, so repeated set-ups
    // replace the words without adding a second listener.
    if (!words_) {
        auto* catalogue = new AppLocalizations(nullptr, this);
        connect(catalogue, &AppLocalizations::languageChanged, this, [this] {
            if (!words_)
                return;
            // Only the texts are read again. The customers and the closed flag stay, so a language
            // change does not reopen an answered dialog.
            Words now = words_();
            title_ = std::move(now.title);
            message_ = std::move(now.message);
            continueLabel_ = std::move(now.continueLabel);
            emit changed();
        });
    }
    words_ = std::move(words);
    Words now = words_();
    setUp(std::move(now.title), std::move(now.message), std::move(customers), std::move(now.continueLabel),
          canPickExisting);
}

void SamePhoneDialogModel::setUpSample(const QString& title, const QString& message, const QString& continueLabel) {
    // The rows cover the awkward cases: a name with markup characters, a phone with a leading 1,
    // and a customer without an e-mail.
    setUp(title, message,
          {{41, QStringLiteral("<b>Ann</b> Lee"), QStringLiteral("5551234567"), QStringLiteral("ann@example.com")},
           {42, QStringLiteral("Ann Lee"), QStringLiteral("15551234567"), std::nullopt}},
          continueLabel);
}

QVariantList SamePhoneDialogModel::rows() const {
    QVariantList out;
    for (const auto& c : customers_) {
        QStringList parts;
        if (c.phone && !c.phone->isEmpty()) {
            // A phone that formats to nothing is left out, so the joined detail does not begin
            // with a separator.
            const QString formatted = utils::formatPhone(*c.phone);
            if (!formatted.isEmpty())
                parts << formatted;
        }
        if (c.email && !c.email->isEmpty())
            parts << *c.email;
        QVariantMap row;
        row[QStringLiteral("customerId")] = QVariant::fromValue<qint64>(c.customerId);
        row[QStringLiteral("name")] = c.name;
        row[QStringLiteral("detail")] = parts.join(QStringLiteral(" · "));
        out << row;
    }
    return out;
}

void SamePhoneDialogModel::pickExisting(qint64 customerId) {
    // With picking turned off the call does nothing and the dialog stays open for the other two
    // answers.
    if (closed_ || !canPick_)
        return;
    // Set before the signals go out, so a slot that calls back into the model cannot produce a
    // second answer.
    closed_ = true;
    emit chosen(UseExistingCustomer{customerId});
    emit finished(QVariantMap{{QStringLiteral("customerId"), customerId}});
}

void SamePhoneDialogModel::differentPerson() {
    if (closed_)
        return;
    closed_ = true;
    emit chosen(KeepAsDifferentCustomer{});
    emit finished(QVariantMap{{QStringLiteral("differentPerson"), true}});
}

void SamePhoneDialogModel::cancel() {
    if (closed_)
        return;
    closed_ = true;
    emit cancelled();
    emit finished(QVariant());
}

AddCustomerDialogModel::AddCustomerDialogModel(SamePhoneCheck check, Create create, ReportFailure report,
                                               QObject* parent)
    : QObject(parent), check_(std::move(check)), create_(std::move(create)), report_(std::move(report)) {}

void AddCustomerDialogModel::setPhone(const QString& v) {
    // Shaped on every write, so the save passes on the formatted text, not what was typed.
    const QString shaped = utils::formatPhone(v);
    phone_ = shaped;
    emit changed();
}

void AddCustomerDialogModel::save() {
    // The task is not awaited; the save carries on by itself, and failures are handled inside it.
    runSave();
}

QCoro::Task<> AddCustomerDialogModel::runSave() {
    const QString name = name_.trimmed();
    // The saving flag stops a second press from starting another create call while the first is
    // still waiting.
    if (name.isEmpty() || saving_ || closed_)
        co_return;
    // The model may be destroyed while the check or the create call is awaited. When either
    // returns, this pointer is tested before the closed flag, because reading a member of a
    // destroyed object is undefined.
    QPointer<AddCustomerDialogModel> self(this);
    saving_ = true;
    emit changed();
    const QString phoneText = phone_.trimmed();
    // A phone of only spaces is passed on as no phone at all, and the notes below are treated the
    // same way.
    const std::optional<QString> phone = phoneText.isEmpty() ? std::nullopt : std::optional<QString>(phoneText);
    std::exception_ptr failure;
    try {
        const auto choice = co_await check_(phone);
        if (!self || closed_)
            co_return;
        // Staff cancelled the same-phone dialog: this one stays open with its input, ready for
        // another save.
        if (!choice) {
            saving_ = false;
            emit changed();
            co_return;
        }
        if (const auto* existing = std::get_if<UseExistingCustomer>(&*choice)) {
            QVariantMap result;
            result[QStringLiteral("customerId")] = QVariant::fromValue<qint64>(existing->customerId);
            result[QStringLiteral("existing")] = true;
            close(result);
            co_return;
        }
        const QString notesText = notes_.trimmed();
        const std::optional<QString> notes = notesText.isEmpty() ? std::nullopt : std::optional<QString>(notesText);
        const std::int64_t id = co_await create_(name, notes, phone);
        // If staff cancelled during the create call, the customer exists by now, but the dialog
        // has already answered and the id is not emitted.
        if (!self || closed_)
            co_return;
        QVariantMap result;
        result[QStringLiteral("customerId")] = QVariant::fromValue<qint64>(id);
        result[QStringLiteral("existing")] = false;
        close(result);
        co_return;
    } catch (...) {
        // Every path through the try block returns, so the code below runs only after a failure.
        failure = std::current_exception();
    }
    if (report_) {
        std::string type = "error";
        try {
            // Rethrown only to learn its type; a thrown value that is not a std::exception keeps
            // the plain "error".
            std::rethrow_exception(failure);
        } catch (const std::exception& e) {
            type = typeid(e).name();
        } catch (...) {
        }
        report_("add customer failed (" + type + ")", failure);
    }
    if (!self || closed_)
        co_return;
    // After a failure the dialog stays open with its input, so staff can try again.
    saving_ = false;
    emit changed();
}

void AddCustomerDialogModel::close(const QVariant& result) {
    if (closed_)
        return;
    // Both flags change before the signals, so a slot that calls cancel in response finds the
    // dialog closed.
    closed_ = true;
    saving_ = false;
    emit changed();
    emit finished(result);
}

void AddCustomerDialogModel::cancel() {
    close(QVariant());
}

QCoro::Task<bool> runCustomerAlertChain(std::int64_t customerId, CustomerAlertPorts ports) {
    // A customer that cannot be loaded has no alerts to show and counts as usable.
    const auto customer = co_await ports.loadCustomer(customerId);
    if (!customer)
        co_return true;
    if (customer->isBlacklisted) {
        const bool proceed = co_await ports.blacklistWarning(*customer);
        if (!proceed)
            co_return false;
    }
    if (customer->hasAllergy())
        co_await ports.allergyAlert(*customer);
    // Notes of only spaces are skipped without asking whether they were shown. When that function
    // is empty, the notes count as not shown before.
    if (!customer->alertNotes.trimmed().isEmpty() && !(ports.notesShownBefore && ports.notesShownBefore(customerId)))
        co_await ports.notesAlert(*customer);
    co_return true;
}

QCoro::Task<std::optional<std::int64_t>> customerAfterAdd(std::optional<AddedCustomer> added,
                                                          CustomerAlertPorts ports) {
    if (!added)
        co_return std::nullopt;
    // A customer just created skips the alerts; one found by phone, say id 41, is answered only if
    // the chain lets it pass.
    if (added->existing) {
        const bool proceed = co_await runCustomerAlertChain(added->customerId, std::move(ports));
        if (!proceed)
            co_return std::nullopt;
    }
    co_return added->customerId;
}

std::pair<QColor, QColor> tierAwareAvatarColors(const QString& initials,
                                                const std::optional<models::MembershipTierDto>& tier) {
    if (tier) {
        // Building the colour from plain RGB drops any alpha, so the foreground is opaque; the
        // background is the same colour at 20% opacity. The pair is background first, then
        // foreground.
        const QColor fg = QColor::fromRgb(QRgb(utils::hexToColor(tier->colorHex).argb()));
        QColor bg = fg;
        bg.setAlphaF(0.2f);
        return {bg, fg};
    }
    if (initials == QLatin1String("G"))
        return {QColor::fromRgb(0x8680F0), QColor(Qt::white)};
    return {QColor::fromRgb(0xCCCCFF), QColor::fromRgb(0x5B57E0)};
}

QUrl customerDialogUrl(const char* file) {
    return QUrl(QStringLiteral("qrc:/Glimmerpad/features/customers/presentation/") + QString::fromLatin1(file));
}

CustomerAlertPorts CustomerDialogs::customerAlerts(
    std::function<QCoro::Task<std::optional<models::CustomerUiModel>>(std::int64_t)> loadCustomer,
    std::function<bool(std::int64_t)> notesShownBefore) const {
    CustomerAlertPorts ports;
    ports.loadCustomer = std::move(loadCustomer);
    ports.notesShownBefore = std::move(notesShownBefore);
    boot::ShellDialogs* dialogs = &dialogs_;
    ports.blacklistWarning = [dialogs](models::CustomerUiModel c) {
        // The inner lambda captures nothing and takes its values as parameters. Parameters are
        // copied into the coroutine's frame, while captures would stay in the temporary lambda and
        // be gone once the coroutine resumes.
        return [](std::decay_t<decltype(dialogs)> dialogs, models::CustomerUiModel c) -> QCoro::Task<bool> {
            QVariantMap properties = {{QStringLiteral("kind"), QStringLiteral("blacklist")},
                                      {QStringLiteral("customerName"), c.name}};
            const QVariant answer = co_await dialogs->showAt(customerDialogUrl("CustomerAlertDialog.qml"), properties);
            // A dialog dismissed without an answer counts as a refusal, which stops the chain.
            co_return answer.isValid() && answer.toBool();
        }(dialogs, std::move(c));
    };
    ports.allergyAlert = [dialogs](models::CustomerUiModel c) {
        return [](std::decay_t<decltype(dialogs)> dialogs, models::CustomerUiModel c) -> QCoro::Task<> {
            QVariantMap properties = {{QStringLiteral("kind"), QStringLiteral("allergy")},
                                      {QStringLiteral("allergies"), c.allergyNotes}};
            // The answer is not read: the chain waits for the dialog to end and goes on either
            // way.
            co_await dialogs->showAt(customerDialogUrl("CustomerAlertDialog.qml"), properties);
        }(dialogs, std::move(c));
    };
    ports.notesAlert = [dialogs](models::CustomerUiModel c) {
        return [](std::decay_t<decltype(dialogs)> dialogs, models::CustomerUiModel c) -> QCoro::Task<> {
            QVariantMap properties = {{QStringLiteral("kind"), QStringLiteral("notes")},
                                      {QStringLiteral("notes"), c.alertNotes}};
            co_await dialogs->showAt(customerDialogUrl("CustomerAlertDialog.qml"), properties);
        }(dialogs, std::move(c));
    };
    return ports;
}

} // namespace glimmerpad
