/*
 * Runs an amount keypad: configuration and key presses become the text shown, the warning and the
 * amounts sent out in cents. The entry is built from the initial value when first read, and until
 * a key or quick amount touches it, a new initial value or decimal mode discards it to be built
 * again. Every key and quick amount goes through edit(), which reports changed amounts with
 * valueEdited; submit() sends the final one.
 */
#include "shared/ui/amount_numpad_view_model.h"

#include "core/utils/money.h"
#include "core/utils/money_format.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad {

namespace {

std::optional<double> optionalNumber(const QVariant& v) {
    // Null would convert to 0, so it is sorted out first: a missing maximum must not become a
    // limit of 0.
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// A configured dollar figure (maximum, change due) in cents; none when absent or not an amount.
std::optional<Money> optionalMoney(const QVariant& v) {
    const auto d = optionalNumber(v);
    return d ? Money::fromDollars(*d) : std::nullopt;
}

} // namespace

AmountNumpadViewModel::AmountNumpadViewModel(QObject* parent) : QObject(parent) {
    // The maximum's warning is worded in the active language: a catalogue of its own tells it of a switch.
    auto* catalogue = new AppLocalizations(nullptr, this);
    connect(catalogue, &AppLocalizations::languageChanged, this, &AmountNumpadViewModel::entryChanged);
}

// Even a const getter may build the entry here. The reference holds until entry_ is reset.
const AmountEntry& AmountNumpadViewModel::entry() const {
    if (!entry_)
        entry_ = AmountEntry::fromValue(optionalNumber(initial_), allowDecimal_);
    return *entry_;
}

// Empty when Money::fromDollars gives no amount for the typed number; cents() then answers 0.
std::optional<Money> AmountNumpadViewModel::entered() const { return Money::fromDollars(entry().value()); }

qint64 AmountNumpadViewModel::cents() const { return entered().value_or(Money::zero()).cents(); }

// The entry starts from the configuration at its first use; configuration that arrives before
// any key was pressed still counts (QML sets properties one at a time).
void AmountNumpadViewModel::resetEntryIfUntouched() {
    if (!touched_) {
        entry_.reset();
        emit entryChanged();
    }
}

void AmountNumpadViewModel::setInitial(const QVariant& v) {
    // Once a key was pressed the new value is only stored: the typed amount stays, and reset()
    // brings the new value in.
    initial_ = v;
    resetEntryIfUntouched();
    emit configChanged();
}

void AmountNumpadViewModel::setAllowDecimal(bool on) {
    if (on == allowDecimal_)
        return;
    // The mode shapes the text, 12.5 being "12.50" in cents mode and "12.5" in plain mode, so an
    // untouched entry is rebuilt. A touched one keeps its mode until reset() or a quick amount
    // replaces it.
    allowDecimal_ = on;
    resetEntryIfUntouched();
    emit configChanged();
}

void AmountNumpadViewModel::setMaxValue(const QVariant& v) {
    maxValue_ = v;
    // The maximum also decides overMax() and maxWarning(), so the entry's signal follows the
    // configuration's.
    emit configChanged();
    emit entryChanged();
}

void AmountNumpadViewModel::setPrefix(const QString& p) {
    prefix_ = p;
    emit configChanged();
    emit entryChanged();
}

void AmountNumpadViewModel::setSuffix(const QString& s) {
    suffix_ = s;
    emit configChanged();
    emit entryChanged();
}

void AmountNumpadViewModel::setChangeDue(const QVariant& v) {
    changeDue_ = v;
    emit configChanged();
}

void AmountNumpadViewModel::setConfirmEnabled(bool on) {
    confirmEnabled_ = on;
    emit configChanged();
    emit entryChanged();
}

void AmountNumpadViewModel::setQuickAmounts(const QVariantList& amounts) {
    quickAmounts_ = amounts;
    emit configChanged();
}

QStringList AmountNumpadViewModel::quickAmountLabels() const {
    QStringList labels;
    // Labels keep the order of the amounts, so a label's index is the one quickAmountAt() takes.
    for (const QVariant& amount : quickAmounts_)
        labels.append(utils::formatMoney(amount.toDouble()));
    return labels;
}

QString AmountNumpadViewModel::amountText() const {
    // Shows what OK would answer: in cents mode "0.00" filling from the right from the first key on.
    const QString t = entry().text();
    // With the prefix "$" an empty entry shows "$0.00" in cents mode and "$0" in plain mode.
    if (t.isEmpty())
        return prefix_ + (entry().autoDecimal() ? AmountEntry::fromCents(0) : QStringLiteral("0")) + suffix_;
    return prefix_ + t + suffix_;
}

bool AmountNumpadViewModel::overMax() const {
    // Compared in cents: the maximum itself may be confirmed.
    const auto limit = optionalMoney(maxValue_);
    const auto amount = entered();
    // Without a maximum, or without a readable amount, nothing counts as over.
    return limit && amount && *amount > *limit;
}

QString AmountNumpadViewModel::maxWarning() const {
    const auto max = optionalNumber(maxValue_);
    if (!max)
        return {};
    // A maximum of 50 reads "50.00" in cents mode and "50" in plain mode.
    return AppLocalizations::maxPrefix() + prefix_ + QString::number(*max, 'f', allowDecimal_ ? 2 : 0) + suffix_;
}

QString AmountNumpadViewModel::changeDueText() const {
    const auto due = optionalNumber(changeDue_);
    return due ? utils::formatMoney(*due) : QStringLiteral("—");
}

bool AmountNumpadViewModel::changePositive() const {
    const auto due = optionalMoney(changeDue_);
    return due && due->isPositive();
}

template <class Change>
void AmountNumpadViewModel::edit(Change change, bool always) {
    // Reading the amount first also builds entry_ if it is empty, which the dereference below
    // relies on.
    const auto before = entered();
    change(*entry_);
    touched_ = true;
    emit entryChanged();
    const auto after = entered();
    // A 0 typed into an empty plain entry changes the text but not the amount, so valueEdited
    // stays silent. Quick amounts pass always, so choosing the same one twice is reported twice.
    if (!after || (!always && after == before))
        return;
    emit valueEdited(after->cents());
}

void AmountNumpadViewModel::key(const QString& label) {
    // Labels that fit no branch, such as "." or "00", do nothing and leave the entry untouched.
    if (label == QStringLiteral("⌫"))
        edit([](AmountEntry& e) { e.backspace(); }, false);
    else if (label == QLatin1String("C"))
        edit([](AmountEntry& e) { e.clear(); }, false);
    else if (label.size() == 1 && label.at(0).isDigit())
        edit([&](AmountEntry& e) { e.digit(label.at(0)); }, false);
}

void AmountNumpadViewModel::quickAmount(double amount) {
    // The whole entry is replaced, not added to, and takes the current decimal mode.
    edit([&](AmountEntry& e) { e = AmountEntry::fromValue(amount, allowDecimal_); }, true);
}

void AmountNumpadViewModel::quickAmountAt(int index) {
    if (index >= 0 && index < quickAmounts_.size())
        quickAmount(quickAmounts_.at(index).toDouble());
}

void AmountNumpadViewModel::reset() {
    // Unlike the C key, which leaves nothing entered, this goes back to the initial value at the
    // next read. No valueEdited is sent.
    touched_ = false;
    entry_.reset();
    emit entryChanged();
}

bool AmountNumpadViewModel::submit() {
    if (!okEnabled())
        return false;
    // The dereference needs an amount, so okEnabled() has to be false whenever entered() is empty.
    emit submitted(entered()->cents());
    return true;
}

} // namespace glimmerpad
