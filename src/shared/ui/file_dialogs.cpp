/*
 * Lets a QML file dialog open only after a trial load of the modules it needs. FileDialogs::open
 * asks fileDialogsLoad first, then either shows a toast or gives the dialog a parent window and
 * invokes its "open" method. The trial's answer is kept as a property on the engine.
 */
#include "shared/ui/file_dialogs.h"

#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"

#include <QLoggingCategory>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace glimmerpad::ui {

Q_LOGGING_CATEGORY(lcFileDialogs, "glimmerpad.ui.file_dialogs")

namespace {

QStringList& testModules() {
    static QStringList modules;
    return modules;
}

QStringList requiredModules() {
    if (!testModules().isEmpty())
        return testModules();
    return {QStringLiteral("QtQuick.Dialogs"), QStringLiteral("QtQuick.Dialogs.quickimpl"),
            QStringLiteral("Qt.labs.folderlistmodel")};
}

constexpr const char* kCheckedProperty = "_glimmerpadFileDialogsLoad";

} // namespace

bool fileDialogsLoad(QQmlEngine& engine) {
    // A property never set reads as an invalid QVariant, which tells "not tried yet" from a stored
    // false. Test modules must therefore be set before an engine's first check.
    const QVariant checked = engine.property(kCheckedProperty);
    if (checked.isValid())
        return checked.toBool();
    QString source = QStringLiteral("import QtQml\n");
    for (const QString& module : requiredModules())
        source += QStringLiteral("import ") + module + QLatin1Char('\n');
    source += QStringLiteral("QtObject {}\n");
    // The probe is compiled but never instantiated: an import that cannot be resolved leaves it in
    // error instead of ready.
    QQmlComponent probe(&engine);
    probe.setData(source.toUtf8(), QUrl(QStringLiteral("qrc:/glimmerpad/ui/FileDialogCheck.qml")));
    const bool ok = probe.isReady();
    if (!ok)
        qCWarning(lcFileDialogs).noquote() << "the file dialogs cannot load:" << probe.errorString().trimmed();
    engine.setProperty(kCheckedProperty, ok);
    return ok;
}

QString fileDialogUnavailableText() {
    return tr3(QStringLiteral("Files can't be chosen on this device: its file dialog is not installed"),
               QStringLiteral("此裝置無法選擇檔案：未安裝檔案對話框"),
               QStringLiteral("此设备无法选择文件：未安装文件对话框"));
}

void setFileDialogModulesForTesting(QStringList modules) { testModules() = std::move(modules); }

FileDialogs::FileDialogs(QObject* parent) : QObject(parent) {}

bool FileDialogs::open(QObject* dialog) {
    // Only an object that QML knows has an engine; for an instance without one, open gives up and
    // returns false.
    QQmlEngine* engine = qmlEngine(this);
    if (!dialog || !engine)
        return false;
    if (!fileDialogsLoad(*engine)) {
        glimmerpad::AppToast::of(*engine)->error(fileDialogUnavailableText(), true);
        return false;
    }
    // A dialog made before its screen was in a window knows no window, and would not open.
    if (!dialog->property("parentWindow").value<QWindow*>()) {
        // Climbs the QObject parents to the nearest item that is in a window. If there is none,
        // the dialog is still asked to open, without a parent window.
        for (QObject* up = dialog->parent(); up; up = up->parent()) {
            if (auto* item = qobject_cast<QQuickItem*>(up); item && item->window()) {
                dialog->setProperty("parentWindow", QVariant::fromValue<QWindow*>(item->window()));
                break;
            }
        }
    }
    // The result says whether a method named "open" could be invoked on the dialog.
    return QMetaObject::invokeMethod(dialog, "open");
}

} // namespace glimmerpad::ui
