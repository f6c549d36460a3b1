#pragma once

// Selling one face value onto several gift cards: numbers come from the keyboard or a stripe
// reader, each is checked against the store's cards while staff go on, and the sellable ones are
// added to the cart in one go. Card numbers are bearer credentials: they are shown masked and
// never logged.

#include "core/utils/money.h"
#include "features/cart/data/check_in_repository.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

namespace glimmerpad::checkin {

class GiftCardBatchViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the sell-gift-card action with its amount and actions")
    // Each row: number (from 1), masked, status ("checking", "isNew", "topUp", "unchecked", "inactive"), statusText.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString fieldText READ fieldText WRITE setFieldText NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
    Q_PROPERTY(QString amountLine READ amountLine NOTIFY changed)
    Q_PROPERTY(QString bonusLine READ bonusLine NOTIFY changed)
    Q_PROPERTY(QString promoSummary READ promoSummary CONSTANT)
    Q_PROPERTY(QString countLine READ countLine NOTIFY changed)
    Q_PROPERTY(QString addLabel READ addLabel NOTIFY changed)
    Q_PROPERTY(bool closed READ closed NOTIFY changed)

public:
    enum class Status { checking, isNew, topUp, unchecked, inactive };
    struct Deps {
        Money amount;
        std::optional<Money> bonus;
        QString promoSummary;
        std::function<bool(const QString& code)> inCart;
        GiftCardLookup* lookup = nullptr;
        std::function<QCoro::Task<bool>(std::vector<QString> codes)> add;
    };
    explicit GiftCardBatchViewModel(Deps deps, QObject* parent = nullptr);
    ~GiftCardBatchViewModel() override { *alive_ = false; }

    QVariantList rows() const;
    QString fieldText() const { return field_; }
    void setFieldText(const QString& text);
    QString error() const { return error_ ? error_() : QString(); }
    bool busy() const { return busy_; }
    bool canAdd() const;
    QString amountLine() const;
    QString bonusLine() const;
    QString promoSummary() const { return deps_.promoSummary; }
    QString countLine() const;
    QString addLabel() const;
    bool closed() const { return closed_; }

    // Enter in the field.
    Q_INVOKABLE void submitField();
    Q_INVOKABLE void addToCart();
    Q_INVOKABLE void removeRow(int index);
    Q_INVOKABLE void cancel();

    QCoro::Task<bool> accept();
    QCoro::Task<> submit();

protected:
    // Texts made here follow a change of the active language.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void changed();
    void finished();

private:
    struct Row {
        int serial = 0;
        QString code;
        Status status = Status::checking;
        Money balance;
    };
    int sellable() const;
    QCoro::Task<bool> check(int serial, QString code);
    void close();

    Deps deps_;
    std::vector<Row> rows_;
    QString field_;
    // Made when read, so it follows the active language.
    std::function<QString()> error_;
    bool busy_ = false;
    bool closed_ = false;
    int nextSerial_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::checkin
