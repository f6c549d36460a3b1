#pragma once

#include "shared/ui/save_feedback.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QJSEngine;
class QQmlEngine;

namespace glimmerpad {

// Where the saves of one place stand on their way to the online booking page, as the cloud sync
// knows it: whether a change saved there is not on the page yet (and whether this device is offline
// meanwhile), and whether the cloud refused rows of the place's tables (told on the primary only).
struct CloudSaveStanding {
    enum class Waiting { no, online, offline };
    Waiting waiting = Waiting::no;
    bool rejected = false;
};

// The standing of each place for the waiting line and the rejected-change notice of the settings
// pages, one per QML engine (its QML singleton CloudSaveNotices, owned by the engine). The cloud
// sync gives it its reader and tells it when the answers change; until then every place reads as
// having nothing to tell, so the notices show nothing and take no room.
class CloudSaveNotices : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // Changes whenever the reader's answers may have changed: bindings read through it.
    Q_PROPERTY(int revision READ revision NOTIFY changed)

public:
    using Reader = std::function<CloudSaveStanding(CloudSaveScope)>;

    explicit CloudSaveNotices(QObject* parent = nullptr);
    static CloudSaveNotices* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);
    // The engine's own (made when first asked for).
    static CloudSaveNotices* of(QQmlEngine& engine);

    // None: nothing to tell anywhere.
    void setReader(Reader reader);
    // The reader's answers changed.
    void refresh();

    int revision() const { return revision_; }
    CloudSaveStanding standing(CloudSaveScope scope) const;
    // For a place named as the pages name it ("menu", "appointmentSettings"): "", "online" or
    // "offline"; and whether the cloud refused its last change. An unknown name has nothing to tell.
    Q_INVOKABLE QString waiting(const QString& scope) const;
    Q_INVOKABLE bool rejected(const QString& scope) const;

    static std::optional<CloudSaveScope> scopeNamed(const QString& name);

signals:
    void changed();

private:
    Reader reader_;
    int revision_ = 0;
};

} // namespace glimmerpad
