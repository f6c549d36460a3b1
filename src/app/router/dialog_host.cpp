#include "app/router/dialog_host.h"

#include <algorithm>
#include <iterator>

namespace glimmerpad::router {

void DialogHost::attach(QObject* overlay) {
    if (overlay_ == overlay)
        return;
    overlay_ = overlay;
    if (overlay)
        connect(overlay, &QObject::destroyed, this, &DialogHost::mountedChanged);
    emit mountedChanged();
}

void DialogHost::detach(QObject* overlay) {
    if (overlay_ != overlay)
        return;
    overlay_.clear();
    emit mountedChanged();
}

void DialogHost::opened(QObject* dialog, bool cover) {
    if (!dialog)
        return;
    forget(dialog);
    if (cover) {
        // What is open now and can stand aside does, under this cover; what cannot stays in view over it.
        for (const QPointer<QObject>& d : dialogs_)
            if (!d.isNull() && !standsAside(d) && d->metaObject()->indexOfProperty("standAside") >= 0) {
                aside_.push_back({d, dialog});
                d->setProperty("standAside", true);
            }
        covers_.push_back(dialog);
        // A cover that goes away without closing (its window closed) still gives the dialogs back.
        connect(dialog, &QObject::destroyed, this, [this, dialog] { uncover(dialog); });
    }
    dialogs_.emplace_back(dialog);
    connect(dialog, &QObject::destroyed, this, &DialogHost::openCountChanged);
    emit openCountChanged();
    emit dialogOpened(dialog);
}

bool DialogHost::forget(QObject* dialog) {
    const auto before = dialogs_.size();
    std::erase_if(dialogs_, [dialog](const QPointer<QObject>& d) { return d.isNull() || d == dialog; });
    std::erase_if(aside_, [dialog](const Aside& a) { return a.dialog.isNull() || a.dialog == dialog; });
    if (isCover(dialog))
        uncover(dialog);
    return dialogs_.size() != before;
}

void DialogHost::uncover(const QObject* cover) {
    std::erase(covers_, cover);
    std::vector<QPointer<QObject>> back;
    std::erase_if(aside_, [cover, &back](const Aside& a) {
        if (a.cover != cover)
            return false;
        back.push_back(a.dialog);
        return true;
    });
    for (const QPointer<QObject>& d : back)
        if (!d.isNull())
            d->setProperty("standAside", false);
}

bool DialogHost::isCover(const QObject* dialog) const {
    return dialog && std::find(covers_.begin(), covers_.end(), dialog) != covers_.end();
}

bool DialogHost::standsAside(const QObject* dialog) const {
    return std::any_of(aside_.begin(), aside_.end(), [dialog](const Aside& a) { return a.dialog == dialog; });
}

void DialogHost::closed(QObject* dialog) {
    const bool wasOpen = std::find(dialogs_.begin(), dialogs_.end(), dialog) != dialogs_.end();
    if (forget(dialog))
        emit openCountChanged();
    if (wasOpen && dialog)
        emit dialogClosed(dialog);
}

int DialogHost::openCount() const {
    return static_cast<int>(std::count_if(dialogs_.begin(), dialogs_.end(), [](const auto& d) { return !d.isNull(); }));
}

bool DialogHost::closeNow(const QPointer<QObject>& dialog) {
    // A dialog that closes through its own steps is asked, and tells the layer once it has closed.
    if (dialog->metaObject()->indexOfMethod("requestClose()") >= 0) {
        QMetaObject::invokeMethod(dialog, "requestClose", Qt::DirectConnection);
        return false;
    }
    std::erase(dialogs_, dialog);
    // A popup closes itself; anything else without a close() is dropped from the layer.
    if (dialog->metaObject()->indexOfMethod("close()") >= 0)
        QMetaObject::invokeMethod(dialog, "close", Qt::DirectConnection);
    return true;
}

bool DialogHost::closeTop() {
    // The dialogs in view first, topmost first, then the covers beneath them; never what stands aside.
    for (const bool covers : {false, true})
        for (auto it = dialogs_.rbegin(); it != dialogs_.rend(); ++it) {
            const QPointer<QObject> top = *it;
            if (top.isNull() || standsAside(top) || isCover(top) != covers)
                continue;
            if (closeNow(top)) {
                emit openCountChanged();
                if (top)
                    emit dialogClosed(top);
            }
            return true;
        }
    return false;
}

int DialogHost::closeAll() {
    int count = 0;
    const std::vector<QPointer<QObject>> open = dialogs_;
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        const QPointer<QObject> top = *it;
        if (top.isNull())
            continue;
        ++count;
        if (closeNow(top) && top)
            emit dialogClosed(top);
    }
    emit openCountChanged();
    return count;
}

} // namespace glimmerpad::router
