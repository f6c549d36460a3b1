/*
 * Holds the state of the form that adds or edits a category and passes the trimmed values to a
 * write function supplied by its maker. The setters signal a change only when something shown
 * differs. Saving checks the name, marks the form busy, awaits the write and signals the finish
 * only on success.
 */
#include "features/settings/presentation/category_form_view_model.h"

#include "shared/l10n/app_localizations.h"

namespace glimmerpad::settings {

CategoryFormViewModel::CategoryFormViewModel(std::optional<CategoryDto> editing, std::optional<CategoryType> presetType,
                                             std::string primaryLocale, std::optional<std::string> altLocale,
                                             Write write, QObject* parent)
    : QObject(parent), editing_(std::move(editing)),
      primaryLocale_(primaryLocale.empty() ? QStringLiteral("en") : QString::fromStdString(primaryLocale)),
      write_(std::move(write)) {
    // An empty second language counts as none.
    if (altLocale && !altLocale->empty())
        altLocale_ = QString::fromStdString(*altLocale);
    // When editing, the category's own type wins and the preset is ignored.
    if (editing_) {
        name_ = editing_->name;
        nameAlt_ = editing_->nameAlt.value_or(QString());
        type_ = editing_->type;
    } else {
        type_ = presetType.value_or(CategoryType::service);
    }
}

CategoryFormViewModel::~CategoryFormViewModel() {
    *alive_ = false;
}

QString CategoryFormViewModel::title() const {
    // Uses the stored name, so the title stays still while the user types.
    if (editing_)
        return editing_->name + QStringLiteral(" — Edit");
    return tr3("Add Category", "新增類別", "新增类别");
}

void CategoryFormViewModel::setName(const QString& name) {
    // The same name still goes through while an error is shown, so that the error is cleared.
    if (name == name_ && errorText_.isEmpty())
        return;
    name_ = name;
    // Any edit of the name takes a shown error away.
    errorText_.clear();
    emit changed();
}

void CategoryFormViewModel::setNameAlt(const QString& nameAlt) {
    if (nameAlt == nameAlt_)
        return;
    nameAlt_ = nameAlt;
    emit changed();
}

void CategoryFormViewModel::setTypeName(const QString& type) {
    // Any text other than "product" selects service.
    const CategoryType next = type == u"product" ? CategoryType::product : CategoryType::service;
    if (next == type_)
        return;
    type_ = next;
    emit changed();
}

QString CategoryFormViewModel::nameLabel() const {
    return tr3(QStringLiteral("Name (%1)"), QStringLiteral("名稱 (%1)"), QStringLiteral("名称 (%1)")).arg(primaryLocale_);
}

QString CategoryFormViewModel::nameAltLabel() const {
    return tr3(QStringLiteral("Name (%1) — optional"), QStringLiteral("名稱 (%1) — 選填"), QStringLiteral("名称 (%1) — 选填"))
        .arg(altLocale_.value_or(QString()));
}

void CategoryFormViewModel::save() {
    // The coroutine runs without being awaited; its outcome reaches the page through the signals.
    submit();
}

QCoro::Task<bool> CategoryFormViewModel::submit() {
    // A second tap during a write is turned away, so one form never has two writes under way.
    if (saving_)
        co_return false;
    const QString name = name_.trimmed();
    if (name.isEmpty()) {
        errorText_ = tr3("Please enter a name", "請輸入姓名", "请输入姓名");
        emit changed();
        co_return false;
    }
    CategoryFormValues values;
    values.name = name;
    // Taken also while the field is hidden: an edited category keeps its second-language name.
    const QString alt = nameAlt_.trimmed();
    if (!alt.isEmpty())
        values.nameAlt = alt;
    values.type = type_;
    if (!write_)
        co_return false;
    // The form may be destroyed during the write. This copy of the flag outlives it, and the
    // destructor sets it to false, so no member is touched afterwards.
    const auto alive = alive_;
    saving_ = true;
    emit changed();
    const bool ok = co_await write_(std::move(values));
    if (!*alive)
        co_return ok;
    // Busy ends before the finish is signalled, because a listener may then close the form. A
    // failed write keeps the typed values for another try.
    saving_ = false;
    emit changed();
    if (ok)
        emit finished();
    co_return ok;
}

} // namespace glimmerpad::settings
