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

void DialogHost::opened(QObject* dialog) {
    if (!dialog)
        return;
    forget(dialog);
    dialogs_.emplace_back(dialog);
    connect(dialog, &QObject::destroyed, this, &DialogHost::openCountChanged);
    emit openCountChanged();
    emit dialogOpened(dialog);
}

bool DialogHost::forget(QObject* dialog) {
    const auto before = dialogs_.size();
    std::erase_if(dialogs_, [dialog](const QPointer<QObject>& d) { return d.isNull() || d == dialog; });
    std::erase_if(aside_, [dialog](const QPointer<QObject>& d) { return d.isNull() || d == dialog; });
    return dialogs_.size() != before;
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

namespace {

// A popup closes itself; anything else without a close() is dropped from the layer.
void closeDialog(QObject* dialog) {
    if (dialog->metaObject()->indexOfMethod("close()") >= 0)
        QMetaObject::invokeMethod(dialog, "close", Qt::DirectConnection);
}

} // namespace

bool DialogHost::closeTop() {
    for (auto it = dialogs_.rbegin(); it != dialogs_.rend(); ++it) {
        QPointer<QObject> top = *it;
        if (top.isNull() || std::find(aside_.begin(), aside_.end(), top) != aside_.end())
            continue;
        dialogs_.erase(std::next(it).base());
        closeDialog(top);
        emit openCountChanged();
        if (top)
            emit dialogClosed(top);
        return true;
    }
    return false;
}

void DialogHost::setCovered(bool covered) {
    if (covered == covered_)
        return;
    covered_ = covered;
    if (covered) {
        // A dialog that cannot stand aside stays in view over the checkout, and stays the top.
        for (const QPointer<QObject>& d : dialogs_)
            if (!d.isNull() && d->metaObject()->indexOfProperty("standAside") >= 0) {
                aside_.push_back(d);
                d->setProperty("standAside", true);
            }
        return;
    }
    const std::vector<QPointer<QObject>> back = std::move(aside_);
    aside_.clear();
    for (const QPointer<QObject>& d : back)
        if (!d.isNull())
            d->setProperty("standAside", false);
}

int DialogHost::closeAll() {
    int count = 0;
    while (!dialogs_.empty()) {
        QPointer<QObject> top = dialogs_.back();
        dialogs_.pop_back();
        if (top.isNull())
            continue;
        ++count;
        closeDialog(top);
        if (top)
            emit dialogClosed(top);
    }
    emit openCountChanged();
    return count;
}

} // namespace glimmerpad::router
