/*
 * Holds a tip split as editable text rows and turns them into whole-cent shares on demand. The
 * free functions supply the inputs: the tip that may be shared, the ids of staff on the ticket and
 * the options flagged with them. Each edit that takes effect changes the rows and emits changed,
 * so QML reads the rows, choices, total and canConfirm again. The total, the confirm check and the
 * result all go through shares(), so they round alike. Confirming or cancelling closes the model,
 * and closed tells the listener to look at the result.
 */
#include "features/ticket/presentation/tip_resplit_view_model.h"

#include "core/utils/money_format.h"
#include "core/utils/money_input.h"
#include "features/ticket/presentation/refund_flow.h"
#include "shared/l10n/app_localizations.h"

#include <algorithm>

namespace glimmerpad::ticket {

namespace {

// Works on integer cents: 1205 splits into 12 and 5, and the two-digit padding makes that "12.05",
// not "12.5".
QString tipAmountText(Money m) { return QString::asprintf("%lld.%02lld", static_cast<long long>(m.cents() / 100),
                                                          static_cast<long long>(m.cents() % 100)); }

} // namespace

std::optional<Money> resplitTipTotal(const models::TicketWithDetails& ticket) {
    if (ticket.ticket.status != QLatin1String("completed") || !ticket.ticket.tip.isPositive())
        return std::nullopt;
    return ticket.ticket.tip;
}

// The set keeps one id for someone who did two services and also sold a product. A sale without a
// seller adds nothing.
std::set<std::int64_t> staffOnTicket(const models::TicketWithDetails& ticket) {
    std::set<std::int64_t> out;
    for (const auto& s : ticket.services)
        for (const auto& a : s.assignments)
            out.insert(a.staffId);
    for (const auto& p : ticket.products)
        if (p.sellerStaffId)
            out.insert(*p.sellerStaffId);
    for (const auto& p : ticket.packages)
        if (p.sellerStaffId)
            out.insert(*p.sellerStaffId);
    return out;
}

QString tipResplitLogText(std::int64_t ticketId, const std::vector<TipShare>& shares) {
    Money sum;
    for (const auto& s : shares)
        sum = sum + s.amount;
    return QStringLiteral("Re-split the ") + logDollars(sum) + QStringLiteral(" tip on ticket #") + QString::number(ticketId) +
           QStringLiteral(" across %1 staff").arg(shares.size());
}

TipResplitViewModel::TipResplitViewModel(Money total, std::vector<TipShare> current, std::vector<TipStaffOption> staff,
                                         const ScreenServices& services, QObject* parent)
    : QObject(parent), total_(total), staff_(std::move(staff)) {
    // Translated texts are built anew on each read, so the signal alone is enough to switch the
    // language.
    services.onLanguageChange(this, [this] { emit changed(); });
    for (const auto& s : current)
        rows_.push_back(Row{s.staffId, s.staffName, tipAmountText(s.amount)});
}

QVariantList TipResplitViewModel::rows() const {
    QVariantList out;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        QVariantMap m;
        // The position that setAmount and removeRow take; rows after a removed one move up by one.
        m.insert(QStringLiteral("index"), static_cast<int>(i));
        m.insert(QStringLiteral("name"), rows_[i].name);
        m.insert(QStringLiteral("amountText"), rows_[i].amountText);
        // Unreadable text becomes -1, so one comparison rejects it along with negative amounts,
        // while "0.00" passes.
        m.insert(QStringLiteral("valid"), utils::parseDollarsToCents(rows_[i].amountText).value_or(-1) >= 0);
        out << m;
    }
    return out;
}

std::vector<TipStaffOption> tipSplitStaffOptions(const staff::StaffWorkingSets& now, const std::vector<staff::StaffDto>& active,
                                                 const std::set<std::int64_t>& onTicket) {
    std::vector<TipStaffOption> out;
    out.reserve(active.size());
    for (const auto& s : active) {
        const bool worked = onTicket.count(s.id) > 0;
        out.push_back(TipStaffOption{s.id, s.name, worked, now.working.count(s.id) > 0,
                                     !worked && now.onTimeOff.count(s.id) > 0});
    }
    return out;
}

QVariantList TipResplitViewModel::staffChoices() const {
    QVariantList out;
    for (const auto& s : staff_) {
        // Staff who already have a row are left out; removing that row offers them again.
        if (std::any_of(rows_.begin(), rows_.end(), [&](const Row& r) { return r.staffId == s.id; }))
            continue;
        QVariantMap m;
        m.insert(QStringLiteral("staffId"), QVariant::fromValue<qint64>(s.id));
        m.insert(QStringLiteral("name"), s.name);
        m.insert(QStringLiteral("onTicket"), s.onTicket);
        m.insert(QStringLiteral("working"), s.working);
        m.insert(QStringLiteral("onTimeOff"), s.onTimeOff);
        // Time off wins when both flags are set. Someone on the ticket has no time off flag, so
        // they show as working or untagged.
        m.insert(QStringLiteral("tag"), s.onTimeOff ? tr3(QStringLiteral("Time off"), QStringLiteral("休假中"), QStringLiteral("休假中"))
                                        : s.working ? tr3(QStringLiteral("Working"), QStringLiteral("上班中"), QStringLiteral("上班中"))
                                                    : QString());
        out << m;
    }
    return out;
}

// One unreadable or negative row voids the whole list. No rows at all gives an empty list instead,
// which canConfirm rejects separately.
std::optional<std::vector<TipShare>> TipResplitViewModel::shares() const {
    std::vector<TipShare> out;
    for (const auto& r : rows_) {
        // Typed dollars become whole cents once, half a cent away from zero.
        const auto cents = utils::parseDollarsToCents(r.amountText);
        if (!cents || *cents < 0)
            return std::nullopt;
        out.push_back(TipShare{r.staffId, r.name, Money::fromCents(*cents)});
    }
    return out;
}

QString TipResplitViewModel::totalText() const {
    Money sum;
    // While any row is unreadable nothing is added: "12.00" beside "abc" does not count as 12.00
    // shared.
    if (const auto s = shares())
        for (const auto& share : *s)
            sum = sum + share.amount;
    const QString a = utils::formatMoney(sum.dollars());
    const QString b = utils::formatMoney(total_.dollars());
    return tr3(QStringLiteral("Shared ") + a + QStringLiteral(" of ") + b, QStringLiteral("已分配 ") + a + QStringLiteral(" / ") + b,
               QStringLiteral("已分配 ") + a + QStringLiteral(" / ") + b);
}

bool TipResplitViewModel::canConfirm() const {
    const auto s = shares();
    if (closed_ || !s || s->empty())
        return false;
    std::int64_t sum = 0;
    for (const auto& share : *s)
        sum += share.amount.cents();
    return sum == total_.cents();
}

QVariantMap TipResplitViewModel::texts() const {
    QVariantMap m;
    m.insert(QStringLiteral("title"), tr3(QStringLiteral("Split tip"), QStringLiteral("分配小費"), QStringLiteral("分配小费")));
    m.insert(QStringLiteral("add"), tr3(QStringLiteral("Add staff"), QStringLiteral("新增員工"), QStringLiteral("新增员工")));
    m.insert(QStringLiteral("onTicket"), tr3(QStringLiteral("On this ticket"), QStringLiteral("在此單上"), QStringLiteral("在此单上")));
    m.insert(QStringLiteral("cancel"), tr3(QStringLiteral("Cancel"), QStringLiteral("取消"), QStringLiteral("取消")));
    m.insert(QStringLiteral("confirm"), tr3(QStringLiteral("Save split"), QStringLiteral("儲存分配"), QStringLiteral("保存分配")));
    return m;
}

// Keeps the text as typed, even if unreadable. Unchanged text emits nothing, so a field writing
// its own value back causes no further update.
void TipResplitViewModel::setAmount(int row, const QString& text) {
    if (row < 0 || row >= static_cast<int>(rows_.size()) || rows_[row].amountText == text)
        return;
    rows_[row].amountText = text;
    emit changed();
}

// Ignores an id that has a row or is not among the options. The new row starts at zero, leaving
// the sum as it was; if left so, it is still a share in the result.
void TipResplitViewModel::addStaff(qint64 staffId) {
    if (std::any_of(rows_.begin(), rows_.end(), [&](const Row& r) { return r.staffId == staffId; }))
        return;
    const auto s = std::find_if(staff_.begin(), staff_.end(), [&](const auto& o) { return o.id == staffId; });
    if (s == staff_.end())
        return;
    rows_.push_back(Row{s->id, s->name, QStringLiteral("0.00")});
    emit changed();
}

// The removed amount is not spread over the others: dropping 8.00 of 20.00 blocks confirming until
// the remaining rows make it up.
void TipResplitViewModel::removeRow(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return;
    rows_.erase(rows_.begin() + row);
    emit changed();
}

void TipResplitViewModel::confirm() {
    if (!canConfirm())
        return;
    // Stored before closed is emitted, so a listener can read the result at once.
    result_ = shares();
    closed_ = true;
    emit changed();
    emit closed();
}

void TipResplitViewModel::cancel() {
    // After a confirm this does nothing, so the stored result stays and closed is not emitted
    // twice.
    if (closed_)
        return;
    closed_ = true;
    emit changed();
    emit closed();
}

} // namespace glimmerpad::ticket
