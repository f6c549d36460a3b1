#pragma once

// Tells the screen only what moved. Every property of the owner whose notify signal is its own
// ("dueText" with "dueTextChanged") is read on each update, and its signal is emitted only when the
// value differs from the one read last: a binding re-reads just the values that changed, and a
// Repeater keeps its delegates while its list stays the same.

#include <QMetaMethod>
#include <QMetaProperty>
#include <QObject>
#include <QVariant>

#include <vector>

namespace glimmerpad {

class ChangedPropertyNotifier {
public:
    explicit ChangedPropertyNotifier(QObject* owner);

    // Reads every watched property and emits the signals of those that changed (all of them on the
    // first update). The values are all read before any signal is emitted.
    void update();

private:
    struct Watched {
        QMetaProperty property;
        QMetaMethod notify;
        QVariant shown;
    };
    QObject* owner_;
    std::vector<Watched> watched_;
    bool primed_ = false;
};

} // namespace glimmerpad
