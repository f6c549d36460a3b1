#pragma once

#include "features/gift_cards/presentation/gift_card_screen_services.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include "core/utils/timer.h"

#include <memory>
#include <optional>

namespace glimmerpad::gift_cards {

struct GiftCardSettingsGate {
    bool allowed = false;
    std::optional<staff::PrivilegeGrant> grant; // an elevation given for the change
};

// The gift cards page: the two sale switches, the search and the list of every card, active and
// inactive, with its status and balance.
class GiftCardsScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page host makes it for its screen")
    // "loading", "error", "empty", "rows".
    Q_PROPERTY(QString listState READ listState NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    // {"id", "code", "balanceText", "active"} per card, in the primary's order.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(bool saleEnabled READ saleEnabled NOTIFY changed)
    Q_PROPERTY(bool onlineEnabled READ onlineEnabled NOTIFY changed)
    // The promotion rules: "loading", "error", "empty", "rows"; a re-read keeps the last list.
    Q_PROPERTY(QString promoState READ promoState NOTIFY changed)
    Q_PROPERTY(QString promoErrorText READ promoErrorText NOTIFY changed)
    // {"id", "name", "amountsText", "status", "statusText", "enabled"} per rule: live, then scheduled,
    // each by purchase amount; the disabled and ended ones by purchase amount.
    Q_PROPERTY(QVariantList activeRules READ activeRules NOTIFY changed)
    Q_PROPERTY(QVariantList inactiveRules READ inactiveRules NOTIFY changed)
    Q_PROPERTY(bool inactiveExpanded READ inactiveExpanded WRITE setInactiveExpanded NOTIFY changed)

public:
    explicit GiftCardsScreenViewModel(GiftCardScreenServices services, QObject* parent = nullptr);
    ~GiftCardsScreenViewModel() override;

    QString listState() const;
    QString errorText() const;
    QVariantList rows() const;
    QString query() const { return query_; }
    bool saleEnabled() const;
    bool onlineEnabled() const;

    // The field's text; the list follows its trimmed form.
    Q_INVOKABLE void setSearch(const QString& text);
    Q_INVOKABLE QString detailLocation(qint64 id) const;
    Q_INVOKABLE void toggleSale(bool value);
    Q_INVOKABLE void toggleOnline(bool value);
    Q_INVOKABLE void toggleRule(qint64 id);
    // 0 adds a rule.
    Q_INVOKABLE void openRuleForm(qint64 id);
    Q_INVOKABLE void refreshPromoRules();

    QString promoState() const;
    QString promoErrorText() const;
    QVariantList activeRules() const;
    QVariantList inactiveRules() const;
    bool inactiveExpanded() const { return inactiveExpanded_; }
    void setInactiveExpanded(bool on);

    QCoro::Task<> runToggleRule(qint64 id);
    QCoro::Task<> runOpenRuleForm(qint64 id);
    QCoro::Task<> runRefreshPromoRules();
    // The 20 s tick: a re-read while the program is in the foreground.
    void pollPromoRules();

    QCoro::Task<> runSaleToggle(bool value);
    QCoro::Task<> runOnlineToggle(bool value);

signals:
    void changed();

private:
    void watchList();
    QCoro::Task<GiftCardSettingsGate> mayChangeSettings();

    GiftCardScreenServices services_;
    QString query_;
    std::unique_ptr<data::KeyedReadCache<GiftCardList>::Watch> watch_;
    std::unique_ptr<data::KeyedReadCache<PromoRuleList>::Watch> rulesWatch_;
    std::unique_ptr<utils::Timer> poll_;
    bool inactiveExpanded_ = false;
    std::optional<GiftCardPromoRuleDto> ruleById(qint64 id) const;
    QVariantList ruleRows(bool active) const;
    std::optional<bool> pendingSale_;
    std::optional<bool> pendingOnline_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::gift_cards
