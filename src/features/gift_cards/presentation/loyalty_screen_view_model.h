/*
 * Declares the loyalty page's view model, the ports it reads and writes through, and the text
 * helpers for amounts and rates. The host supplies the ports as callables, so the class knows
 * nothing of how settings or tiers are stored. QML binds to the properties, which all notify
 * through the single changed signal except the constant palette, and calls the invokables, which
 * start the matching run coroutines or edit the form state directly.
 */
#pragma once

#include "core/models/customer_dto.h"
#include "features/settings/presentation/staff_admin_services.h"
#include "shared/ui/query.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace glimmerpad::gift_cards {

// The four points settings as the store holds them.
struct LoyaltyPoints {
    bool enabled = false;
    // The rates and minimum here equal the fallbacks runSavePoints uses for text that does not
    // parse; keep the two in step.
    double earnPerDollar = 1;
    double redeemPerDollar = 100;
    std::int64_t minRedeem = 0;
};

// What the loyalty page reads and writes: the points settings, one key at a time, and the tiers.
struct LoyaltyPorts {
    // Called without a null test, as are the write ports below, so the host must set them; an
    // empty std::function throws when called. Only pointsSaved may be left empty.
    std::function<QCoro::Task<LoyaltyPoints>()> readPoints;
    std::function<QCoro::Task<>(bool)> setEnabled;
    std::function<QCoro::Task<>(double)> setEarn;
    std::function<QCoro::Task<>(double)> setRedeem;
    std::function<QCoro::Task<>(std::int64_t)> setMinRedeem;
    // Told after a save: every reader of the points switch reads again.
    std::function<void()> pointsSaved;
    std::function<QCoro::Task<std::vector<models::MembershipTierDto>>()> fetchTiers;
    // The rate is a fraction, 0.15 for 15%, here and in updateTier. The returned id is not used by
    // the form, which reloads the list instead.
    std::function<QCoro::Task<std::int64_t>(QString name, Money minSpend, double rate, QString color)> createTier;
    std::function<QCoro::Task<>(std::int64_t id, QString name, Money minSpend, double rate, QString color)> updateTier;
    std::function<QCoro::Task<>(std::int64_t id)> deleteTier;
};

// "$" + short amount + "+ spend · " + whole percent + "% discount".
QString loyaltyTierDetail(Money minSpend, double discountRate);
// 499 → "499", 1200 → "1.2k", 2000 → "2k".
QString loyaltyShortAmount(double dollars);
// The leading part of the text that reads as digits, one point and at most two decimals.
QString loyaltyRateFilter(const QString& text);

// The loyalty page: the points settings with their one "Save", and the membership tiers with the
// add and edit form.
class LoyaltyScreenViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page host makes it for its screen")
    Q_PROPERTY(bool pointsLoading READ pointsLoading NOTIFY changed)
    Q_PROPERTY(bool pointsSaving READ pointsSaving NOTIFY changed)
    Q_PROPERTY(bool pointsEnabled READ pointsEnabled NOTIFY changed)
    Q_PROPERTY(QString earnText READ earnText WRITE setEarnText NOTIFY changed)
    Q_PROPERTY(QString redeemText READ redeemText WRITE setRedeemText NOTIFY changed)
    Q_PROPERTY(QString minText READ minText WRITE setMinText NOTIFY changed)
    // "loading", "error", "empty", "rows".
    Q_PROPERTY(QString tiersState READ tiersState NOTIFY changed)
    Q_PROPERTY(QString tiersErrorText READ tiersErrorText NOTIFY changed)
    // {"id", "name", "color", "detail", "editing"} per tier, in the primary's order.
    Q_PROPERTY(QVariantList tiers READ tiers NOTIFY changed)
    Q_PROPERTY(bool formOpen READ formOpen NOTIFY changed)
    Q_PROPERTY(int formSerial READ formSerial NOTIFY changed)
    Q_PROPERTY(bool formEditing READ formEditing NOTIFY changed)
    Q_PROPERTY(QString formName READ formName WRITE setFormName NOTIFY changed)
    Q_PROPERTY(QString formMinSpend READ formMinSpend WRITE setFormMinSpend NOTIFY changed)
    Q_PROPERTY(QString formDiscount READ formDiscount WRITE setFormDiscount NOTIFY changed)
    Q_PROPERTY(QString formColor READ formColor WRITE setFormColor NOTIFY changed)
    Q_PROPERTY(bool formSaving READ formSaving NOTIFY changed)
    Q_PROPERTY(bool nameInvalid READ nameInvalid NOTIFY changed)
    Q_PROPERTY(bool minSpendInvalid READ minSpendInvalid NOTIFY changed)
    Q_PROPERTY(bool discountInvalid READ discountInvalid NOTIFY changed)
    Q_PROPERTY(QStringList palette READ palette CONSTANT)

public:
    LoyaltyScreenViewModel(settings::StaffAdminServices services, LoyaltyPorts ports, QObject* parent = nullptr);
    ~LoyaltyScreenViewModel() override;

    bool pointsLoading() const { return pointsLoading_; }
    bool pointsSaving() const { return pointsSaving_; }
    bool pointsEnabled() const { return pointsEnabled_; }
    QString earnText() const { return earn_; }
    void setEarnText(const QString& v);
    QString redeemText() const { return redeem_; }
    void setRedeemText(const QString& v);
    QString minText() const { return min_; }
    void setMinText(const QString& v);
    QString tiersState() const;
    QString tiersErrorText() const;
    QVariantList tiers() const;
    bool formOpen() const { return formOpen_; }
    int formSerial() const { return formSerial_; }
    // Stays true after an edit form closes, until openAdd clears editing_; read it together with
    // formOpen.
    bool formEditing() const { return editing_.has_value(); }
    QString formName() const { return formName_; }
    void setFormName(const QString& v);
    QString formMinSpend() const { return formMin_; }
    void setFormMinSpend(const QString& v);
    QString formDiscount() const { return formDiscount_; }
    void setFormDiscount(const QString& v);
    QString formColor() const { return formColor_; }
    void setFormColor(const QString& v);
    bool formSaving() const { return formSaving_; }
    bool nameInvalid() const { return nameInvalid_; }
    bool minSpendInvalid() const { return minInvalid_; }
    bool discountInvalid() const { return discountInvalid_; }
    QStringList palette() const;

    Q_INVOKABLE void togglePoints(bool value);
    Q_INVOKABLE void savePoints();
    Q_INVOKABLE void openAdd();
    Q_INVOKABLE void openEdit(qint64 id);
    Q_INVOKABLE void closeForm();
    Q_INVOKABLE void saveTier();
    Q_INVOKABLE void deleteTier(qint64 id);

    // The coroutines behind the invokables. They return their task, so a caller can await the end
    // of the work, while the invokables detach it.
    QCoro::Task<> loadPoints();
    QCoro::Task<> runTogglePoints(bool value);
    QCoro::Task<> runSavePoints();
    QCoro::Task<> runSaveTier();
    QCoro::Task<> runDeleteTier(qint64 id);

signals:
    void changed();

private:
    // Ends and forgets the held elevation, if there is one.
    void endGrant();
    // Null until a first list has been read; a loaded list with no tiers is non-null and empty.
    const std::vector<models::MembershipTierDto>* tierList() const;
    void toastError(const QString& text) const;
    void toastSuccess(const QString& text) const;

    settings::StaffAdminServices services_;
    LoyaltyPorts ports_;
    // Created with this object as its QObject parent, which deletes it; do not delete it by hand.
    QueryOf<std::vector<models::MembershipTierDto>>* tiers_;
    // Starts true and is cleared only by a read that succeeds.
    bool pointsLoading_ = true;
    bool pointsSaving_ = false;
    // What the switch shows, which may differ from the store until a save.
    bool pointsEnabled_ = false;
    // Field texts, not numbers: a half-typed "1." has to survive until the save parses it.
    QString earn_, redeem_, min_;
    // Held from a toggle that needed elevation until the save has run, because the writes come
    // later than the toggle.
    std::optional<staff::PrivilegeGrant> grant_;
    bool formOpen_ = false;
    int formSerial_ = 0;
    // Decides what saving does: with a value the tier of that id is updated, without one a new
    // tier is created.
    std::optional<models::MembershipTierDto> editing_;
    QString formName_, formMin_, formDiscount_, formColor_;
    bool formSaving_ = false;
    // Set together by each save attempt and cleared when a form opens; typing does not clear them.
    bool nameInvalid_ = false, minInvalid_ = false, discountInvalid_ = false;
    // Shared with running coroutines and set to false by the destructor. A coroutine must copy the
    // pointer before its first co_await and test it before using a member afterwards.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::gift_cards
