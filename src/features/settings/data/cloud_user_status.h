#pragma once

// Tells the readers of the store's cloud user status (the app setting cloud_user_status) to read it
// again: the status changed once cloud upload was enabled.

#include <QObject>

namespace glimmerpad::settings {

class CloudUserStatusNotifier : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    void invalidate() { emit invalidated(); }

signals:
    void invalidated();
};

} // namespace glimmerpad::settings
