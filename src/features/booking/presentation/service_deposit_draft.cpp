/*
 * Keeps the editable deposit settings of a service: whether a deposit is required, and an optional
 * override made of a mode and a typed value. Stored values become text in the constructor, setters
 * edit that text and clear outdated errors, and overrideValue() parses it back. Errors come from
 * validate() or from applyServerError(), and each of these replaces the previous ones.
 */
#include "features/booking/presentation/service_deposit_draft.h"

#include "core/booking/deposit_config_rules.h"
#include "core/utils/money_input.h"
#include "features/booking/presentation/deposit_form_save.h"

namespace glimmerpad::booking {

// Percent mode accepts whole numbers only, so "20" gives 20 and "12.5" gives nothing. Any other
// mode, or none, is read as dollars and returned in cents.
std::optional<std::int64_t> parseDepositValue(const std::optional<QString>& mode, const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (mode && *mode == u"percent") {
        bool ok = false;
        const qlonglong v = t.toLongLong(&ok);
        return ok ? std::optional<std::int64_t>(v) : std::nullopt;
    }
    return utils::parseDollarsToCents(t);
}

namespace {

QString storedDepositText(const std::optional<QString>& mode, std::int64_t value) {
    if (mode && *mode == u"percent")
        return QString::number(value);
    // The sign is written separately because integer division would lose it: -5 cents divides to 0
    // and must read "-0.05". 1250 becomes "12.50", with the cents padded to two digits.
    const char* sign = value < 0 ? "-" : "";
    const std::int64_t v = value < 0 ? -value : value;
    return QStringLiteral("%1%2.%3").arg(QLatin1String(sign)).arg(v / 100).arg(v % 100, 2, 10, QLatin1Char('0'));
}

} // namespace

// A value without a mode still turns the override on, and validate() then asks for the mode.
// cardShown_ reads mode_, so the header must declare mode_ first: members are initialised in
// declaration order.
ServiceDepositDraft::ServiceDepositDraft(std::optional<QString> mode, bool required, std::optional<std::int64_t> value,
                                         QObject* parent)
    : QObject(parent), required_(required), overrideOn_(mode.has_value() || value.has_value()), mode_(std::move(mode)),
      cardShown_(required || mode_.has_value() || value.has_value()) {
    if (value)
        text_ = storedDepositText(mode_, *value);
}

void ServiceDepositDraft::setRequired(bool on) {
    if (on == required_)
        return;
    required_ = on;
    otherError_.reset();
    emit changed();
}

// Mode and text are kept, so switching the override off and on again brings the entry back.
void ServiceDepositDraft::setOverride(bool on) {
    overrideOn_ = on;
    modeMissing_ = false;
    valueInvalid_ = false;
    otherError_.reset();
    emit changed();
}

void ServiceDepositDraft::setMode(std::optional<QString> mode) {
    if (mode == mode_)
        return;
    // Each mode remembers its own text: "20" typed under percent returns when percent is chosen
    // again, instead of being read as dollars in between.
    if (mode_)
        typedByMode_[*mode_] = text_;
    mode_ = std::move(mode);
    text_.clear();
    if (mode_) {
        if (const auto it = typedByMode_.find(*mode_); it != typedByMode_.end()) {
            text_ = it->second;
            typedByMode_.erase(it);
        }
    }
    modeMissing_ = false;
    valueInvalid_ = false;
    emit changed();
}

void ServiceDepositDraft::setValueText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    valueInvalid_ = false;
    emit changed();
}

QString ServiceDepositDraft::otherErrorText() const {
    if (!otherError_)
        return QString();
    return depositFormErrorText(*otherError_, mode_ && *mode_ == u"percent");
}

std::pair<std::optional<QString>, std::optional<std::int64_t>> ServiceDepositDraft::overrideValue() const {
    // Switched off, the override yields neither mode nor value, whatever is still in the fields.
    if (!overrideOn_)
        return {std::nullopt, std::nullopt};
    return {mode_, parseDepositValue(mode_, text_)};
}

// With the override off there is nothing to check and the result is true.
bool ServiceDepositDraft::validate() {
    modeMissing_ = false;
    valueInvalid_ = false;
    otherError_.reset();
    if (overrideOn_) {
        if (!mode_) {
            modeMissing_ = true;
        } else {
            const auto value = parseDepositValue(mode_, text_);
            // A missing amount is refused too.
            valueInvalid_ = !value || validateDepositAmount(mode_->toStdString(), value).has_value();
        }
    }
    emit changed();
    return !modeMissing_ && !valueInvalid_;
}

void ServiceDepositDraft::applyServerError(const DepositConfigError& error) {
    modeMissing_ = false;
    valueInvalid_ = false;
    otherError_.reset();
    // The two field errors apply only while the override is on; otherwise the same codes become
    // the general error, since they concern inputs not in use.
    if (overrideOn_ && error.error == "deposit_mode_required")
        modeMissing_ = true;
    else if (overrideOn_ && error.error == "deposit_value_out_of_range")
        valueInvalid_ = true;
    else
        otherError_ = error;
    emit changed();
}

} // namespace glimmerpad::booking
