#pragma once

#include "core/observability/obs_event.h"
#include "features/settings/data/menu_import_runner.h"
#include "features/settings/data/menu_scan.h"
#include "shared/ui/screen_services.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace glimmerpad::settings {

// A photo the picker could not give; a code that ends in "_access_denied" is a refused permission.
class PhotoPickError : public std::runtime_error {
public:
    explicit PhotoPickError(std::string code) : std::runtime_error(code), code(std::move(code)) {}
    std::string code;
};

// The photo the picker hands on: an image larger than the picker's bound on a side comes as a JPEG
// of quality 90 no larger than it, anything else as the file's bytes. Throws for a file it cannot read.
inline constexpr int kMenuPhotoMaxSide = 2576;
QByteArray menuPhotoBytes(const QString& pathOrUrl);

// The photo import of the menu: photos of a paper price list are recognised page by page, merged
// into one list of categories and items for review, and the items kept ticked become services. More
// photos may be added while reviewing; their pages merge into what is shown. One import at a time:
// from its confirmation to its end the import button shows progress and ignores taps.
class MenuAiImportViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The menu import module makes it")
    // "scanning", "start" or "review".
    Q_PROPERTY(QString view READ view NOTIFY changed)
    Q_PROPERTY(QString scanningText READ scanningText NOTIFY changed)
    Q_PROPERTY(QString quotaText READ quotaText NOTIFY changed)
    Q_PROPERTY(QString failureText READ failureText NOTIFY changed)
    Q_PROPERTY(QString partialText READ partialText NOTIFY changed)
    Q_PROPERTY(bool pickEnabled READ pickEnabled NOTIFY changed)
    Q_PROPERTY(QString foundText READ foundText NOTIFY changed)
    // One map per category: name and items [{name, subtitle, selected, lowConfidence, editable,
    // priceText}].
    Q_PROPERTY(QVariantList categories READ categories NOTIFY changed)
    Q_PROPERTY(int selectedCount READ selectedCount NOTIFY changed)
    Q_PROPERTY(QString importLabel READ importLabel NOTIFY changed)
    Q_PROPERTY(bool importing READ importing NOTIFY changed)

public:
    struct Deps {
        ScreenServices services;
        // The photo's bytes from the picked file; menuPhotoBytes when empty.
        std::function<QByteArray(const QString& pathOrUrl)> readPhoto;
        // The confirmation before an import; KitDialogs' settings confirmation when empty.
        std::function<QCoro::Task<bool>(QString title, QString question)> confirm;
    };

    explicit MenuAiImportViewModel(Deps deps, QObject* parent = nullptr);
    ~MenuAiImportViewModel() override;

    QString view() const;
    QString scanningText() const;
    QString quotaText() const;
    QString failureText() const;
    QString partialText() const;
    bool pickEnabled() const;
    QString foundText() const;
    QVariantList categories() const;
    int selectedCount() const { return result_ ? result_->selectedCount() : 0; }
    QString importLabel() const;
    bool importing() const { return importing_; }
    const std::optional<MenuScanResult>& result() const { return result_; }
    const std::optional<MenuScanStatus>& quota() const { return status_; }

    // The files the picker gave (paths or file addresses), scanned one after another.
    Q_INVOKABLE void scanFiles(const QStringList& files);
    // The picker failed with its code.
    Q_INVOKABLE void pickFailed(const QString& code, bool camera);
    Q_INVOKABLE void startOver();
    Q_INVOKABLE void dismissPartial();
    Q_INVOKABLE void dismissFailure();
    Q_INVOKABLE void setSelected(int category, int item, bool selected);
    // The edit dialog's fields: the name trimmed, the price when it reads as a number.
    Q_INVOKABLE void editItem(int category, int item, const QString& name, const QString& price);
    Q_INVOKABLE void startImport();
    Q_INVOKABLE void reloadQuota();

    QCoro::Task<> scan(QStringList files);
    QCoro::Task<> runImport();
    QCoro::Task<> loadQuota();

    static QString failureMessage(MenuScanFailure kind);

signals:
    void changed();
    // The import went through: the screen goes back to the menu.
    void closeRequested();

private:
    void report(const char* reason, const std::string& message, std::exception_ptr error,
                obs::ObsSeverity severity, nlohmann::ordered_json extra = nlohmann::ordered_json::object()) const;
    ScannedItem* itemAt(int category, int item) const;

    Deps deps_;
    std::optional<MenuScanResult> result_;
    bool scanning_ = false;
    int pagesDone_ = 0;
    int pagesTotal_ = 0;
    std::optional<MenuScanFailure> failure_;
    int failedPages_ = 0;
    std::optional<MenuScanFailure> partial_;
    std::optional<MenuScanStatus> status_;
    bool importing_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace glimmerpad::settings
