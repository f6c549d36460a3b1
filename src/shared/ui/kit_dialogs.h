#pragma once

#include "shared/boot/shell_dialogs.h"
#include "shared/ui/open_price_gate.h"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QTime>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariant>
#include <QUrl>
#include <QVariantMap>

#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

class QQmlEngine;

namespace glimmerpad {

// A text of an open dialog: a finished one, or one read again in the active language each time the
// language changes while the dialog is open (a function giving the text).
class DialogText {
public:
    DialogText() = default;
    DialogText(QString fixed) : fixed_(std::move(fixed)) {}
    DialogText(const char* fixed) : fixed_(QString::fromUtf8(fixed)) {}
    template <class Read>
        requires(std::is_invocable_r_v<QString, Read> && !std::is_convertible_v<Read, QString>)
    DialogText(Read read) : read_(std::move(read)) {}
    QString text() const { return read_ ? read_() : fixed_; }

private:
    QString fixed_;
    std::function<QString()> read_;
};

// A dialog's initial properties, made again after each change of language while it is open; what
// differs from the last time is set on the open dialog, so its texts follow the language.
using DialogProperties = std::function<QVariantMap()>;

// Opens the kit's dialogs on the root overlay and answers the value each closes with (an invalid
// value when it was dismissed). The shell gives it its engine and the overlay's item.
class KitDialogs : public boot::ShellDialogs {
public:
    // The overlay's own engine is used unless one is given.
    explicit KitDialogs(std::function<QQuickItem*()> overlay, QQmlEngine* engine = nullptr)
        : engine_(engine), overlay_(std::move(overlay)) {}

    // Told of every dialog opened and closed, so the shell can close them all (at sign-out).
    std::function<void(QObject*, boot::DialogLayer)> onOpened;
    std::function<void(QObject*)> onClosed;

    // A dialog of the kit by its file name ("LowStockDialog.qml") with its initial properties.
    QCoro::Task<QVariant> show(QString file, QVariantMap properties);
    // Any dialog by its address; it answers through a `result(var)` signal. A dialog given its
    // view-model as `vm` closes, answering nothing, when that object is destroyed.
    QCoro::Task<QVariant> showAt(QUrl url, QVariantMap properties) override;
    QCoro::Task<QVariant> showAt(QUrl url, QVariantMap properties, boot::DialogLayer layer) override;
    // The same with properties that follow the language while the dialog is open.
    QCoro::Task<QVariant> showFollowingLanguage(QUrl url, DialogProperties properties,
                                                boot::DialogLayer layer = boot::DialogLayer::dialog);

    // Whether one more unit of a product may go into the sale: a question only when selling
    // beyond counted stock; a tap outside is no.
    QCoro::Task<bool> confirmOversell(int alreadyInSale, QString productName, int stock, bool trackInventory,
                                      std::function<bool()> mounted = {});
    // The question after a money write went unanswered; true to send it again under its key.
    QCoro::Task<bool> askRetryRecording(DialogText message, QString messageKey = QStringLiteral("mayBeRecorded"),
                                        QString retryKey = QStringLiteral("retryRecording"));
    // True at once when every line has a price; else the gate dialog's answer (no answer is false).
    QCoro::Task<bool> confirmOpenPriceLines(std::vector<OpenPriceGateLine> lines, OpenPriceGateViewModel::Write write,
                                            OpenPriceGateViewModel::Prompt prompt);
    // A settings confirmation that neither a tap outside nor Escape dismisses: true only for the
    // confirm button. The cancel button reads "Cancel" unless another label is given; `danger` draws
    // the icon and the confirm button in the error colour, else in the accent colour.
    QCoro::Task<bool> confirmSettings(DialogText title, DialogText message, DialogText confirmLabel,
                                      DialogText cancelLabel = {}, bool danger = true,
                                      QString iconName = QStringLiteral("warning"));
    // Any dialog of a settings page: text editing ends first, so no keyboard stays open behind it.
    QCoro::Task<QVariant> showSettings(QUrl url, QVariantMap properties);
    QCoro::Task<QVariant> showSettings(QUrl url, DialogProperties properties);
    // One option of a settings picker.
    struct PickerOption {
        DialogText label;
        QString value;
        DialogText detail;
    };
    // The value of the option tapped, or none ("Cancel", a tap outside).
    QCoro::Task<std::optional<QString>> pickSettingsOption(std::vector<PickerOption> options, DialogText title);
    // The picked range of days, or none.
    QCoro::Task<std::optional<std::pair<QDate, QDate>>>
    pickDateRange(QDate firstSelectable, QDate lastSelectable, std::optional<std::pair<QDate, QDate>> initial = {});

    // The kit's date picker: opens on `initial` (kept between the first and the last day); a day
    // outside them or refused by `selectable` cannot be picked. The picked day, or none.
    QCoro::Task<std::optional<QDate>> pickDate(QDate initial, QDate first, QDate last,
                                               std::function<bool(const QDate&)> selectable = {});
    // The month grid: in Day mode the day tapped, in Week mode the Sunday of the row tapped, between
    // the first and the last day, `current` marked; none when cancelled. `today` defaults to the
    // clock's date.
    QCoro::Task<std::optional<QDate>> pickCalendarDate(bool weeks, QDate first, QDate current, QDate last,
                                                       QDate today = {});
    // The 1st of the month tapped, among the months that touch the first and the last day.
    QCoro::Task<std::optional<QDate>> pickMonth(QDate first, QDate current, QDate last, QDate today = {});
    // The kit's time picker at `initial`: on the device's clock (ClockFormat), or forced to the
    // 12-hour or the 24-hour clock. The picked time, or none.
    enum class Clock { Device, Force12Hour, Force24Hour };
    QCoro::Task<std::optional<QTime>> pickTime(QTime initial, Clock clock = Clock::Device);

private:
    QCoro::Task<QVariant> open(QUrl url, QVariantMap properties, boot::DialogLayer layer, DialogProperties following);

    QQmlEngine* engine_;
    std::function<QQuickItem*()> overlay_;
};

// The answer of one dialog and the flow waiting for it. The dialog's first answer reaches the flow
// from the event loop, once the dialog's own handler has run. When the dialog or its view-model goes
// first, the flow goes on at once (with the answer already given, else none): nothing would be left
// to deliver it later, and the flow would wait for ever.
class KitDialogAnswer : public std::enable_shared_from_this<KitDialogAnswer> {
public:
    void give(const QVariant& value);
    void drop();

    struct Awaiter {
        std::shared_ptr<KitDialogAnswer> answer;
        bool await_ready() const noexcept { return answer->delivered_; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { answer->waiter_ = waiter; }
        QVariant await_resume() const { return answer->value_; }
    };
    Awaiter wait() { return Awaiter{shared_from_this()}; }

private:
    void deliver();

    QVariant value_;
    bool given_ = false;
    bool delivered_ = false;
    std::coroutine_handle<> waiter_;
};

// Relays the result(var) signal of a QML dialog to its answer.
class KitDialogResult : public QObject {
    Q_OBJECT
public:
    KitDialogResult(std::shared_ptr<KitDialogAnswer> answer, QObject* parent)
        : QObject(parent), answer_(std::move(answer)) {}
public slots:
    void take(const QVariant& value) { answer_->give(value); }

private:
    std::shared_ptr<KitDialogAnswer> answer_;
};

} // namespace glimmerpad
