#pragma once

#include "core/models/customer_package.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace glimmerpad {

using models::PackageBlockReason;

// What a package chip reads of a customer package.
struct PackageChipFacts {
    QString type; // "period" for a package used without a session count
    std::optional<int> remainingSessions;
    std::optional<int> dailyLimit;
    std::optional<int> weeklyLimit;
    int redeemedToday = 0;
    int redeemedThisWeek = 0;
};

QString packageChipSuffix(const PackageChipFacts& package, PackageBlockReason reason);

// Before one more unit goes into a sale: whether staff must confirm selling beyond stock.
bool oversellNeedsConfirmation(int alreadyInSale, int stock, bool trackInventory);

// Texts of the small marks next to customers and sale lines.
class SaleMarkTexts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static QString riskText(int noShows, int lateCancels);
    Q_INVOKABLE static QString partyText(int count);
    // The chip label of a package: name, a middle dot and what is left or why it cannot be used.
    // reason: 0 none, 1 sessions committed, 2 daily limit, 3 weekly limit; a limit below 0 is none.
    Q_INVOKABLE static QString packageChipLabel(const QString& name, const QString& type,
                                                const QVariant& remainingSessions, int dailyLimit, int weeklyLimit,
                                                int redeemedToday, int redeemedThisWeek, int reason);
    Q_INVOKABLE static QString lowStockMessage(const QString& name, int stock);
    // The tier pill's colours {foreground, background, border}: fixed for gold, silver and bronze in
    // the light theme, else the tier's colour on itself at 20 %.
    Q_INVOKABLE static QVariantMap tierColors(const QString& tierName, const QString& colorHex, bool dark);
};

} // namespace glimmerpad
