#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class QQuickView;

namespace glimmerpad::host {

// The save dialog of the window's QML engine, asked once: where the person chose to save a file
// named `name` (a local path), or none when they closed the dialog or the window has gone.
QCoro::Task<std::optional<QString>> askSavePath(QPointer<QQuickView> view, QString name, QString title);

// The one answer of an open dialog (its accepted and rejected signals, or its going with its window).
class SaveDialogAnswer final : public QObject {
    Q_OBJECT

public:
    explicit SaveDialogAnswer(QObject* dialog);

signals:
    // The chosen file's URL; empty when the dialog closed without one.
    void answered(const QString& fileUrl);

private slots:
    void accept();
    void reject();

private:
    QPointer<QObject> dialog_;
    bool done_ = false;
};

} // namespace glimmerpad::host
