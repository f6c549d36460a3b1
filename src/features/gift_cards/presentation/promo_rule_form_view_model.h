#pragma once

#include "features/gift_cards/data/gift_card_promo_rule_repository.h"
#include "shared/ui/screen_services.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace glimmerpad::gift_cards {

// A promotion rule being added or changed: its name, the purchase and bonus amounts, an optional
// first and last day, and whether it is on. Checked only on "Save Rule".
class PromoRuleFormViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The gift cards page makes it for its dialog")
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString threshold READ threshold WRITE setThreshold NOTIFY changed)
    Q_PROPERTY(QString bonus READ bonus WRITE setBonus NOTIFY changed)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(QString startText READ startText NOTIFY changed)
    Q_PROPERTY(QString endText READ endText NOTIFY changed)
    Q_PROPERTY(bool hasStart READ hasStart NOTIFY changed)
    Q_PROPERTY(bool hasEnd READ hasEnd NOTIFY changed)
    // "Card value: $120.00" while both amounts read above zero; empty otherwise.
    Q_PROPERTY(QString cardValueText READ cardValueText NOTIFY changed)
    Q_PROPERTY(QString nameError READ nameError NOTIFY changed)
    Q_PROPERTY(QString thresholdError READ thresholdError NOTIFY changed)
    Q_PROPERTY(QString bonusError READ bonusError NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY changed)

public:
    // `rule` none: a new rule. `token`: the approving member's action token, when one was given.
    PromoRuleFormViewModel(ScreenServices services, std::shared_ptr<GiftCardPromoRuleRepository> repository,
                           std::optional<GiftCardPromoRuleDto> rule, std::optional<std::string> token, QObject* parent = nullptr);

    QString name() const { return name_; }
    void setName(const QString& v);
    QString threshold() const { return threshold_; }
    void setThreshold(const QString& v);
    QString bonus() const { return bonus_; }
    void setBonus(const QString& v);
    bool enabled() const { return enabled_; }
    void setEnabled(bool v);
    QString startText() const;
    QString endText() const;
    bool hasStart() const { return start_.has_value(); }
    bool hasEnd() const { return end_.has_value(); }
    QString cardValueText() const;
    QString nameError() const { return nameError_; }
    QString thresholdError() const { return thresholdError_; }
    QString bonusError() const { return bonusError_; }
    bool saving() const { return saving_; }

    void setStart(std::optional<QDate> day);
    void setEnd(std::optional<QDate> day);
    Q_INVOKABLE void pickStart();
    Q_INVOKABLE void pickEnd();
    Q_INVOKABLE void clearStart() { setStart(std::nullopt); }
    Q_INVOKABLE void clearEnd() { setEnd(std::nullopt); }
    Q_INVOKABLE void save();

    // True when the rule was saved (the dialog then closes with true).
    QCoro::Task<bool> runSave();

signals:
    void changed();
    void saved();

private:
    QCoro::Task<> pick(bool start);

    ScreenServices services_;
    std::shared_ptr<GiftCardPromoRuleRepository> repository_;
    std::optional<std::int64_t> ruleId_;
    std::optional<std::string> token_;
    QString name_, threshold_, bonus_;
    bool enabled_ = true;
    std::optional<QDate> start_, end_;
    QString nameError_, thresholdError_, bonusError_;
    bool saving_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

public:
    ~PromoRuleFormViewModel() override { *alive_ = false; }
};

// A positive amount typed in a field (surrounding spaces ignored), in whole cents; none otherwise.
std::optional<Money> promoPositiveAmount(const QString& text);

} // namespace glimmerpad::gift_cards
