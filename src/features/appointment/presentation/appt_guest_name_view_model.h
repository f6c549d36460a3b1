#pragma once

// The fill-in-name question of a placeholder guest: a name (required), a phone and an e-mail. It
// answers once: the trimmed texts (empty phone and e-mail left out), or nothing when backed out.

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace glimmerpad::appointment {

class ApptGuestNameViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the appointment detail sheet")
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString phone READ phone WRITE setPhone NOTIFY changed)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY textsChanged)
    Q_PROPERTY(QString nameLabel READ nameLabel NOTIFY textsChanged)
    Q_PROPERTY(QString phoneLabel READ phoneLabel NOTIFY textsChanged)
    Q_PROPERTY(QString emailLabel READ emailLabel NOTIFY textsChanged)
    Q_PROPERTY(QString optional READ optional NOTIFY textsChanged)
    Q_PROPERTY(QString cancelLabel READ cancelLabel NOTIFY textsChanged)
    Q_PROPERTY(QString saveLabel READ saveLabel NOTIFY textsChanged)

public:
    explicit ApptGuestNameViewModel(QObject* parent = nullptr);

    QString name() const { return name_; }
    void setName(const QString& v);
    QString phone() const { return phone_; }
    void setPhone(const QString& v);
    QString email() const { return email_; }
    void setEmail(const QString& v);
    bool canSave() const { return !name_.trimmed().isEmpty(); }
    QString title() const;
    QString nameLabel() const;
    QString phoneLabel() const;
    QString emailLabel() const;
    QString optional() const;
    QString cancelLabel() const;
    QString saveLabel() const;

    Q_INVOKABLE void save();
    Q_INVOKABLE void back();

signals:
    void changed();
    void textsChanged();
    // {"name", "phone"?, "email"?}, or undefined when backed out.
    void finished(const QVariant& answer);

private:
    QString name_, phone_, email_;
    bool done_ = false;
};

} // namespace glimmerpad::appointment
