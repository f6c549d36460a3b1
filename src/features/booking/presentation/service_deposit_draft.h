#pragma once

// The deposit part of a service being edited: whether online bookings of it require a deposit
// (counted when the store's rule covers selected services), and its own amount in place of the
// store's. The amount is typed as text and kept per mode while the other mode is shown.

#include "core/booking/deposit_config_rules.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <map>
#include <optional>
#include <utility>

namespace glimmerpad::booking {

// The typed amount as stored: a whole percent for "percent", else dollars as cents; none when
// empty or unreadable.
std::optional<std::int64_t> parseDepositValue(const std::optional<QString>& mode, const QString& text);

class ServiceDepositDraft : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The service form makes it")
    Q_PROPERTY(bool required READ required WRITE setRequired NOTIFY changed)
    Q_PROPERTY(bool overrideOn READ overrideOn WRITE setOverride NOTIFY changed)
    Q_PROPERTY(QString mode READ modeText WRITE setModeText NOTIFY changed)
    Q_PROPERTY(QString valueText READ valueText WRITE setValueText NOTIFY changed)
    Q_PROPERTY(bool cardShown READ cardShown CONSTANT)
    Q_PROPERTY(bool modeMissing READ modeMissing NOTIFY changed)
    Q_PROPERTY(bool valueInvalid READ valueInvalid NOTIFY changed)
    // The words of a refusal that lands on no field of the card; empty without one.
    Q_PROPERTY(QString otherErrorText READ otherErrorText NOTIFY changed)

public:
    // The service's stored mode, requires-a-deposit flag (false for a new service) and value.
    ServiceDepositDraft(std::optional<QString> mode, bool required, std::optional<std::int64_t> value,
                        QObject* parent = nullptr);

    bool required() const { return required_; }
    void setRequired(bool on);
    bool overrideOn() const { return overrideOn_; }
    void setOverride(bool on);
    const std::optional<QString>& mode() const { return mode_; }
    QString modeText() const { return mode_.value_or(QString()); }
    void setMode(std::optional<QString> mode);
    void setModeText(const QString& mode) { setMode(mode.isEmpty() ? std::nullopt : std::optional<QString>(mode)); }
    QString valueText() const { return text_; }
    // What the amount field holds; a change of the text clears the amount's error.
    void setValueText(const QString& text);
    bool cardShown() const { return cardShown_; }
    bool modeMissing() const { return modeMissing_; }
    bool valueInvalid() const { return valueInvalid_; }
    const std::optional<DepositConfigError>& otherError() const { return otherError_; }
    QString otherErrorText() const;

    // The service's own mode and value to write: none and none while the own amount is off.
    std::pair<std::optional<QString>, std::optional<std::int64_t>> overrideValue() const;
    // Marks the card's field errors; true when the service may be saved.
    bool validate();
    // A refusal of the primary: onto the mode or the amount when it names them, else the card's.
    void applyServerError(const DepositConfigError& error);

signals:
    void changed();

private:
    bool required_ = false;
    bool overrideOn_ = false;
    std::optional<QString> mode_;
    QString text_;
    bool cardShown_ = false;
    bool modeMissing_ = false;
    bool valueInvalid_ = false;
    std::optional<DepositConfigError> otherError_;
    std::map<QString, QString> typedByMode_;
};

} // namespace glimmerpad::booking
