#pragma once

#include "features/customers/data/customer_membership_repository.h"
#include "shared/ui/screen_services.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace glimmerpad::customers {

// The referral sources in the active language, in the order staff see them.
QStringList referralSourceOptions();

// How creating a customer ended.
enum class ProfileCreateOutcome { created, cancelled, failed };

// Creating a customer or editing one customer's profile: name, phone, e-mail, birthday, how they found the store and
// their tags. A phone number other customers already use is confirmed before it is saved. The screen
// keeps one and opens its dialog on the dialog host for each new customer or edit.
class CustomerProfileViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The customers screen makes it")
    Q_PROPERTY(bool open READ open NOTIFY changed)
    Q_PROPERTY(bool creating READ creating NOTIFY changed)
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    Q_PROPERTY(QString phone READ phone NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QStringList tags READ tags NOTIFY changed)
    Q_PROPERTY(bool tagInputOpen READ tagInputOpen NOTIFY changed)
    Q_PROPERTY(QString birthdayText READ birthdayText NOTIFY changed)
    // The birthday chooser's day, month and year as its steppers show them.
    Q_PROPERTY(QString pickerMonth READ pickerMonth NOTIFY changed)
    Q_PROPERTY(QString pickerDay READ pickerDay NOTIFY changed)
    Q_PROPERTY(QString pickerYear READ pickerYear NOTIFY changed)
    Q_PROPERTY(QString referral READ referral NOTIFY changed)
    // Each: label, current.
    Q_PROPERTY(QVariantList referralOptions READ referralOptions NOTIFY changed)
    Q_PROPERTY(QString tierName READ tierName NOTIFY changed)
    // The tier pill's colours (CustomerTierStyle); empty without a tier.
    Q_PROPERTY(QString tierForeground READ tierForeground NOTIFY changed)
    Q_PROPERTY(QString tierBackground READ tierBackground NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)

public:
    // True to go on with the save; false when staff went back. Another customer with `excludeId`
    // does not count.
    using ConfirmSamePhone = std::function<QCoro::Task<bool>(std::optional<QString> phone, std::optional<qint64> excludeId)>;

    explicit CustomerProfileViewModel(ScreenServices services, QObject* parent = nullptr);
    ~CustomerProfileViewModel() override;

    void setConfirmSamePhone(ConfirmSamePhone confirm) { confirm_ = std::move(confirm); }
    // Creates the customer from the draft, with its own same-phone check and what follows a
    // creation; the dialog closes when it answers created.
    using Create = std::function<QCoro::Task<ProfileCreateOutcome>(CustomerProfileDraft)>;
    void setCreate(Create create) { create_ = std::move(create); }

    bool open() const { return existing_.has_value(); }
    bool creating() const { return creating_; }
    QString notes() const { return notes_; }
    QString name() const { return name_; }
    QString initials() const;
    QString phone() const { return phone_; }
    QString email() const { return email_; }
    QString nameError() const { return nameError_; }
    QStringList tags() const { return tags_; }
    bool tagInputOpen() const { return tagInputOpen_; }
    QString birthdayText() const;
    QDate birthdayPickerStart() const;
    QDate pickerDate() const { return picked_; }
    QString pickerMonth() const;
    QString pickerDay() const { return QString::number(picked_.day()); }
    QString pickerYear() const { return QString::number(picked_.year()); }
    QString referral() const { return referral_.value_or(QString()); }
    QVariantList referralOptions() const;
    QString tierName() const;
    QString tierForeground() const;
    QString tierBackground() const;
    bool saving() const { return saving_; }

    void edit(const CustomerMembershipDto& customer);
    // A blank form for a new customer, with the first note beside it.
    void startNew();
    Q_INVOKABLE void setNotes(const QString& notes) { notes_ = notes; emit changed(); }
    Q_INVOKABLE void close();
    Q_INVOKABLE void setName(const QString& name);
    // Typed text takes the shape of a US phone number.
    Q_INVOKABLE void setPhone(const QString& phone);
    Q_INVOKABLE void setEmail(const QString& email) { email_ = email; emit changed(); }
    Q_INVOKABLE void openTagInput() { tagInputOpen_ = true; emit changed(); }
    // Adds the typed tag unless blank or already there; closes the input either way.
    Q_INVOKABLE void commitTag(const QString& text);
    Q_INVOKABLE void removeTag(const QString& tag);
    // From 1 January 1920 to today; another date is refused.
    Q_INVOKABLE void setBirthday(const QDate& day);
    // The birthday chooser: it opens on the birthday (or thirty years back), steps its month, day
    // or year, and gives the birthday the day it shows.
    Q_INVOKABLE void startBirthdayPicker();
    Q_INVOKABLE void stepPickerMonth(int by);
    Q_INVOKABLE void stepPickerDay(int by);
    Q_INVOKABLE void stepPickerYear(int by);
    Q_INVOKABLE void takePickedBirthday() { setBirthday(picked_); }
    Q_INVOKABLE void chooseReferral(const QString& label) { referral_ = label; emit changed(); }
    Q_INVOKABLE void save();

    QCoro::Task<bool> saveNow();
    // The draft as it would be sent.
    CustomerProfileDraft draft() const;

signals:
    void changed();
    // The form is done: saved, or closed without a save. Its dialog goes.
    void closed();

private:
    ScreenServices services_;
    ConfirmSamePhone confirm_;
    Create create_;
    bool creating_ = false;
    QString notes_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::optional<CustomerMembershipDto> existing_;
    quint64 session_ = 0;
    QString name_;
    QString phone_;
    QString email_;
    QString nameError_;
    QStringList tags_;
    bool tagInputOpen_ = false;
    std::optional<QDate> birthday_;
    QDate picked_;
    std::optional<QString> referral_;
    bool saving_ = false;
};

} // namespace glimmerpad::customers
