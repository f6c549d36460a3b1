#pragma once

#include "core/utils/money.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace glimmerpad::customers {

// The confirmation before a package is voided: what goes back to the customer, the amounts staff
// hand back themselves, and an optional reason. It writes nothing; it closes with true once Void
// was pressed, and `result()` is then the trimmed reason (possibly empty).
class PackageVoidDialogViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The package void opens it")
    Q_PROPERTY(QString giveBack READ giveBack CONSTANT)
    Q_PROPERTY(QStringList giveBackLines READ giveBackLines CONSTANT)
    Q_PROPERTY(QString reason READ reason NOTIFY changed)

public:
    PackageVoidDialogViewModel(std::optional<Money> giveBackAmount, QStringList giveBackLines, QObject* parent = nullptr);

    // "$45.50 goes back to the customer." in the active language; empty without an amount.
    QString giveBack() const;
    QStringList giveBackLines() const { return lines_; }
    QString reason() const { return reason_; }
    QString result() const { return reason_.trimmed(); }

    Q_INVOKABLE void setReason(const QString& text);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();

signals:
    void changed();
    void closed(bool confirmed);

private:
    std::optional<Money> amount_;
    QStringList lines_;
    QString reason_;
    bool closed_ = false;
};

} // namespace glimmerpad::customers
