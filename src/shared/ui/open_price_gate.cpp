/*
 * Finds the open-price lines that still need a price and runs the dialog in which staff settle
 * them before payment. Entering a price and applying one to a group both end in write(), which
 * takes one amount, then awaits the caller's callback line by line with one shared run, where
 * approveOpenPriceWrite can keep an approval. Settled rows are held by index and the latest amount
 * by group; the busy and closed flags turn away further actions. The gate closes with true only
 * when every row is settled.
 */
#include "shared/ui/open_price_gate.h"

#include "core/utils/money.h"
#include "core/utils/money_format.h"
#include "shared/l10n/app_localizations.h"

#include <QPointer>
#include <QVariantMap>

#include <cmath>

namespace glimmerpad {

bool isOpenPriceType(const QString& priceType) {
    return priceType == QLatin1String("open");
}

// NaN, and a price that can't be turned into cents, both give false: only a price known to be zero
// cents asks for a decision.
bool needsOpenPriceDecision(const QString& priceType, double price, bool explicitlyPriced, bool redeemed) {
    if (!isOpenPriceType(priceType) || redeemed || explicitlyPriced || std::isnan(price))
        return false;
    const auto cents = Money::fromDollars(price);
    return cents && cents->isZero();
}

// The test is whether an amount is present, not its value, so a line decided at $0 passes, and so
// does an empty list.
bool allOpenPriceLinesDecided(const std::vector<OpenPriceGateLine>& lines) {
    for (const auto& line : lines)
        if (!line.amount)
            return false;
    return true;
}

QCoro::Task<bool> approveOpenPriceWrite(std::shared_ptr<OpenPriceWriteRun> run, OpenPriceApproval approval) {
    // With three lines in one action, the first may prompt and the other two return here, because
    // they share the run.
    if (run->approved)
        co_return true;
    // The member's own permission leaves the run untouched: no token is taken, and the permission
    // is looked up again for the next line.
    if (approval.holdsOverridePrice && approval.holdsOverridePrice())
        co_return true;
    bool granted = false;
    // Without a prompt callback, granted stays false and the write is refused.
    if (approval.askOverridePrice)
        granted = co_await approval.askOverridePrice();
    if (!granted)
        co_return false;
    // The elevation token is spent on this action's writes only: no other request may pick it up.
    run->actionToken = approval.takeHeldToken ? approval.takeHeldToken() : std::nullopt;
    run->approved = true;
    co_return true;
}

OpenPriceGateViewModel::OpenPriceGateViewModel(std::vector<OpenPriceGateLine> lines, Write write, Prompt prompt,
                                               QObject* parent)
    : QObject(parent), lines_(std::move(lines)), write_(std::move(write)), prompt_(std::move(prompt)) {
    // Lines that arrive priced are settled from the start and give their group its last amount; if
    // several do, the latest in list order wins.
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].amount) {
            resolved_[int(i)] = *lines_[i].amount;
            lastAmount_[lines_[i].groupKey] = *lines_[i].amount;
        }
    }
}

// The indices come out in ascending order, and rows() relies on that to find the group's first
// open row. The given row need not be undecided itself.
std::vector<int> OpenPriceGateViewModel::undecidedGroupOf(int index) const {
    std::vector<int> out;
    if (index < 0 || index >= int(lines_.size()))
        return out;
    const int group = lines_[std::size_t(index)].groupKey;
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].groupKey == group && !resolved_.count(int(i)))
            out.push_back(int(i));
    return out;
}

QVariantList OpenPriceGateViewModel::rows() const {
    QVariantList out;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        QVariantMap row;
        row[QStringLiteral("index")] = int(i);
        row[QStringLiteral("label")] = lines_[i].label;
        const auto decided = resolved_.find(int(i));
        row[QStringLiteral("decided")] = decided != resolved_.end();
        row[QStringLiteral("amountText")] =
            decided != resolved_.end() ? utils::formatCents(decided->second.cents()) : QString();
        QString kind;
        QString text;
        if (decided == resolved_.end()) {
            const auto group = undecidedGroupOf(int(i));
            const int n = int(group.size());
            // Only the first undecided row of a group carries the group action. With three open
            // rows, row 0 offers the same amount for all 3; once it is entered at $20, row 1
            // offers to apply that to the other 2. Without a last amount, a lone row gets no group
            // action.
            if (!group.empty() && group.front() == int(i)) {
                const auto last = lastAmount_.find(lines_[i].groupKey);
                if (last != lastAmount_.end()) {
                    kind = QStringLiteral("applyLast");
                    const QString amount = utils::formatCents(last->second.cents());
                    text =
                        tr3(QStringLiteral("Apply ") + amount + QStringLiteral(" to the other ") + QString::number(n),
                            QStringLiteral("其餘 ") + QString::number(n) + QStringLiteral(" 項也套用 ") + amount,
                            QStringLiteral("其余 ") + QString::number(n) + QStringLiteral(" 项也套用 ") + amount);
                } else if (n >= 2) {
                    kind = QStringLiteral("applyAll");
                    text = tr3(QStringLiteral("Same amount for all ") + QString::number(n),
                               QStringLiteral("全部 ") + QString::number(n) + QStringLiteral(" 項同一金額"),
                               QStringLiteral("全部 ") + QString::number(n) + QStringLiteral(" 项同一金额"));
                }
            }
        }
        row[QStringLiteral("groupKind")] = kind;
        row[QStringLiteral("groupText")] = text;
        out << row;
    }
    return out;
}

void OpenPriceGateViewModel::keepZero(int index) {
    if (busy_ || closed_ || index < 0 || index >= int(lines_.size()))
        return;
    // No write callback runs, and lastAmount_ stays as it was, so the rest of the group isn't
    // offered $0.
    resolved_[index] = Money::zero();
    emit changed();
}

void OpenPriceGateViewModel::enter(int index) {
    if (busy_ || closed_ || index < 0 || index >= int(lines_.size()))
        return;
    write({index}, std::nullopt);
}

void OpenPriceGateViewModel::applyToGroup(int index) {
    if (busy_ || closed_ || index < 0 || index >= int(lines_.size()))
        return;
    const auto group = undecidedGroupOf(index);
    if (group.empty())
        return;
    // The same lookup as in rows(), so the action does what its text offered: with a last amount
    // it is written directly, otherwise the keypad opens.
    const auto last = lastAmount_.find(lines_[std::size_t(index)].groupKey);
    write(group, last != lastAmount_.end() ? std::optional<Money>(last->second) : std::nullopt);
}

QCoro::Task<> OpenPriceGateViewModel::write(std::vector<int> indices, std::optional<Money> preset) {
    if (indices.empty())
        co_return;
    // The gate may be destroyed while the keypad or a write is awaited, so self is tested after
    // each await before any member is used.
    QPointer<OpenPriceGateViewModel> self(this);
    Money amount;
    if (preset) {
        amount = *preset;
    } else {
        const auto typed = co_await prompt_(lines_[std::size_t(indices.front())].label);
        if (!self || !typed)
            co_return;
        amount = *typed;
    }
    // busy_ isn't set while the keypad is open, so another action may have started, or the gate
    // closed, since the caller checked.
    if (closed_ || busy_)
        co_return;
    busy_ = true;
    emit changed();
    auto run = std::make_shared<OpenPriceWriteRun>();
    for (int index : indices) {
        const bool ok = co_await write_(lines_[std::size_t(index)], amount, run);
        if (!self || closed_)
            co_return; // closed meanwhile: no further line of this action is written
        // A line that isn't written ends the action, but earlier ones stay settled: if the second
        // of three fails, the first keeps its amount and the third is not tried.
        if (!ok)
            break;
        resolved_[index] = amount;
        lastAmount_[lines_[std::size_t(index)].groupKey] = amount;
        emit changed();
    }
    busy_ = false;
    emit changed();
}

void OpenPriceGateViewModel::close(const QVariant& result) {
    if (closed_)
        return;
    // Set before the signals, so a handler that calls back into the gate can't finish it twice.
    closed_ = true;
    emit changed();
    emit finished(result);
}

void OpenPriceGateViewModel::cancel() {
    if (!busy_)
        close(false);
}

void OpenPriceGateViewModel::continueToPayment() {
    if (canContinue())
        close(true);
}

void OpenPriceGateViewModel::dismiss() {
    // An invalid QVariant tells "no answer" apart from the false of cancel(). Unlike cancel(),
    // this works during a write too; write() then stops before the next line.
    close(QVariant());
}

} // namespace glimmerpad
