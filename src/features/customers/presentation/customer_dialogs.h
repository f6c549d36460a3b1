#pragma once

#include "core/models/customer_dto.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <variant>
#include <vector>

namespace glimmerpad::boot {
class ShellDialogs;
}

namespace glimmerpad {

// An existing customer shown in the same-phone dialog.
struct SamePhoneCustomer {
    std::int64_t customerId = 0;
    QString name;
    std::optional<QString> phone;
    std::optional<QString> email;
};

struct UseExistingCustomer {
    std::int64_t customerId = 0;
};
struct KeepAsDifferentCustomer {};
// The answer of the same-phone dialog; no answer at all means it was cancelled.
using SamePhoneChoice = std::variant<UseExistingCustomer, KeepAsDifferentCustomer>;

// The customer the add-customer dialog answers: a new one, or an existing one with the same phone.
struct AddedCustomer {
    std::int64_t customerId = 0;
    bool existing = false;
};

// The same-phone dialog: the customers who already have the phone, to take one of them or to
// go on with a different person.
class SamePhoneDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QString continueLabel READ continueLabel NOTIFY changed)
    Q_PROPERTY(bool canPickExisting READ canPickExisting NOTIFY changed)
    // Each row: customerId, name, detail (formatted phone and e-mail joined by " · ").
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)

public:
    using QObject::QObject;
    void setUp(QString title, QString message, std::vector<SamePhoneCustomer> customers, QString continueLabel,
               bool canPickExisting = true);
    // The same with words that are read again whenever the language changes while it is shown.
    struct Words {
        QString title;
        QString message;
        QString continueLabel;
    };
    void setUp(std::function<Words()> words, std::vector<SamePhoneCustomer> customers, bool canPickExisting = true);

    // The gallery's sample: two customers who share a phone.
    Q_INVOKABLE void setUpSample(const QString& title, const QString& message, const QString& continueLabel);

    QString title() const { return title_; }
    QString message() const { return message_; }
    QString continueLabel() const { return continueLabel_; }
    bool canPickExisting() const { return canPick_; }
    QVariantList rows() const;

    Q_INVOKABLE void pickExisting(qint64 customerId);
    Q_INVOKABLE void differentPerson();
    Q_INVOKABLE void cancel();

signals:
    void changed();
    void chosen(const glimmerpad::SamePhoneChoice& choice);
    void cancelled();
    // The same answer for QML: {customerId} or {differentPerson: true}; invalid when cancelled.
    void finished(const QVariant& value);

private:
    QString title_;
    QString message_;
    std::vector<SamePhoneCustomer> customers_;
    QString continueLabel_;
    std::function<Words()> words_;
    bool canPick_ = true;
    bool closed_ = false;
};

// The add-customer dialog: name, phone and notes; before a record is made the same-phone check
// may offer an existing customer instead.
class AddCustomerDialogModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY changed)
    Q_PROPERTY(QString notes READ notes WRITE setNotes NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)

public:
    // The same-phone check: the choice, or none when staff cancelled the same-phone dialog.
    using SamePhoneCheck = std::function<QCoro::Task<std::optional<SamePhoneChoice>>(std::optional<QString> phone)>;
    // Creates the customer and answers its id.
    using Create = std::function<QCoro::Task<std::int64_t>(QString name, std::optional<QString> notes,
                                                           std::optional<QString> phone)>;
    using ReportFailure = std::function<void(const std::string& message, std::exception_ptr error)>;

    AddCustomerDialogModel(SamePhoneCheck check, Create create, ReportFailure report, QObject* parent = nullptr);

    QString name() const { return name_; }
    void setName(const QString& v) {
        name_ = v;
        emit changed();
    }
    QString phone() const { return phone_; }
    // Typed text takes the shape of a formatted US phone number.
    void setPhone(const QString& v);
    QString notes() const { return notes_; }
    void setNotes(const QString& v) {
        notes_ = v;
        emit changed();
    }
    bool saving() const { return saving_; }

    Q_INVOKABLE void save();
    Q_INVOKABLE void cancel();
    QCoro::Task<> runSave();

signals:
    void changed();
    // {customerId, existing}, or an invalid value when cancelled.
    void finished(const QVariant& result);

private:
    void close(const QVariant& result);

    SamePhoneCheck check_;
    Create create_;
    ReportFailure report_;
    QString name_;
    QString phone_;
    QString notes_;
    bool saving_ = false;
    bool closed_ = false;
};

// The alerts staff see when a customer is taken for a sale or check-in: the blacklist warning
// (the chain stops unless staff proceed), then the allergies, then notes not shown before.
struct CustomerAlertPorts {
    // The customer as the primary has it, read by id.
    std::function<QCoro::Task<std::optional<models::CustomerUiModel>>(std::int64_t customerId)> loadCustomer;
    std::function<QCoro::Task<bool>(models::CustomerUiModel)> blacklistWarning;
    std::function<QCoro::Task<>(models::CustomerUiModel)> allergyAlert;
    std::function<QCoro::Task<>(models::CustomerUiModel)> notesAlert;
    std::function<bool(std::int64_t customerId)> notesShownBefore;
};

// The address of one of the customer dialogs ("AddCustomerDialog.qml") in the module.
QUrl customerDialogUrl(const char* file);

// Opens the customer alerts on the dialog host.
class CustomerDialogs {
public:
    explicit CustomerDialogs(boot::ShellDialogs& dialogs) : dialogs_(dialogs) {}

    // The customer alerts as dialogs, for the alert chain. The ports reach the dialog host itself,
    // not this opener.
    CustomerAlertPorts
    customerAlerts(std::function<QCoro::Task<std::optional<models::CustomerUiModel>>(std::int64_t)> loadCustomer,
                   std::function<bool(std::int64_t)> notesShownBefore = {}) const;

private:
    boot::ShellDialogs& dialogs_;
};

// True when the customer may be used; false when staff stopped at the blacklist warning.
QCoro::Task<bool> runCustomerAlertChain(std::int64_t customerId, CustomerAlertPorts ports);

// The customer the add-customer flow settled on, with the alert chain run for an existing
// customer chosen by phone, exactly as if that customer had been picked. None when staff cancelled
// or stopped at the blacklist warning.
QCoro::Task<std::optional<std::int64_t>> customerAfterAdd(std::optional<AddedCustomer> added, CustomerAlertPorts ports);

// Avatar colours of a customer row: the tier's colour, the guest colours for "G", else the default.
std::pair<QColor, QColor> tierAwareAvatarColors(const QString& initials,
                                                const std::optional<models::MembershipTierDto>& tier);

} // namespace glimmerpad
