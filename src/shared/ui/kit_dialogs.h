#pragma once

#include "shared/boot/shell_dialogs.h"
#include "shared/ui/open_price_gate.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <optional>

class QQmlEngine;

namespace glimmerpad {

// Opens the kit's dialogs on the root overlay and answers the value each closes with (an invalid
// value when it was dismissed). The shell gives it its engine and the overlay's item.
class KitDialogs : public boot::ShellDialogs {
public:
    // The overlay's own engine is used unless one is given.
    explicit KitDialogs(std::function<QQuickItem*()> overlay, QQmlEngine* engine = nullptr)
        : engine_(engine), overlay_(std::move(overlay)) {}

    // Told of every dialog opened and closed, so the shell can close them all (at sign-out).
    std::function<void(QObject*)> onOpened;
    std::function<void(QObject*)> onClosed;

    // A dialog of the kit by its file name ("LowStockDialog.qml") with its initial properties.
    QCoro::Task<QVariant> show(QString file, QVariantMap properties);
    // Any dialog by its address; it answers through a `result(var)` signal. A dialog given its
    // view-model as `vm` closes, answering nothing, when that object is destroyed.
    QCoro::Task<QVariant> showAt(QUrl url, QVariantMap properties) override;

    // Whether one more unit of a product may go into the sale: a question only when selling
    // beyond counted stock; a tap outside is no.
    QCoro::Task<bool> confirmOversell(int alreadyInSale, QString productName, int stock, bool trackInventory,
                                      std::function<bool()> mounted = {});
    // The question after a money write went unanswered; true to send it again under its key.
    QCoro::Task<bool> askRetryRecording(QString message, QString messageKey = QStringLiteral("mayBeRecorded"),
                                        QString retryKey = QStringLiteral("retryRecording"));
    // True at once when every line has a price; else the gate dialog's answer (no answer is false).
    QCoro::Task<bool> confirmOpenPriceLines(std::vector<OpenPriceGateLine> lines, OpenPriceGateViewModel::Write write,
                                            OpenPriceGateViewModel::Prompt prompt);
    // A settings confirmation that a tap outside does not dismiss: true only for the confirm button,
    // which is drawn as destructive. The cancel button reads "Cancel" unless another label is given.
    QCoro::Task<bool> confirmSettings(QString title, QString message, QString confirmLabel, QString cancelLabel = {});
    // The picked range of days, or none.
    QCoro::Task<std::optional<std::pair<QDate, QDate>>>
    pickDateRange(QDate firstSelectable, QDate lastSelectable, std::optional<std::pair<QDate, QDate>> initial = {});

private:
    QQmlEngine* engine_;
    std::function<QQuickItem*()> overlay_;
};

// Relays the result(var) signal of a QML dialog to C++ awaiters.
class KitDialogResult : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
public slots:
    // The first answer only: a dialog that is destroyed after answering answers nothing more.
    void take(const QVariant& value) {
        if (fired_)
            return;
        fired_ = true;
        emit done(value);
    }
signals:
    void done(const QVariant& value);

private:
    bool fired_ = false;
};

} // namespace glimmerpad
