/*
 * Opens QML dialogs from coroutines that stay suspended until the dialog answers, is destroyed or
 * loses its view-model. The show and pick methods end in open(), which creates the dialog on the
 * overlay, ties its signals to a shared KitDialogAnswer and waits on that. The pickers build a
 * view-model, pass it as "vm", delete it after the wait and turn the raw QVariant into a typed
 * result or none. Texts that follow the language travel as a function, which a child object of the
 * dialog calls again. The KitDialogs object has to outlive a wait, since open() reads its
 * callbacks afterwards.
 */
#include "shared/ui/kit_dialogs.h"

#include "shared/ui/date_range_picker.h"
#include "shared/ui/day_time_pickers.h"
#include "shared/ui/sale_marks.h"
#include "shared/ui/text_editing.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

namespace glimmerpad {

void KitDialogAnswer::give(const QVariant& value) {
    if (given_)
        return;
    // Set here and not at delivery, so a second result emitted while the first is still queued
    // cannot overwrite value_.
    given_ = true;
    value_ = value;
    QCoreApplication* app = QCoreApplication::instance();
    // With no application there is no event loop to queue on, so the flow is resumed right here.
    if (!app) {
        deliver();
        return;
    }
    // The shared pointer in the lambda keeps this object alive until the queued call runs, even if
    // the dialog and its relay are gone by then. That needs an object owned by a shared_ptr, as
    // open() makes it.
    QMetaObject::invokeMethod(app, [self = shared_from_this()] { self->deliver(); }, Qt::QueuedConnection);
}

// Setting given_ turns away a later answer. value_ is left as it stands, so an answer that is
// still queued goes out now, and the queued call then finds delivered_ set and does nothing.
void KitDialogAnswer::drop() {
    given_ = true;
    deliver();
}

// Several routes lead here, but delivered_ lets only the first one resume the flow. It also serves
// a flow that has not begun to wait: await_ready() sees it and the flow goes on without
// suspending.
void KitDialogAnswer::deliver() {
    if (delivered_)
        return;
    delivered_ = true;
    // The handle is taken out before the resume, because the resumed flow can run to its end and
    // give up its share of this object. Nothing here is touched after resume().
    if (const std::coroutine_handle<> waiter = std::exchange(waiter_, {}))
        waiter.resume();
}

QCoro::Task<QVariant> KitDialogs::show(QString file, QVariantMap properties) {
    co_return co_await showAt(QUrl(QStringLiteral("qrc:/Glimmerpad/shared/ui/") + file), std::move(properties));
}

QCoro::Task<QVariant> KitDialogs::showAt(QUrl url, QVariantMap properties) {
    co_return co_await showAt(std::move(url), std::move(properties), boot::DialogLayer::dialog);
}

namespace {

// Sets on an open dialog what its properties became in the language just made active. It lives as
// long as the dialog (its child) and hears the change as the application is told of it.
class KitDialogLanguageFollower : public QObject {
public:
    KitDialogLanguageFollower(QObject* dialog, DialogProperties read, QVariantMap shown)
        : QObject(dialog), dialog_(dialog), read_(std::move(read)), shown_(std::move(shown)) {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A filter on the application also sees events sent to other objects, and a window may get
        // a LanguageChange of its own. Testing watched limits the update to the application's own
        // event.
        if (event->type() == QEvent::LanguageChange && watched == QCoreApplication::instance())
            follow();
        // The class only listens: false lets the event go on to its receiver.
        return false;
    }

private:
    // Reads the properties anew and writes just those that differ from the last reading. If the
    // heading changed with the language and danger is still true, only the heading is set, so a
    // value the dialog changed itself stays while its source is the same. A new key compares
    // against an invalid QVariant and is set; a key that vanished is not reset.
    void follow() {
        if (!dialog_ || !read_)
            return;
        QVariantMap now = read_();
        for (auto it = now.constBegin(); it != now.constEnd(); ++it)
            if (shown_.value(it.key()) != it.value())
                dialog_->setProperty(it.key().toUtf8().constData(), it.value());
        shown_ = std::move(now);
    }

    QPointer<QObject> dialog_;
    DialogProperties read_;
    QVariantMap shown_;
};

} // namespace

// The function is read once for the creation values and then handed on, so that the follower
// starts with those same values as its baseline. An empty function gives an empty map and no
// follower.
QCoro::Task<QVariant> KitDialogs::showFollowingLanguage(QUrl url, DialogProperties properties, boot::DialogLayer layer) {
    QVariantMap initial;
    if (properties)
        initial = properties();
    co_return co_await open(std::move(url), std::move(initial), layer, std::move(properties));
}

QCoro::Task<QVariant> KitDialogs::showAt(QUrl url, QVariantMap properties, boot::DialogLayer layer) {
    // Left empty, which tells open() to create no language follower.
    DialogProperties fixed;
    co_return co_await open(std::move(url), std::move(properties), layer, std::move(fixed));
}

// Ties the result signal, the dialog's destruction and the loss of its view-model to one answer,
// then suspends. The parameters are taken by value so that the coroutine frame owns them across
// the wait. An invalid QVariant comes back both when the dialog could not be opened and when it
// ended unanswered, so callers cannot tell the two apart.
QCoro::Task<QVariant> KitDialogs::open(QUrl url, QVariantMap properties, boot::DialogLayer layer,
                                       DialogProperties following) {
    QQuickItem* overlay = overlay_ ? overlay_() : nullptr;
    // An engine alone is not enough: the overlay is still needed as the dialog's parent.
    QQmlEngine* engine = engine_ ? engine_ : (overlay ? qmlEngine(overlay) : nullptr);
    if (!engine || !overlay)
        co_return QVariant();
    QQmlComponent component(engine, url);
    // The properties are set before creation completes, which required properties in QML depend
    // on.
    QObject* dialog = component.createWithInitialProperties(properties);
    if (!dialog) {
        qWarning() << "[KitDialogs] could not open" << url << component.errorString();
        co_return QVariant();
    }
    // The dialog is destroyed from C++, so the QML garbage collector must not claim it.
    QQmlEngine::setObjectOwnership(dialog, QQmlEngine::CppOwnership);
    // This is the QML property that places the dialog on the overlay. The QObject parent set next
    // is separate and governs its lifetime.
    dialog->setProperty("parent", QVariant::fromValue(overlay));
    // It goes with the layer it opened on (a window closed with the dialog up): the wait below ends
    // with no answer.
    dialog->setParent(overlay);
    // Turns null if the dialog is destroyed during the wait, so the code after co_await must test
    // it before using the dialog.
    QPointer<QObject> guard(dialog);
    if (following)
        new KitDialogLanguageFollower(dialog, std::move(following), properties);
    // Shared by this coroutine, the relay and the lambdas below, because which of them uses it
    // last depends on how the dialog ends.
    const auto answer = std::make_shared<KitDialogAnswer>();
    auto* relay = new KitDialogResult(answer, dialog);
    // The signal is declared in QML and has no C++ member pointer, hence the connection by
    // signature strings.
    QObject::connect(dialog, SIGNAL(result(QVariant)), relay, SLOT(take(QVariant)));
    // This also fires after a normal close, once deleteLater() takes effect. The answer is
    // delivered by then and drop() has no effect.
    QObject::connect(dialog, &QObject::destroyed, [answer] { answer->drop(); });
    // It goes with its view-model as well (the screen that owned it went): a dialog whose model is
    // gone could neither act nor close. It goes at once, before its bindings read the model that is
    // no longer there.
    if (QObject* vm = properties.value(QStringLiteral("vm")).value<QObject*>())
        QObject::connect(vm, &QObject::destroyed, dialog, [answer, dialog] {
            // Dropping first resumes the flow while the dialog still exists, so guard is set and
            // onClosed is called. Deleting first would clear guard before destroyed is emitted,
            // and the close would go unreported.
            answer->drop();
            // The dialog is also the context of this connection, so the lambda cannot run once the
            // dialog is gone. The delete cancels a deleteLater() already posted by the resumed
            // flow.
            delete dialog;
        });
    // A popup opens; an item of the layer itself (a cover) shows once it is placed there.
    if (dialog->metaObject()->indexOfMethod("open()") >= 0)
        QMetaObject::invokeMethod(dialog, "open");
    if (onOpened)
        onOpened(dialog, layer);
    // An answer given while the dialog was still opening is not lost: value_ holds it and the
    // queued delivery resumes this wait.
    const QVariant value = co_await answer->wait();
    if (guard) {
        if (onClosed)
            onClosed(guard);
        // A direct delete would be wrong here, as this may run inside the view-model's destroyed
        // handler above, which deletes the dialog itself after drop() returns.
        guard->deleteLater();
    }
    co_return value;
}

QCoro::Task<bool> KitDialogs::confirmOversell(int alreadyInSale, QString productName, int stock, bool trackInventory,
                                              std::function<bool()> mounted) {
    if (!oversellNeedsConfirmation(alreadyInSale, stock, trackInventory))
        co_return true;
    // Asked only when a question is due. If it says false, no dialog opens and the answer is no.
    if (mounted && !mounted())
        co_return false;
    QVariantMap properties = {{QStringLiteral("productName"), productName}, {QStringLiteral("stock"), stock}};
    const QVariant answer = co_await show(QStringLiteral("LowStockDialog.qml"), properties);
    co_return answer.toBool();
}

QCoro::Task<bool> KitDialogs::askRetryRecording(DialogText message, QString messageKey, QString retryKey) {
    // The message is captured as a DialogText and not as a string, so text() runs again at each
    // reading. The two keys compare equal each time and are not set again.
    DialogProperties properties = [message, messageKey, retryKey] {
        return QVariantMap{{QStringLiteral("message"), message.text()},
                           {QStringLiteral("messageKey"), messageKey},
                           {QStringLiteral("retryKey"), retryKey}};
    };
    const QVariant answer = co_await showFollowingLanguage(
        QUrl(QStringLiteral("qrc:/Glimmerpad/shared/ui/RetryRecordingDialog.qml")), std::move(properties));
    co_return answer.toBool();
}

QCoro::Task<bool> KitDialogs::confirmOpenPriceLines(std::vector<OpenPriceGateLine> lines,
                                                    OpenPriceGateViewModel::Write write,
                                                    OpenPriceGateViewModel::Prompt prompt) {
    // The lines have to be checked before they are moved into the view-model.
    if (allOpenPriceLinesDecided(lines))
        co_return true;
    // Created without a parent, so this flow has to delete it. open() posts the dialog's deletion
    // before the model's is posted below, so the dialog goes first and its bindings do not outlive
    // the model.
    auto* vm = new OpenPriceGateViewModel(std::move(lines), std::move(write), std::move(prompt));
    QPointer<OpenPriceGateViewModel> guard(vm);
    QVariantMap properties = {{QStringLiteral("vm"), QVariant::fromValue(vm)}};
    const QVariant answer = co_await show(QStringLiteral("OpenPriceGateDialog.qml"), properties);
    // A write still running keeps the model until it ends.
    if (guard)
        guard->deleteLater();
    co_return answer.isValid() && answer.toBool();
}

QCoro::Task<bool> KitDialogs::confirmSettings(DialogText title, DialogText message, DialogText confirmLabel,
                                              DialogText cancelLabel, bool danger, QString iconName) {
    DialogProperties properties = [title, message, confirmLabel, cancelLabel, danger, iconName] {
        return QVariantMap{{QStringLiteral("heading"), title.text()},
                           {QStringLiteral("message"), message.text()},
                           {QStringLiteral("confirmLabel"), confirmLabel.text()},
                           {QStringLiteral("cancelLabel"), cancelLabel.text()},
                           {QStringLiteral("danger"), danger},
                           {QStringLiteral("iconName"), iconName}};
    };
    const QVariant answer = co_await showSettings(QUrl(QStringLiteral("qrc:/Glimmerpad/shared/ui/SettingsConfirmDialog.qml")),
                                                  std::move(properties));
    co_return answer.isValid() && answer.toBool();
}

QCoro::Task<QVariant> KitDialogs::showSettings(QUrl url, QVariantMap properties) {
    ui::endTextEditing();
    co_return co_await showAt(std::move(url), std::move(properties));
}

// Takes the function where the overload above takes a finished map, so dialogs opened here follow
// the language.
QCoro::Task<QVariant> KitDialogs::showSettings(QUrl url, DialogProperties properties) {
    ui::endTextEditing();
    co_return co_await showFollowingLanguage(std::move(url), std::move(properties));
}

QCoro::Task<std::optional<QString>> KitDialogs::pickSettingsOption(std::vector<PickerOption> options, DialogText title) {
    // The options move into the function because it may run again while the dialog is open. The
    // list is compared as a whole, so one changed label sets all the options again.
    DialogProperties properties = [options = std::move(options), title] {
        QVariantList list;
        for (const PickerOption& o : options) {
            QVariantMap option;
            option.insert(QStringLiteral("label"), o.label.text());
            option.insert(QStringLiteral("value"), o.value);
            option.insert(QStringLiteral("detail"), o.detail.text());
            list << option;
        }
        QVariantMap shown;
        shown.insert(QStringLiteral("heading"), title.text());
        shown.insert(QStringLiteral("options"), list);
        return shown;
    };
    const QVariant answer = co_await showSettings(QUrl(QStringLiteral("qrc:/Glimmerpad/shared/ui/SettingsPickerDialog.qml")),
                                                  std::move(properties));
    // A null answer counts as no choice, like the invalid one of a dismissed dialog.
    if (!answer.isValid() || answer.isNull())
        co_return std::nullopt;
    co_return answer.toString();
}

QCoro::Task<std::optional<std::pair<QDate, QDate>>>
KitDialogs::pickDateRange(QDate firstSelectable, QDate lastSelectable, std::optional<std::pair<QDate, QDate>> initial) {
    auto* vm = new DateRangePickerModel();
    vm->setFirstSelectable(firstSelectable);
    vm->setLastSelectable(lastSelectable);
    // The model opens on date-times, so each day is passed as its midnight: 3 to 9 May goes in as
    // 3 May 00:00 and 9 May 00:00.
    if (initial)
        vm->open(QDateTime(initial->first, QTime(0, 0)), QDateTime(initial->second, QTime(0, 0)));
    else
        vm->open();
    QPointer<DateRangePickerModel> guard(vm);
    QVariantMap properties = {{QStringLiteral("vm"), QVariant::fromValue(vm)}};
    const QVariant answer = co_await show(QStringLiteral("DateRangePicker.qml"), properties);
    if (guard)
        guard->deleteLater();
    // An invalid answer converts to an empty map, which is how a dismissal is recognised.
    const QVariantMap range = answer.toMap();
    if (range.isEmpty())
        co_return std::nullopt;
    co_return std::make_pair(range.value(QStringLiteral("start")).toDate(),
                             range.value(QStringLiteral("end")).toDate());
}

QCoro::Task<std::optional<QDate>> KitDialogs::pickDate(QDate initial, QDate first, QDate last,
                                                       std::function<bool(const QDate&)> selectable) {
    auto* vm = new DatePickerModel();
    vm->setFirstDate(first);
    vm->setLastDate(last);
    vm->setSelectable(std::move(selectable));
    vm->open(initial);
    QPointer<DatePickerModel> guard(vm);
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(vm));
    const QVariant answer = co_await showSettings(QUrl(QStringLiteral("qrc:/Glimmerpad/shared/ui/DatePicker.qml")),
                                                  std::move(properties));
    if (guard)
        guard->deleteLater();
    // An answer that holds no date converts to an invalid QDate and ends as none.
    const QDate day = answer.toDate();
    if (!answer.isValid() || !day.isValid())
        co_return std::nullopt;
    co_return day;
}

QCoro::Task<std::optional<QDate>> KitDialogs::pickCalendarDate(bool weeks, QDate first, QDate current, QDate last,
                                                               QDate today) {
    auto* vm = new DatePickerModel();
    vm->setMode(weeks ? DatePickerModel::Mode::Week : DatePickerModel::Mode::Day);
    vm->setFirstDate(first);
    vm->setLastDate(last);
    // An invalid date, the default, is not passed on, so the model keeps its own.
    if (today.isValid())
        vm->setToday(today);
    vm->open(current);
    QPointer<DatePickerModel> guard(vm);
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(vm));
    const QVariant answer = co_await showSettings(QUrl(QStringLiteral("qrc:/Glimmerpad/shared/ui/DatePicker.qml")),
                                                  std::move(properties));
    if (guard)
        guard->deleteLater();
    const QDate day = answer.toDate();
    if (!answer.isValid() || !day.isValid())
        co_return std::nullopt;
    co_return day;
}

QCoro::Task<std::optional<QDate>> KitDialogs::pickMonth(QDate first, QDate current, QDate last, QDate today) {
    auto* vm = new MonthPickerModel();
    vm->setBounds(first, last);
    if (today.isValid())
        vm->setToday(today);
    vm->open(current);
    QPointer<MonthPickerModel> guard(vm);
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(vm));
    const QVariant answer = co_await showSettings(QUrl(QStringLiteral("qrc:/Glimmerpad/shared/ui/MonthPicker.qml")),
                                                  std::move(properties));
    if (guard)
        guard->deleteLater();
    const QDate month = answer.toDate();
    if (!answer.isValid() || !month.isValid())
        co_return std::nullopt;
    co_return month;
}

QCoro::Task<std::optional<QTime>> KitDialogs::pickTime(QTime initial, Clock clock) {
    auto* vm = new TimePickerModel();
    vm->setCycle(clock == Clock::Force12Hour   ? TimePickerModel::Cycle::Force12Hour
                 : clock == Clock::Force24Hour ? TimePickerModel::Cycle::Force24Hour
                                               : TimePickerModel::Cycle::Device);
    QQuickItem* overlay = overlay_ ? overlay_() : nullptr;
    // The engine is found the same way as in open(). Without one the clock setting is skipped,
    // which does no harm: open() then shows nothing and the result is none.
    if (QQmlEngine* engine = engine_ ? engine_ : (overlay ? qmlEngine(overlay) : nullptr))
        vm->setDeviceUses24Hour(ClockFormat::of(*engine)->uses24Hour());
    // An invalid time opens at 0:00, while 14:30 opens at hour 14 and minute 30.
    vm->open(initial.isValid() ? initial.hour() : 0, initial.isValid() ? initial.minute() : 0);
    QPointer<TimePickerModel> guard(vm);
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(vm));
    const QVariant answer = co_await showSettings(QUrl(QStringLiteral("qrc:/Glimmerpad/shared/ui/TimePicker.qml")),
                                                  std::move(properties));
    if (guard)
        guard->deleteLater();
    // A dismissal is told by the empty map and not by the numbers, so hour 0 with minute 0 is a
    // picked midnight.
    const QVariantMap time = answer.toMap();
    if (time.isEmpty())
        co_return std::nullopt;
    co_return QTime(time.value(QStringLiteral("hour")).toInt(), time.value(QStringLiteral("minute")).toInt());
}

} // namespace glimmerpad
