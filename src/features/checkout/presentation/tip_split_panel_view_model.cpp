/*
 * Keeps the tip shares as the text typed into each row and works out the rest from that text on
 * demand. The constructor seeds the rows; setAmount, addStaff and removeRow change them and emit
 * the signals that make QML read again. entries() is the one place where text becomes cents, and
 * status(), canConfirm() and answer() all go through it, so they agree on the figures. The staff
 * list and both totals stay as given at construction.
 */
#include "features/checkout/presentation/tip_split_panel_view_model.h"

#include "core/utils/money_format.h"
#include "core/utils/money_input.h"
#include "core/utils/name_utils.h"
#include "shared/l10n/app_localizations.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

namespace glimmerpad::checkout {

namespace {

QString shareText(Money m) {
    // A share of nothing leaves the field empty for typing.
    if (m.cents() == 0)
        return QString();
    // The remainder is padded to two digits: 1205 cents give "12.05", where an unpadded 5 would
    // read as "12.5".
    return QString::asprintf("%lld.%02lld", static_cast<long long>(m.cents() / 100),
                             static_cast<long long>(m.cents() % 100));
}

QString money(Money m) {
    return utils::formatMoney(m.dollars());
}

// The formatters run in list order, each on the result of the one before.
QString filtered(QString text) {
    for (const auto& f : utils::moneyInputFormatters())
        text = f.filter(text);
    return text;
}

} // namespace

TipSplitPanelViewModel::TipSplitPanelViewModel(std::vector<TipSplitEntry> initial, std::optional<Money> fixedTotal,
                                               Money pendingTotal, QObject* parent,
                                               std::vector<TipSplitStaffOption> staff)
    : QObject(parent), staff_(std::move(staff)), fixedTotal_(fixedTotal), pendingTotal_(pendingTotal) {
    rows_.reserve(initial.size());
    for (const auto& e : initial)
        rows_.push_back(Row{e.staffId, e.staffName, shareText(e.amount)});
    // A language change is delivered to the application object, so the panel listens there to
    // refresh its translated texts.
    if (auto* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

TipSplitPanelViewModel::~TipSplitPanelViewModel() {
    // The application may already be gone when the panel is destroyed, hence the null check.
    if (auto* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

// A filter on the application sees the events of other objects too. Comparing watched with the
// application keeps a language change that windows also receive from being announced repeatedly.
// The event is passed on, not consumed.
bool TipSplitPanelViewModel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
        emit changed();
    return QObject::eventFilter(watched, event);
}

std::vector<TipSplitEntry> TipSplitPanelViewModel::entries() const {
    std::vector<TipSplitEntry> out;
    out.reserve(rows_.size());
    for (const auto& r : rows_) {
        const auto cents = utils::parseDollarsToCents(r.amountText);
        // Unreadable, zero and negative amounts all become 0, but the row is kept, so the result
        // has one entry per row in the same order.
        out.push_back(TipSplitEntry{r.staffId, r.name, Money::fromCents(cents && *cents > 0 ? *cents : 0)});
    }
    return out;
}

// Hands back the text as typed rather than the parsed amount, so a half-typed "12." is not
// rewritten in the field.
QVariantList TipSplitPanelViewModel::rows() const {
    QVariantList out;
    for (const auto& r : rows_)
        out.push_back(QVariantMap{{"staffId", static_cast<qlonglong>(r.staffId)},
                                  {"name", r.name},
                                  {"initials", utils::initialsOf(r.name)},
                                  {"amountText", r.amountText}});
    return out;
}

// tipSplitStatus does the comparison; this turns its kind into a note and a tone. The total and
// notAllocated kinds keep the "secondary" tone set before the switch.
QVariantMap TipSplitPanelViewModel::status() const {
    using Kind = TipSplitStatus::Kind;
    const TipSplitStatus s = tipSplitStatus(entries(), fixedTotal_, pendingTotal_);
    const QString tipTotal = tr3("Tip total: ", "小費總額：", "小费总额：");
    const QString gap = money(s.gap);
    QVariantMap out;
    out.insert("fixed", s.fixedTotal.has_value());
    // With a fixed total the line shows that total, not the sum of the shares; the difference
    // appears in the note.
    out.insert("totalText", tipTotal + money(s.fixedTotal ? *s.fixedTotal : s.total));
    QString note;
    QString tone = "secondary";
    switch (s.kind) {
    case Kind::total:
        break;
    case Kind::notAllocated:
        // The amount is joined to each translation separately because it comes first in English
        // and last in Chinese.
        note = tr3(gap + " not allocated", "尚未分配 " + gap, "尚未分配 " + gap);
        break;
    case Kind::remaining:
        note = tr3("Remaining: ", "尚餘：", "尚余：") + gap;
        tone = "primary";
        break;
    case Kind::over:
        note = tr3("Over by ", "超出 ", "超出 ") + gap;
        tone = "error";
        break;
    case Kind::matched:
        note = tr3("Remaining: ", "尚餘：", "尚余：") + money(Money());
        tone = "success";
        break;
    }
    out.insert("noteText", note);
    out.insert("tone", tone);
    out.insert("lockText",
               s.fixedTotal
                   ? tr3("Tip was entered on the card terminal — the total cannot be changed here.",
                         "小費是在刷卡機上輸入的，這裡無法更改總額。", "小费是在刷卡机上输入的，这里无法更改总额。")
                   : QString());
    return out;
}

// pendingTotal_ is not passed, so a pending amount affects the status note but not whether the
// split can be confirmed.
bool TipSplitPanelViewModel::canConfirm() const {
    return tipSplitIsConfirmable(entries(), fixedTotal_);
}

// The caller has to put the returned text into the field. If a typed letter is filtered out, the
// stored text is unchanged and no signal fires, so the return value is what removes the letter.
QString TipSplitPanelViewModel::setAmount(int row, const QString& text) {
    // A row that no longer exists changes nothing and gets its text back unfiltered.
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return text;
    const QString kept = filtered(text);
    if (rows_[static_cast<std::size_t>(row)].amountText != kept) {
        rows_[static_cast<std::size_t>(row)].amountText = kept;
        emit changed();
    }
    return kept;
}

void TipSplitPanelViewModel::removeRow(int row) {
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        return;
    rows_.erase(rows_.begin() + row);
    // Sent after the erase so that listeners read the new count. changed() follows because the
    // status and canAddStaff depend on the rows as well.
    emit rowCountChanged();
    emit changed();
}

// Computed from the rows each time, so a listed staff member whose row is removed can be picked
// again.
std::vector<TipSplitStaffOption> TipSplitPanelViewModel::available() const {
    std::vector<TipSplitStaffOption> out;
    for (const auto& o : staff_)
        if (std::none_of(rows_.begin(), rows_.end(), [&](const Row& r) { return r.staffId == o.staffId; }))
            out.push_back(o);
    return out;
}

QVariantList TipSplitPanelViewModel::pickerRows(const QString& query) const {
    QVariantList out;
    for (const auto& o : tipSplitPickerList(available(), query))
        out.push_back(QVariantMap{{"staffId", static_cast<qlonglong>(o.staffId)},
                                  {"name", o.name},
                                  {"offShift", !o.working}});
    return out;
}

void TipSplitPanelViewModel::addStaff(qlonglong staffId) {
    // available() returns a copy, so adding to rows_ inside the loop does not disturb the
    // iteration. An id that is unknown or already has a row finds no match and emits nothing.
    for (const auto& o : available()) {
        if (o.staffId != staffId)
            continue;
        rows_.push_back(Row{o.staffId, o.name, QString()});
        emit rowCountChanged();
        emit changed();
        return;
    }
}

QVariantMap TipSplitPanelViewModel::texts() const {
    return {{"addStaff", tr3("Add staff", "加入員工", "加入员工")},
            {"searchHint", tr3("Search staff…", "搜尋員工…", "搜寻员工…")},
            {"noStaff", tr3("No staff found", "找不到員工", "找不到员工")},
            {"offShift", tr3("Off shift", "未排班", "未排班")}};
}

// Rows left empty are included with 0 cents, not dropped.
QVariantList TipSplitPanelViewModel::answer() const {
    QVariantList out;
    for (const auto& e : entries())
        out.push_back(QVariantMap{{"staffId", static_cast<qlonglong>(e.staffId)},
                                  {"name", e.staffName},
                                  {"cents", static_cast<qlonglong>(e.amount.cents())}});
    return out;
}

} // namespace glimmerpad::checkout
