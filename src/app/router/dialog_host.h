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

    // A dialog opened on this layer, topmost last; it is forgotten when it closes or goes away.
    Q_INVOKABLE void opened(QObject* dialog);
    Q_INVOKABLE void closed(QObject* dialog);
    int openCount() const;

    // Closes every open dialog, topmost first, and answers how many it closed.
    int closeAll();
    // Closes the topmost open dialog not standing aside; false when none is open.
    bool closeTop();

    // While a layer that stands above the screens but beneath the dialogs (a sale's checkout) is up,
    // the dialogs open when it came that have a `standAside` property stand aside for it: each is
    // told through that property, and none of them counts as the top. They come back when the layer
    // goes.
    void setCovered(bool covered);

signals:
    void mountedChanged();
    void openCountChanged();
    // A dialog came onto the layer, or left it.
    void dialogOpened(QObject* dialog);
    void dialogClosed(QObject* dialog);

private:
    // Drops the dialog (and any that went away); true when the count changed.
    bool forget(QObject* dialog);

    QPointer<QObject> overlay_;
    std::vector<QPointer<QObject>> dialogs_;
    std::vector<QPointer<QObject>> aside_;
    bool covered_ = false;
};

} // namespace glimmerpad::router
