#include "host/platform_plugins.h"

#include "host/desktop_share_sheet.h"
#include "shared/platform/platform_registry.h"
#include "shared/platform/share_sheet.h"

#include <QDesktopServices>
#include <memory>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTimeZone>
#include <QUrl>

namespace glimmerpad::host {

namespace {

class SystemTimeZoneName final : public TimeZoneNameProvider {
public:
    QString localTimeZoneName() const override {
        return QString::fromUtf8(QTimeZone::systemTimeZoneId());
    }
};

class DesktopUrlOpener final : public UrlOpener {
public:
    bool open(const QString& url) override {
        const QUrl parsed(url, QUrl::StrictMode);
        // Only links a person would click: never local files or programs.
        const QString scheme = parsed.scheme().toLower();
        if (!parsed.isValid() || (scheme != u"https" && scheme != u"http" && scheme != u"mailto"
                                  && scheme != u"tel"))
            return false;
        return QDesktopServices::openUrl(parsed);
    }
};

// The chime through Qt Multimedia, loaded once on first use; silent where the machine has no audio
// output.
class SoundEffectChime final : public NotificationChimePlayer {
public:
    bool play() override {
        if (QMediaDevices::audioOutputs().isEmpty())
            return true;
        if (!effect_) {
            effect_ = std::make_unique<QSoundEffect>();
            effect_->setSource(QUrl(QStringLiteral("qrc:/glimmerpad/assets/sounds/notification.wav")));
            effect_->setVolume(0.8f);
        }
        if (effect_->status() == QSoundEffect::Error)
            return false;
        effect_->play();
        return true;
    }

private:
    std::unique_ptr<QSoundEffect> effect_;
};

} // namespace

void registerPlatformPlugins(PlatformRegistry& registry, std::function<QQuickView*()> window) {
    // Sound, connectivity, file dialogs, printer transport, secure storage, printing and sharing
    // are registered here by the parts of the program that bring their interfaces.
    registry.provide<TimeZoneNameProvider>(QStringLiteral("local_time_zone"),
                                           std::make_shared<SystemTimeZoneName>());
    registry.provide<Haptics>(QStringLiteral("haptics"), std::make_shared<Haptics>());
    registry.provide<UrlOpener>(QStringLiteral("url_opener"), std::make_shared<DesktopUrlOpener>());
    registry.provide<NotificationChimePlayer>(QStringLiteral("notification_chime"), std::make_shared<SoundEffectChime>());
    registry.provide<ShareSheet>(QStringLiteral("share_sheet"),
                                 std::make_shared<DesktopShareSheet>(desktopShareWays(std::move(window))));
}

} // namespace glimmerpad::host
