/*
 * Passes QML's questions about a place to a replaceable reader function and turns the answers into
 * the plain strings and flags that bindings use.
 */
#include "shared/ui/cloud_save_notices.h"

#include "shared/platform/engine_singletons.h"

#include <QQmlEngine>

namespace glimmerpad {

CloudSaveNotices::CloudSaveNotices(QObject* parent) : QObject(parent) {}

CloudSaveNotices* CloudSaveNotices::create(QQmlEngine*, QJSEngine*) {
    // The engine owns what its singleton's create() answers.
    return new CloudSaveNotices();
}

CloudSaveNotices* CloudSaveNotices::of(QQmlEngine& engine) {
    return engineSingleton<CloudSaveNotices>(engine, "CloudSaveNotices");
}

void CloudSaveNotices::setReader(Reader reader) {
    reader_ = std::move(reader);
    refresh();
}

void CloudSaveNotices::refresh() {
    // waiting() and rejected() are plain calls without a notify signal, so a binding runs them
    // again only if it also reads revision, which has to differ each time.
    ++revision_;
    emit changed();
}

CloudSaveStanding CloudSaveNotices::standing(CloudSaveScope scope) const {
    // Calling an empty std::function would throw, so without a reader the default standing is
    // returned: not waiting and not rejected.
    return reader_ ? reader_(scope) : CloudSaveStanding();
}

std::optional<CloudSaveScope> CloudSaveNotices::scopeNamed(const QString& name) {
    if (name == u"appointmentSettings")
        return CloudSaveScope::appointmentSettings;
    if (name == u"menu")
        return CloudSaveScope::menu;
    return std::nullopt;
}

QString CloudSaveNotices::waiting(const QString& scope) const {
    const std::optional<CloudSaveScope> place = scopeNamed(scope);
    // Names are matched exactly, so "Menu" ends here with an empty string.
    if (!place)
        return {};
    switch (standing(*place).waiting) {
    case CloudSaveStanding::Waiting::online:
        return QStringLiteral("online");
    case CloudSaveStanding::Waiting::offline:
        return QStringLiteral("offline");
    case CloudSaveStanding::Waiting::no:
        break;
    }
    return {};
}

bool CloudSaveNotices::rejected(const QString& scope) const {
    const std::optional<CloudSaveScope> place = scopeNamed(scope);
    return place && standing(*place).rejected;
}

} // namespace glimmerpad
