/*
 * Derives what the benefits and note sheets show from the dialog's current quote, customer and
 * packages each time a property is read, so nothing here has to be kept in step. The dialog's
 * changed signal is passed on as this object's own, which makes QML read the properties again.
 * Edits run the other way, through calls into the dialog that carry the package, points or note
 * text. The service categories are loaded when the benefits sheet opens, and the coroutines check
 * that this object still exists before they touch it after a wait.
 */
#include "features/checkout/presentation/checkout_sheets_view_model.h"

#include "features/checkout/presentation/checkout_dialog_view_model.h"
#include "shared/l10n/app_localizations.h"

#include <QDebug>

#include <algorithm>

namespace glimmerpad::checkout {

CheckoutSheetsViewModel* CheckoutDialogViewModel::sheets() const {
    return sheets_;
}

CheckoutSheetsViewModel::CheckoutSheetsViewModel(CheckoutDialogViewModel* dialog, ServiceCategories categories,
                                                 QObject* parent)
    : QObject(parent), dialog_(dialog), categories_(std::move(categories)) {
    if (dialog_) {
        // The ticket's note as stored is where editing starts.
        noteText_ = dialog_->in_.notes;
        connect(dialog_, &CheckoutDialogViewModel::changed, this, &CheckoutSheetsViewModel::changed);
    }
}

bool CheckoutSheetsViewModel::benefitsOffered() const {
    return dialog_ && dialog_->customerId().has_value();
}

bool CheckoutSheetsViewModel::noteOffered() const {
    return dialog_ && bool(dialog_->in_.edits.onEditNotes);
}

// Worked out afresh on each call, so callers see the dialog's present lines and packages. Until
// the categories are loaded an empty map stands in for them. Without a toggle callback from the
// opener there are no lines, which hides the whole block.
std::vector<BenefitPackageLine> CheckoutSheetsViewModel::packageLines() const {
    if (!dialog_ || !dialog_->in_.edits.onToggleRedemption)
        return {};
    static const std::map<std::int64_t, std::int64_t> loading;
    return benefitPackageLines(dialog_->lines().services, dialog_->customerPackages(),
                               categoryMap_ ? *categoryMap_ : loading, dialog_->svc_.clock());
}

bool CheckoutSheetsViewModel::packageBlockShown() const {
    return !packageLines().empty();
}

// The chip starts from the general "Use package" text. A redeemed line shows its package's name
// instead, unless that package is not found or has no name; a line not redeemed adds the sessions
// left, as in "Use package · 3".
QVariantList CheckoutSheetsViewModel::packageRows() const {
    QVariantList out;
    const QString use = tr3("Use package", "套票折抵", "套票折抵");
    for (const auto& line : packageLines()) {
        QString label = use;
        if (line.redeemedPackageId) {
            for (const auto& p : dialog_->customerPackages())
                if (p.id == *line.redeemedPackageId && !p.name.isEmpty())
                    label = p.name;
        } else if (line.sessionsLeft) {
            label += QStringLiteral(" · ") + QString::number(*line.sessionsLeft);
        }
        out.push_back(QVariantMap{{QStringLiteral("key"), line.key},
                                  {QStringLiteral("name"), line.name},
                                  {QStringLiteral("pending"), dialog_->pendingRedemptions(line.key) > 0},
                                  {QStringLiteral("chipLabel"), label},
                                  {QStringLiteral("chipActive"), line.redeemedPackageId.has_value()}});
    }
    return out;
}

// Needs at least one point, and stays hidden while the sale itself sells prepaid value.
bool CheckoutSheetsViewModel::loyaltyShown() const {
    return dialog_ && dialog_->loyaltyLoaded_ && dialog_->in_.customerId && dialog_->loyaltyPoints_ >= 1 &&
           !dialog_->sellsPrepaidValue();
}

// The three point-editing methods check this too, so points change only against a quote that is
// ready.
bool CheckoutSheetsViewModel::loyaltyEnabled() const {
    return dialog_ && dialog_->quote() && dialog_->moneyState() == CheckoutMoneyState::ready;
}

int CheckoutSheetsViewModel::loyaltyBalance() const {
    return dialog_ ? static_cast<int>(dialog_->loyaltyPoints_) : 0;
}

QString CheckoutSheetsViewModel::loyaltyBalanceText() const {
    const QString n = QString::number(loyaltyBalance());
    return tr3(n + QStringLiteral(" points available"), QString::fromUtf8("可用 ") + n + QString::fromUtf8(" 點"),
               QString::fromUtf8("可用 ") + n + QString::fromUtf8(" 点"));
}

// Gives 0 while the quote is missing or not ready, which useMaxPoints turns into an empty field.
std::int64_t CheckoutSheetsViewModel::maxRedeemablePoints() const {
    const auto q = dialog_ ? dialog_->quote() : nullptr;
    return q && loyaltyEnabled() ? q->maxRedeemablePoints : 0;
}

bool CheckoutSheetsViewModel::memberDiscountShown() const {
    const auto q = dialog_ ? dialog_->quote() : nullptr;
    return dialog_ && dialog_->membershipTier() && q && q->tierDiscountAmount.isPositive();
}

QString CheckoutSheetsViewModel::tierName() const {
    return dialog_ && dialog_->membershipTier() ? dialog_->membershipTier()->name : QString();
}

QString CheckoutSheetsViewModel::tierDiscountText() const {
    const auto q = dialog_ ? dialog_->quote() : nullptr;
    return q ? QStringLiteral("−") + checkoutMoney(q->tierDiscountAmount) : QString();
}

// Strictly greater: a tier discount of 5.00 applies over a discount of 4.00, but not over one of
// 5.00.
bool CheckoutSheetsViewModel::tierApplies() const {
    const auto q = dialog_ ? dialog_->quote() : nullptr;
    return q && q->tierDiscountAmount > dialog_->discountAmount();
}

QString CheckoutSheetsViewModel::storedValueNames() const {
    const auto q = dialog_ ? dialog_->quote() : nullptr;
    return storedValueSummary(q ? q->valueCards : std::vector<QuotedValueCard>{}).names;
}

QString CheckoutSheetsViewModel::storedValueTotal() const {
    const auto q = dialog_ ? dialog_->quote() : nullptr;
    return checkoutMoney(storedValueSummary(q ? q->valueCards : std::vector<QuotedValueCard>{}).total);
}

bool CheckoutSheetsViewModel::savingNote() const {
    return dialog_ && dialog_->edits_.savingNote;
}

QString CheckoutSheetsViewModel::noteError() const {
    // The dialog keeps the words of the moment the save failed; the sheet says it in today's language.
    if (!dialog_ || dialog_->noteError().isEmpty())
        return QString();
    return tr3("Couldn't save the note. Check the connection and try again.",
                     "備註儲存失敗，請檢查連線後再試一次。", "备注保存失败，请检查连接后再试一次。");
}

// The sheet opens at once and the categories follow; their arrival emits changed a second time.
// After one successful load the map is kept and later openings skip the request.
void CheckoutSheetsViewModel::openBenefits() {
    if (!benefitsOffered())
        return;
    benefitsOpen_ = true;
    emit changed();
    if (!categoryMap_)
        loadCategories();
}

QCoro::Task<> CheckoutSheetsViewModel::loadCategories() {
    if (!categories_)
        co_return;
    // alive_ goes when this object is destroyed, so the weak pointer expires with it. It has to be
    // checked after the wait and before any member is used.
    const std::weak_ptr<bool> alive = alive_;
    try {
        auto map = co_await categories_();
        if (alive.expired())
            co_return;
        categoryMap_ = std::move(map);
        emit changed();
    } catch (...) {
        // Lines without a redemption stay out of the block; opening the sheet again tries again.
        qDebug() << "[CheckoutSheets] the service categories could not be read";
    }
}

void CheckoutSheetsViewModel::closeBenefits() {
    benefitsOpen_ = false;
    emit changed();
}

void CheckoutSheetsViewModel::openNote() {
    if (!noteOffered())
        return;
    // An error from an earlier attempt must not greet the cashier when the sheet opens again.
    dialog_->edits_.noteError.clear();
    noteOpen_ = true;
    emit changed();
}

void CheckoutSheetsViewModel::closeNote() {
    noteOpen_ = false;
    emit changed();
}

// Looks the key up in the present lines, so a tap on a line that has since gone does nothing.
void CheckoutSheetsViewModel::tapPackageChip(const QString& key) {
    for (const auto& line : packageLines()) {
        if (line.key != key)
            continue;
        // A redeemed line is handled first, with -1 in place of a package id to take the
        // redemption off. A line with neither a redeemed nor an offered package is left alone.
        if (line.redeemedPackageId)
            dialog_->toggleRedemption(key, -1);
        else if (line.offeredPackageId)
            dialog_->toggleRedemption(key, *line.offeredPackageId);
        return;
    }
}

// Drops everything but digits, then caps the number at the balance: "1,200" reads as 1200 and,
// with 500 points, becomes 500 in both the field and the dialog. No digits means an empty field
// and 0 points.
void CheckoutSheetsViewModel::enterRedeemPoints(const QString& text) {
    if (!dialog_ || !loyaltyEnabled())
        return;
    QString digits;
    for (const QChar c : text)
        if (c.isDigit())
            digits += c;
    bool ok = false;
    std::int64_t points = digits.isEmpty() ? 0 : digits.toLongLong(&ok);
    // Digits were typed but the number is too large for 64 bits, so it counts as the whole balance
    // instead of the 0 that the failed conversion returns.
    if (!digits.isEmpty() && !ok)
        points = loyaltyBalance();
    points = std::min<std::int64_t>(points, loyaltyBalance());
    redeemText_ = digits.isEmpty() ? QString() : QString::number(points);
    dialog_->applyRedeem(static_cast<int>(points));
}

void CheckoutSheetsViewModel::useMaxPoints() {
    if (!dialog_ || !loyaltyEnabled())
        return;
    dialog_->userAction("redeem_loyalty_points");
    const std::int64_t max = maxRedeemablePoints();
    redeemText_ = max > 0 ? QString::number(max) : QString();
    dialog_->applyRedeem(static_cast<int>(max));
}

void CheckoutSheetsViewModel::clearRedeemPoints() {
    if (!dialog_ || !loyaltyEnabled())
        return;
    dialog_->userAction("clear_loyalty_redeem");
    redeemText_.clear();
    dialog_->applyRedeem(0);
}

// The early return keeps an unchanged text, such as the field writing back its own value, from
// rebuilding the dialog.
void CheckoutSheetsViewModel::setNoteText(const QString& text) {
    if (noteText_ == text)
        return;
    noteText_ = text;
    // The note key and the preview of the right column follow the text.
    if (dialog_)
        dialog_->rebuild();
    else
        emit changed();
}

// Starts the save without waiting for it; runSaveNote handles the outcome itself.
void CheckoutSheetsViewModel::saveNote() {
    runSaveNote();
}

// Ignores a second request while a save is running.
QCoro::Task<> CheckoutSheetsViewModel::runSaveNote() {
    if (!dialog_ || savingNote())
        co_return;
    const std::weak_ptr<bool> alive = alive_;
    // The sheet and the dialog can each go away during the wait. This copy lives in the coroutine,
    // so it can be checked without relying on the member.
    QPointer<CheckoutDialogViewModel> dialog = dialog_;
    co_await dialog->runSaveNote(noteText_);
    if (alive.expired() || !dialog)
        co_return;
    // A saved note closes the sheet; a failed one leaves it open with the error under the field.
    if (dialog->noteError().isEmpty() && noteOpen_) {
        // Reached only if the sheet is still open; one closed during the save needs no further
        // signal.
        noteOpen_ = false;
        emit changed();
    }
}

} // namespace glimmerpad::checkout
