#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;

namespace glimmerpad::ui {

// Whether `engine` can show the file dialogs of QtQuick.Dialogs. Where the platform has no dialog of
// its own, Qt builds them in QML over Qt.labs.folderlistmodel, and without that module the program
// ends the moment one opens; so every picker asks first. Asked once per engine.
bool fileDialogsLoad(QQmlEngine& engine);

// The words of a picker that cannot open, in the active language.
QString fileDialogUnavailableText();

// For tests: the modules the check requires in place of the dialogs' own (none: theirs again).
void setFileDialogModulesForTesting(QStringList modules);

// The pickers' gate, for QML: `FileDialogs.open(picker)` opens the dialog where it can load, and
// otherwise shows the refusal as an error toast and leaves the dialog closed.
class FileDialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit FileDialogs(QObject* parent = nullptr);
    // True when the dialog opened.
    Q_INVOKABLE bool open(QObject* dialog);
};

} // namespace glimmerpad::ui
