#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace glimmerpad::router {

// The root navigator: the layer above every screen where dialogs and sheets open. Code outside
// the screen tree (the router asking for a PIN, the logout guard, services) reaches it here. The
// root window attaches its overlay once it is on screen; until then nothing may open on it.
class DialogHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("DialogHost belongs to the application")
    Q_PROPERTY(bool mounted READ mounted NOTIFY mountedChanged)
    Q_PROPERTY(QObject* overlay READ overlay NOTIFY mountedChanged)
    Q_PROPERTY(int openCount READ openCount NOTIFY openCountChanged)

public:
    explicit DialogHost(QObject* parent = nullptr) : QObject(parent) {}

    Q_INVOKABLE void attach(QObject* overlay);
    Q_INVOKABLE void detach(QObject* overlay);
    bool mounted() const { return !overlay_.isNull(); }
    QObject* overlay() const { return overlay_.data(); }

    // A dialog opened on this layer, topmost last; it is forgotten when it closes or goes away. A
    // cover (a sale's checkout) fills the window beneath the dialogs in view: the dialogs open when
    // it came that have a `standAside` property are told through it to stand aside, and come back
    // when the cover goes; the dialogs opened after it, and those that cannot stand aside, stay over
    // it.
    Q_INVOKABLE void opened(QObject* dialog, bool cover = false);
    Q_INVOKABLE void closed(QObject* dialog);
    int openCount() const;

    // Closes every open dialog, topmost first, and answers how many it closed or asked to close.
    int closeAll();
    // Closes the topmost dialog in view, a cover after every dialog over it; false when none is
    // open. A dialog with a `requestClose()` method is asked instead (a sale's checkout closes
    // through its own confirmation), and stays on the layer until it has closed.
    bool closeTop();

signals:
    void mountedChanged();
    void openCountChanged();
    // A dialog came onto the layer, or left it.
    void dialogOpened(QObject* dialog);
    void dialogClosed(QObject* dialog);

private:
    // Drops the dialog (and any that went away); true when the count changed.
    bool forget(QObject* dialog);
    // The dialogs standing aside for the cover come back.
    void uncover(const QObject* cover);
    bool isCover(const QObject* dialog) const;
    bool standsAside(const QObject* dialog) const;
    // Closes the dialog, or asks it to close; false when it was only asked and stays open.
    bool closeNow(const QPointer<QObject>& dialog);

    // A dialog standing aside and the cover it stands aside for (compared, never dereferenced).
    struct Aside {
        QPointer<QObject> dialog;
        const QObject* cover = nullptr;
    };

    QPointer<QObject> overlay_;
    std::vector<QPointer<QObject>> dialogs_;
    std::vector<const QObject*> covers_;
    std::vector<Aside> aside_;
};

} // namespace glimmerpad::router
