/*
 * Turns customer records into list rows for QML. setRows() swaps in the rows together with the
 * directory they point into, the current time and the pinned id. data() then builds each value on
 * request from those members, using the free functions here for tier colours, alert counts and
 * last-visit wording. The rows are bare pointers, so they and the directory have to be replaced
 * together.
 */
#include "features/customers/presentation/customer_rows_model.h"

#include "core/utils/date_time_text.h"
#include "core/utils/color_utils.h"
#include "core/utils/money_format.h"
#include "core/utils/name_utils.h"
#include "core/utils/phone.h"
#include "features/customers/data/customer_list_logic.h"
#include "shared/l10n/app_localizations.h"
#include "shared/l10n/count_text.h"

#include <QColor>

namespace glimmerpad::customers {

CustomerTierStyle CustomerTierStyle::of(const models::MembershipTierDto& tier) {
    // Trimmed and lowercased first, so " Gold " matches the gold branch.
    const QString name = tier.name.trimmed().toLower();
    if (name == u"gold")
        return {QStringLiteral("#A85500"), QStringLiteral("#FFECE0"), QStringLiteral("#FFECE0")};
    if (name == u"silver")
        return {QStringLiteral("#6E6E73"), QStringLiteral("#F4F4F4"), QStringLiteral("#F4F4F4")};
    if (name == u"bronze")
        return {QStringLiteral("#836250"), QStringLiteral("#F6EAE4"), QStringLiteral("#F6EAE4")};
    // name() writes the colour as #RRGGBB, and the chip and avatar use the same colour at 20%
    // alpha. HexArgb puts alpha first: #3366CC gives the background #333366CC, since 0.2 of 255 is
    // 51, or hex 33.
    const QString fg = utils::hexToColor(tier.colorHex).name();
    QColor faded(fg);
    faded.setAlphaF(0.2f);
    const QString bg = faded.name(QColor::HexArgb);
    return {fg, bg, bg};
}

QString customerAlertCountText(qint64 count) {
    if (count <= 0)
        return {};
    const QString n = QString::number(count);
    return QStringLiteral("⚠ ") + tr3(count == 1 ? QStringLiteral("1 Alert") : n + QStringLiteral(" Alerts"),
                                     n + QStringLiteral(" 項提醒"), n + QStringLiteral(" 项提醒"));
}

QString customerLastVisitAgoText(std::optional<qint64> days) {
    if (!days)
        return tr3("No visits yet", "尚未到店", "尚未到店");
    // A negative count, from a visit dated after now, also reads as today.
    if (*days <= 0)
        return tr3("Last visit today", "上次到店 今天", "上次到店 今天");
    return countText(*days, QStringLiteral("Last visit %1 day ago"), QStringLiteral("Last visit %1 days ago"),
                     QStringLiteral("上次到店 %1 天前"), QStringLiteral("上次到店 %1 天前"));
}

void CustomerRowsModel::setRows(std::shared_ptr<const std::vector<CustomerMembershipDto>> directory,
                                std::vector<const CustomerMembershipDto*> rows, QDateTime now, qint64 pinnedId) {
    // Taken before the swap because count() reads rows_. Replacing directory_ can free the records
    // the old rows point to, so both change inside one model reset, before any view reads again.
    // countChanged follows the reset and is skipped when the size is the same.
    const int before = count();
    beginResetModel();
    directory_ = std::move(directory);
    rows_ = std::move(rows);
    now_ = std::move(now);
    pinnedId_ = pinnedId;
    endResetModel();
    if (before != count())
        emit countChanged();
}

const CustomerMembershipDto* CustomerRowsModel::at(int index) const {
    return index >= 0 && index < count() ? rows_[static_cast<std::size_t>(index)] : nullptr;
}

// A flat list: a valid parent is a row, and rows have no children.
int CustomerRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant CustomerRowsModel::data(const QModelIndex& index, int role) const {
    // An invalid index has row -1, so at() answers null and the view gets an empty value.
    const CustomerMembershipDto* c = at(index.row());
    if (!c)
        return {};
    const QString dash = QStringLiteral("—");
    switch (role) {
    case IdRole: return QVariant::fromValue<qint64>(c->customerId);
    case NameRole: return c->customerName;
    case InitialsRole: return utils::initialsOf(c->customerName);
    case PhoneRole: return c->phone && !c->phone->isEmpty() ? utils::formatPhone(*c->phone) : QString();
    case EmailRole: return c->email.value_or(QString());
    case LastVisitRole: return c->lastVisitAt ? dateTimeText(*c->lastVisitAt, DateTimePattern::Date, activeLanguage()) : dash;
    case NextAppointmentRole: return c->nextAppointmentAt ? dateTimeText(*c->nextAppointmentAt, DateTimePattern::DateTime, activeLanguage()) : dash;
    case SpendRole: return utils::formatMoneyListAmount(c->totalSpend.dollars());
    case TierNameRole: return c->tier ? c->tier->name : QString();
    case TierForegroundRole: return c->tier ? CustomerTierStyle::of(*c->tier).foreground : QString();
    case TierBackgroundRole: return c->tier ? CustomerTierStyle::of(*c->tier).chipBackground : QString();
    // Measured against the time given to setRows(), not the clock, so all rows agree and the value
    // moves on only with the next setRows().
    case IsNewRole: return isNewCustomer(*c, now_);
    case AlertTextRole: return customerAlertCountText(c->alertCount);
    case LastVisitAgoRole:
        return customerLastVisitAgoText(c->lastVisitAt ? std::optional<qint64>(daysSince(*c->lastVisitAt, now_))
                                                       : std::nullopt);
    case PinnedRole: return c->customerId == pinnedId_;
    default: return {};
    }
}

QHash<int, QByteArray> CustomerRowsModel::roleNames() const {
    // QML delegates bind to these names, so a renamed entry has to be renamed there too.
    return {{IdRole, "customerId"},        {NameRole, "name"},
            {InitialsRole, "initials"},    {PhoneRole, "phoneText"},
            {EmailRole, "emailText"},      {LastVisitRole, "lastVisitText"},
            {NextAppointmentRole, "nextAppointmentText"}, {SpendRole, "spendText"},
            {TierNameRole, "tierName"},    {TierForegroundRole, "tierForeground"},
            {TierBackgroundRole, "tierBackground"}, {IsNewRole, "isNew"},
            {AlertTextRole, "alertText"},  {LastVisitAgoRole, "lastVisitAgoText"},
            {PinnedRole, "pinned"}};
}

} // namespace glimmerpad::customers
