/*
 * Holds the state of a small three-field form whose setters share one change signal, so the texts
 * and the save state refresh together. Either save() or back() ends it; both set the same flag
 * before emitting, so the first one wins and later taps emit nothing.
 */
#include "features/appointment/presentation/appt_guest_name_view_model.h"

#include "shared/l10n/app_localizations.h"

#include <QVariantMap>

namespace glimmerpad::appointment {

ApptGuestNameViewModel::ApptGuestNameViewModel(QObject* parent) : QObject(parent) {
    // Owned through its parent and used here only to relay language changes: each label is looked
    // up when read, so the signal is enough to refresh them.
    auto* catalogue = new AppLocalizations(nullptr, this);
    connect(catalogue, &AppLocalizations::languageChanged, this, &ApptGuestNameViewModel::textsChanged);
}

void ApptGuestNameViewModel::setName(const QString& v) {
    // Equal text stops here, so a field bound both ways does not echo the signal back.
    if (v == name_)
        return;
    name_ = v;
    emit changed();
}

void ApptGuestNameViewModel::setPhone(const QString& v) {
    if (v == phone_)
        return;
    phone_ = v;
    emit changed();
}

void ApptGuestNameViewModel::setEmail(const QString& v) {
    if (v == email_)
        return;
    email_ = v;
    emit changed();
}

QString ApptGuestNameViewModel::title() const { return tr3("Fill in name", "填入真名", "填入真名"); }
QString ApptGuestNameViewModel::nameLabel() const { return tr3("Name *", "姓名 *", "姓名 *"); }
QString ApptGuestNameViewModel::phoneLabel() const { return tr3("Phone", "電話", "电话"); }
QString ApptGuestNameViewModel::emailLabel() const { return tr3("Email", "電郵", "电邮"); }
QString ApptGuestNameViewModel::optional() const { return tr3("Optional", "可選", "可选"); }
QString ApptGuestNameViewModel::cancelLabel() const { return tr3("Cancel", "取消", "取消"); }
QString ApptGuestNameViewModel::saveLabel() const { return tr3("Save", "儲存", "保存"); }

void ApptGuestNameViewModel::save() {
    if (done_ || !canSave())
        return;
    done_ = true;
    // Trimming applies to the answer while the fields keep the text as typed: name " Ann " with a
    // phone of only spaces gives just {"name": "Ann"}.
    QVariantMap answer;
    answer.insert(QStringLiteral("name"), name_.trimmed());
    if (!phone_.trimmed().isEmpty())
        answer.insert(QStringLiteral("phone"), phone_.trimmed());
    if (!email_.trimmed().isEmpty())
        answer.insert(QStringLiteral("email"), email_.trimmed());
    emit finished(answer);
}

void ApptGuestNameViewModel::back() {
    if (done_)
        return;
    done_ = true;
    emit finished(QVariant());
}

} // namespace glimmerpad::appointment
