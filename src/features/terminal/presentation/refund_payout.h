#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "core/models/json_view.h"
#include "core/utils/money.h"

#include <optional>
#include <utility>
#include <vector>

namespace glimmerpad {

// The payout block of a reversal preview: how much money leaves the store and by which methods.
struct RefundPayoutPreview {
    Money moneyTotal;
    QStringList methods;
    bool cardAvailable = false;
    QStringList customMethods;

    // None when the value is not an object; a moneyTotal, methods or customMethods of the wrong
    // type, or a moneyTotal no amount of cents can hold, throws std::invalid_argument.
    static std::optional<RefundPayoutPreview> fromJson(models::JsonView value);
    bool offered() const { return moneyTotal.isPositive(); }
};

enum class RefundPayoutCardState { available, recordOnly, needsUpdate, pending, aboveCollected };

// A payout method: "credit_card", "cash" or "custom:" and a store payment type's name.
struct RefundPayoutMethod {
    QString method;
    bool operator==(const RefundPayoutMethod&) const = default;
    QString toString() const { return QStringLiteral("RefundPayoutMethod(") + method + QStringLiteral(")"); }
    std::optional<QString> customName() const;
};

QString defaultRefundPayoutMethod(RefundPayoutCardState state);
QString effectiveRefundPayoutMethod(const QString& chosen, RefundPayoutCardState state,
                                    const QStringList& customMethods);
// One line per custom total (amount, method) whose method is a store payment type.
QStringList customGiveBackLines(const std::vector<std::pair<Money, QString>>& customTotals);

// The "Refund by" choice: the options with their texts, selection and enabled state.
class RefundPayoutChoiceModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double amount READ amount WRITE setAmount NOTIFY changed)
    Q_PROPERTY(QString chosen READ chosen WRITE setChosen NOTIFY changed)
    Q_PROPERTY(int cardState READ cardStateValue WRITE setCardStateValue NOTIFY changed)
    Q_PROPERTY(QStringList customMethods READ customMethods WRITE setCustomMethods NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(QString effective READ effective NOTIFY changed)
    // Each option: key, method, label, explanation, selected, enabled.
    Q_PROPERTY(QVariantList options READ options NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)

public:
    enum CardState { Available, RecordOnly, NeedsUpdate, Pending, AboveCollected };
    Q_ENUM(CardState)
    // Made by the dialog that shows it, or in QML: it hears of a language switch itself.
    explicit RefundPayoutChoiceModel(QObject* parent = nullptr);

    double amount() const { return amount_; }
    void setAmount(double v) {
        amount_ = v;
        emit changed();
    }
    // Empty while staff have not picked one: the default of the card state holds.
    QString chosen() const { return chosen_; }
    void setChosen(const QString& v) {
        chosen_ = v;
        emit changed();
    }
    RefundPayoutCardState cardState() const { return state_; }
    void setCardState(RefundPayoutCardState s) {
        state_ = s;
        emit changed();
    }
    int cardStateValue() const { return int(state_); }
    void setCardStateValue(int v) { setCardState(RefundPayoutCardState(v)); }
    QStringList customMethods() const { return custom_; }
    void setCustomMethods(const QStringList& v) {
        custom_ = v;
        emit changed();
    }
    bool enabled() const { return enabled_; }
    void setEnabled(bool v) {
        enabled_ = v;
        emit changed();
    }

    QString effective() const;
    QVariantList options() const;
    QString heading() const;

    // A tap on an option: the caller keeps the pick (chosen).
    Q_INVOKABLE void pick(const QString& method);

signals:
    void changed();
    void methodPicked(const QString& method);

private:
    double amount_ = 0;
    QString chosen_;
    RefundPayoutCardState state_ = RefundPayoutCardState::available;
    QStringList custom_;
    bool enabled_ = true;
};

} // namespace glimmerpad
