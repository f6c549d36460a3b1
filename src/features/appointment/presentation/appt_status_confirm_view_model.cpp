/*
 * Backs the dialog that asks before an appointment is cancelled or marked as no-show. Every text
 * is built when it is read, from the kind, the number of people and the active language, so a
 * language change only has to announce that the texts changed. The reason shown as selected is
 * worked out from the user's choice and the current list, which the store's reasons may replace
 * while the dialog is open. Whichever of confirm and back comes first gives the one answer.
 */
#include "features/appointment/presentation/appt_status_confirm_view_model.h"

#include "features/appointment/data/cancel_reason_types.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::appointment {

ApptStatusConfirmViewModel::ApptStatusConfirmViewModel(Kind kind, QString summary, std::int64_t people, QObject* parent)
    : QObject(parent), kind_(kind), summary_(std::move(summary)), people_(people), reasons_(defaultCancelReasons()) {
    auto* catalogue = new AppLocalizations(nullptr, this);
    connect(catalogue, &AppLocalizations::languageChanged, this, &ApptStatusConfirmViewModel::changed);
}

QString ApptStatusConfirmViewModel::title() const {
    if (kind_ == Kind::cancel)
        return group() ? tr3("Cancel the whole group?", "取消整團預約？", "取消整团预约？")
                       : tr3("Cancel Appointment", "取消預約", "取消预约");
    return group() ? tr3("Mark the whole group as no-show?", "整團標記為未到場？", "整团标记为未到场？")
                   : tr3("Mark as No-Show", "標記為未到場", "标记为未到场");
}

QString ApptStatusConfirmViewModel::peopleText() const {
    // With 3 people the cancel sentence reads "All 3 people on this booking will be cancelled.";
    // with 1 it stays empty.
    if (!group())
        return {};
    const QString n = QString::number(people_);
    const QString people = people_ == 1 ? QStringLiteral("1 person") : QStringLiteral("%1 people").arg(n);
    if (kind_ == Kind::cancel)
        return tr3(QStringLiteral("All %1 on this booking will be cancelled.").arg(people),
                   QStringLiteral("這筆預約的 %1 位客人都會一起取消。").arg(n),
                   QStringLiteral("这笔预约的 %1 位客人都会一起取消。").arg(n));
    return tr3(QStringLiteral("All %1 on this booking will be marked as no-show.").arg(people),
               QStringLiteral("這筆預約的 %1 位客人都會標記為未到場。").arg(n),
               QStringLiteral("这笔预约的 %1 位客人都会标记为未到场。").arg(n));
}

QString ApptStatusConfirmViewModel::reasonLabel() const { return tr3("Reason", "取消原因", "取消原因"); }

// The choice is resolved against the current list on each read, so one made before the store's
// reasons arrived is judged again.
QString ApptStatusConfirmViewModel::selected() const { return resolveCancelReason(chosen_, reasons_); }

QString ApptStatusConfirmViewModel::noReasonText() const {
    return tr3("Cancelled without reason", "未填寫取消原因", "未填写取消原因");
}

QString ApptStatusConfirmViewModel::backLabel() const { return tr3("Cancel", "取消", "取消"); }

QString ApptStatusConfirmViewModel::confirmLabel() const {
    if (kind_ == Kind::cancel)
        return group() ? tr3("Cancel group", "取消整團", "取消整团") : tr3("Cancel Appointment", "確認取消", "确认取消");
    return group() ? tr3("Mark group as no-show", "整團標記未到", "整团标记未到")
                   : tr3("Mark as No-Show", "確認未到場", "确认未到场");
}

void ApptStatusConfirmViewModel::setReasons(QStringList reasons) {
    if (reasons == reasons_)
        return;
    reasons_ = std::move(reasons);
    emit reasonsChanged();
    // A new list can change what selected() resolves to even though chosen_ is untouched.
    emit selectionChanged();
}

void ApptStatusConfirmViewModel::choose(const QString& reason) {
    if (!reasons_.contains(reason) || selected() == reason)
        return;
    chosen_ = reason;
    emit selectionChanged();
}

void ApptStatusConfirmViewModel::confirm() {
    if (done_)
        return;
    // Set before the signal, so a handler that calls confirm() or back() again gets no second
    // answer.
    done_ = true;
    // The reason sent stays the English text when the store has none.
    emit finished(kind_ == Kind::cancel ? QVariant(selected()) : QVariant(true));
}

void ApptStatusConfirmViewModel::back() {
    if (done_)
        return;
    done_ = true;
    emit finished(QVariant());
}

} // namespace glimmerpad::appointment
