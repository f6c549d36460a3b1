#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace glimmerpad::customers {

// The head of the selected customer's detail pane: who they are, their tier and tags, and the five
// figures under them. It shows the screen's detail (`CustomersScreenViewModel::detail()`) and tells
// the screen once when any of it changed; empty while no customer is shown.
class CustomerDetailHead : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The customers screen makes it")
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString initials READ initials NOTIFY changed)
    // The phone and the e-mail that are known, "  ·  " between them.
    Q_PROPERTY(QString contact READ contact NOTIFY changed)
    Q_PROPERTY(bool hasTier READ hasTier NOTIFY changed)
    Q_PROPERTY(QString tierName READ tierName NOTIFY changed)
    // The tier's colours; invalid without a tier.
    Q_PROPERTY(QColor tierForeground READ tierForeground NOTIFY changed)
    Q_PROPERTY(QColor tierBackground READ tierBackground NOTIFY changed)
    Q_PROPERTY(bool isNew READ isNew NOTIFY changed)
    // The tags that are not blank.
    Q_PROPERTY(QStringList tags READ tags NOTIFY changed)
    Q_PROPERTY(QString totalSpend READ totalSpend NOTIFY changed)
    Q_PROPERTY(QString visits READ visits NOTIFY changed)
    Q_PROPERTY(QString lastVisit READ lastVisit NOTIFY changed)
    Q_PROPERTY(QString points READ points NOTIFY changed)
    Q_PROPERTY(QString storeCredit READ storeCredit NOTIFY changed)

public:
    using QObject::QObject;

    // Shows this detail; says nothing when it is the one shown.
    void show(const QVariantMap& detail);

    QString name() const { return text("name"); }
    QString initials() const { return text("initials"); }
    QString contact() const;
    bool hasTier() const { return !tierName().isEmpty(); }
    QString tierName() const { return text("tierName"); }
    QColor tierForeground() const { return QColor(text("tierForeground")); }
    QColor tierBackground() const { return QColor(text("tierBackground")); }
    bool isNew() const { return detail_.value(QStringLiteral("isNew")).toBool(); }
    QStringList tags() const;
    QString totalSpend() const { return text("totalSpend"); }
    QString visits() const { return text("visits"); }
    QString lastVisit() const { return text("lastVisit"); }
    QString points() const { return text("points"); }
    QString storeCredit() const { return text("storeCredit"); }

signals:
    void changed();

private:
    QString text(const char* key) const { return detail_.value(QString::fromLatin1(key)).toString(); }

    QVariantMap detail_;
};

} // namespace glimmerpad::customers
