/*
 * Asks for a save path with a QML FileDialog and hands the answer to a waiting coroutine.
 * askSavePath checks that dialogs can load, builds one over the window and waits on
 * SaveDialogAnswer, which turns accepted, rejected or destroyed into a single answered signal. An
 * empty answer, or one that is not a local file, becomes no path.
 */
#include "host/save_file_dialog.h"

#include "shared/ui/app_toast.h"
#include "shared/ui/file_dialogs.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickView>
#include <QStandardPaths>
#include <QUrl>
#include <QVariantMap>

#include <QCoro/QCoroSignal>

namespace glimmerpad::host {

namespace {

// Starts in the pictures folder (the home folder where there is none), with the file's own name.
QString startFolder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return pictures.isEmpty() ? QDir::homePath() : pictures;
}

// The part after the last dot makes the filter: "report.pdf" gives "PDF (*.pdf)" and "a.tar.gz"
// gives "GZ (*.gz)". A name without a dot comes back whole from section, and one ending in a dot
// gives an empty suffix; both get no filter.
QString filterOf(const QString& name) {
    const QString suffix = name.section(QLatin1Char('.'), -1);
    if (suffix.isEmpty() || suffix == name)
        return {};
    return suffix.toUpper() + QStringLiteral(" (*.") + suffix + QLatin1Char(')');
}

// The dialog belongs to the window: it goes with it.
QObject* makeDialog(QQuickView& view, const QString& name, const QString& title) {
    QQmlComponent component(view.engine());
    component.setData("import QtQuick.Dialogs\nFileDialog { fileMode: FileDialog.SaveFile }\n",
                      QUrl(QStringLiteral("qrc:/glimmerpad/host/SaveFileDialog.qml")));
    QVariantMap initial;
    initial.insert(QStringLiteral("parentWindow"), QVariant::fromValue<QWindow*>(&view));
    initial.insert(QStringLiteral("title"), title);
    initial.insert(QStringLiteral("currentFolder"), QUrl::fromLocalFile(startFolder()));
    initial.insert(QStringLiteral("selectedFile"), QUrl::fromLocalFile(QDir(startFolder()).filePath(name)));
    const QString filter = filterOf(name);
    if (!filter.isEmpty())
        initial.insert(QStringLiteral("nameFilters"), QStringList{filter});
    // Gives null when the component cannot be created, which askSavePath answers with no path.
    QObject* dialog = component.createWithInitialProperties(initial);
    if (dialog)
        dialog->setParent(&view);
    return dialog;
}

} // namespace

SaveDialogAnswer::SaveDialogAnswer(QObject* dialog) : dialog_(dialog) {
    // The dialog is known here only as a QObject made from QML, so its signals are connected by
    // name.
    connect(dialog, SIGNAL(accepted()), this, SLOT(accept()));
    connect(dialog, SIGNAL(rejected()), this, SLOT(reject()));
    // Gone with its window: answered once the window's teardown is over.
    connect(dialog, &QObject::destroyed, this, &SaveDialogAnswer::reject, Qt::QueuedConnection);
}

// done_ lets only the first outcome through: the dialog's destruction after an accept would
// otherwise send a second, empty answer.
void SaveDialogAnswer::accept() {
    if (done_)
        return;
    done_ = true;
    emit answered(dialog_ ? dialog_->property("selectedFile").toUrl().toString() : QString());
}

void SaveDialogAnswer::reject() {
    if (done_)
        return;
    done_ = true;
    emit answered(QString());
}

// The arguments are taken by value because the coroutine outlives the call that started it. The
// view may be gone by then, so a QPointer holds it.
QCoro::Task<std::optional<QString>> askSavePath(QPointer<QQuickView> view, QString name, QString title) {
    if (!view)
        co_return std::nullopt;
    // A dialog that cannot load would end the program when it opens: refused, with the reason.
    if (!ui::fileDialogsLoad(*view->engine())) {
        AppToast::of(*view->engine())->error(ui::fileDialogUnavailableText(), true);
        co_return std::nullopt;
    }
    const QPointer<QObject> dialog = makeDialog(*view, name, title);
    if (!dialog)
        co_return std::nullopt;
    SaveDialogAnswer answer(dialog.data());
    QMetaObject::invokeMethod(dialog.data(), "open");
    const QString chosen = co_await qCoro(&answer, &SaveDialogAnswer::answered);
    // The coroutine can resume from within the dialog's own signal, so the dialog is deleted later
    // and not on the spot. It is already null here when it went with its window.
    if (dialog)
        dialog->deleteLater();
    const QUrl url(chosen);
    if (chosen.isEmpty() || !url.isLocalFile())
        co_return std::nullopt;
    co_return url.toLocalFile();
}

} // namespace glimmerpad::host
