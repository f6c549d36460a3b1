/*
 * Turns photos of a price list into a reviewed selection and imports it. scan() sends the photos
 * one at a time, then merges the pages that succeeded into result_, which the review getters read
 * and the edit methods change; runImport() confirms and hands that result to the import runner.
 * The flags scanning_ and importing_ keep the two flows apart when they start through scanFiles()
 * and startImport(). Texts are built when read, so each change of state needs just changed().
 * Coroutines copy alive_ before they wait and test it before they touch a member again.
 */
#include "features/settings/presentation/menu_ai_import_view_model.h"

#include "core/observability/error_summary.h"
#include "shared/l10n/app_localizations.h"
#include "shared/ui/app_toast.h"
#include "shared/ui/kit_dialogs.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QUrl>

#include <cmath>

namespace glimmerpad::settings {

namespace {

QString scanPrice(double price) {
    return QString::number(price, 'f', 2);
}

// Variants take precedence over the item's own price, as in "Short: 10.00 · Long: 15.00"; an item
// with neither shows "-".
QString scanSubtitle(const ScannedItem& item) {
    if (!item.variants.empty()) {
        QStringList parts;
        for (const ScannedVariant& v : item.variants)
            parts << v.name + QStringLiteral(": ") + scanPrice(v.price);
        return parts.join(QStringLiteral(" · "));
    }
    return item.price ? scanPrice(*item.price) : QStringLiteral("-");
}

// A limit of this size or more counts as no limit, and quotaText() then stays empty.
constexpr int kUnlimitedScans = 100000;

} // namespace

QByteArray menuPhotoBytes(const QString& pathOrUrl) {
    const QUrl url(pathOrUrl);
    const QString path = url.isLocalFile() ? url.toLocalFile() : pathOrUrl;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the photo cannot be read");
    const QByteArray bytes = file.readAll();
    QImage image = QImage::fromData(bytes);
    // Bytes that Qt cannot decode go on unchanged, so the decision about them is left to the scan.
    // A side of exactly the bound is not scaled.
    if (image.isNull() || (image.width() <= kMenuPhotoMaxSide && image.height() <= kMenuPhotoMaxSide))
        return bytes;
    // Both sides shrink by one factor: 5152 x 3864 becomes 2576 x 1932.
    image = image.scaled(kMenuPhotoMaxSide, kMenuPhotoMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray smaller;
    QBuffer buffer(&smaller);
    buffer.open(QIODevice::WriteOnly);
    // The format may differ from the file's from here on, which is why scan() detects the media
    // type from the returned bytes and not from the name.
    image.save(&buffer, "JPG", 90);
    return smaller;
}

MenuAiImportViewModel::MenuAiImportViewModel(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {
    // Filled in once here so that scan() can call it without a check.
    if (!deps_.readPhoto)
        deps_.readPhoto = menuPhotoBytes;
    deps_.services.onLanguageChange(this, [this] { emit changed(); });
    // The task is not awaited: a QCoro task starts at once and runs on after its handle is
    // dropped, so the constructor returns while the quota is still being read.
    loadQuota();
}

// The flows share this flag through their own pointers, so they can still read it after the object
// is gone.
MenuAiImportViewModel::~MenuAiImportViewModel() {
    *alive_ = false;
}

QString MenuAiImportViewModel::failureMessage(MenuScanFailure kind) {
    switch (kind) {
    case MenuScanFailure::notOnboarded:
        return tr3("Please finish cloud account setup on the primary device first", "請先在主機完成雲端帳號設定",
                   "请先在主机完成云端账号设置");
    case MenuScanFailure::deviceUnauthorized:
        return tr3("This device is not authorized for AI import — please re-link the cloud account",
                   "此裝置未授權使用 AI 匯入，請重新連結雲端帳號", "此设备未授权使用 AI 导入，请重新链接云端账号");
    case MenuScanFailure::forbidden:
        return tr3("This store's account is inactive or not authorized for AI import — contact support",
                   "此店家帳號未啟用或未獲授權使用 AI 匯入，請聯繫客服", "此店家账号未启用或未获授权使用 AI 导入，请联系客服");
    case MenuScanFailure::quotaExceeded:
        return tr3("AI scan limit reached", "已達 AI 掃描次數上限", "已达 AI 扫描次数上限");
    case MenuScanFailure::recognitionFailed:
        return tr3("Could not read this page — try retaking the photo", "這一頁無法辨識，請重新拍攝", "这一页无法辨识，请重新拍摄");
    case MenuScanFailure::network:
        return tr3("Network problem — check the connection and try again", "網路異常，請檢查連線後再試一次",
                   "网络异常，请检查连接后再试一次");
    case MenuScanFailure::unknown:
        // Leaves the switch for the general text below, which any value without a case would also
        // get.
        break;
    }
    return tr3("Something went wrong — please try again", "發生未知錯誤，請再試一次", "发生未知错误，请再试一次");
}

QString MenuAiImportViewModel::view() const {
    // Scanning comes before the result, so adding photos during a review shows the progress and
    // then returns to the review.
    if (scanning_)
        return QStringLiteral("scanning");
    return result_ ? QStringLiteral("review") : QStringLiteral("start");
}

QString MenuAiImportViewModel::scanningText() const {
    const QString done = QString::number(pagesDone_);
    const QString total = QString::number(pagesTotal_);
    return tr3("Scanning page " + done + " of " + total, "正在辨識第 " + done + " / " + total + " 頁",
               "正在辨识第 " + done + " / " + total + " 页");
}

QString MenuAiImportViewModel::quotaText() const {
    // Empty until a status has been read.
    if (!status_ || status_->limit >= kUnlimitedScans)
        return QString();
    const QString figures = QString::number(status_->used) + QStringLiteral(" / ") + QString::number(status_->limit);
    return tr3(figures + " scans used", "已使用 " + figures + " 次", "已使用 " + figures + " 次");
}

QString MenuAiImportViewModel::failureText() const {
    return failure_ ? failureMessage(*failure_) : QString();
}

// Gives the count of all failed pages but the reason of the first one only, so two pages that
// failed for different reasons show "2 page(s)" and one explanation.
QString MenuAiImportViewModel::partialText() const {
    if (!partial_)
        return QString();
    const QString k = QString::number(failedPages_);
    return tr3(k + " page(s) failed to scan.", "有 " + k + " 頁掃描失敗。", "有 " + k + " 页扫描失败。") +
           QLatin1Char(' ') + failureMessage(*partial_);
}

bool MenuAiImportViewModel::pickEnabled() const {
    // Once there is a result the quota no longer disables picking here. Before that an unread
    // quota counts as available, and only a known remainder below 1 disables it.
    if (result_)
        return true;
    return !status_ || status_->remaining >= 1;
}

QString MenuAiImportViewModel::foundText() const {
    if (!result_)
        return QString();
    const QString c = QString::number(result_->categories.size());
    const QString i = QString::number(result_->itemCount());
    return tr3("Found " + c + " categories, " + i + " items", "找到 " + c + " 個分類、" + i + " 個項目",
               "找到 " + c + " 个分类、" + i + " 个项目");
}

// The position of each map is the index that setSelected() and editItem() expect back, so no
// category or item may be skipped or reordered here.
QVariantList MenuAiImportViewModel::categories() const {
    QVariantList out;
    if (!result_)
        return out;
    for (const ScannedCategory& category : result_->categories) {
        QVariantList items;
        // "editable" mirrors the refusal in editItem(). "priceText" is empty for a missing price,
        // where the subtitle shows "-", so the edit field does not start with a dash.
        for (const auto& item : category.items)
            items.append(QVariantMap{{"name", item->name},
                                     {"subtitle", scanSubtitle(*item)},
                                     {"selected", item->selected},
                                     {"lowConfidence", item->lowConfidence},
                                     {"editable", item->variants.empty()},
                                     {"priceText", item->price ? scanPrice(*item->price) : QString()}});
        out.append(QVariantMap{{"name", category.name}, {"items", items}});
    }
    return out;
}

QString MenuAiImportViewModel::importLabel() const {
    const QString n = QString::number(selectedCount());
    return tr3("Import (" + n + ")", "匯入（" + n + "）", "导入（" + n + "）");
}

// Answers null for a missing result or an index out of range, which callers must check. The
// pointer does not own the item and must not be kept, since a later merge or startOver() replaces
// the result.
ScannedItem* MenuAiImportViewModel::itemAt(int category, int item) const {
    if (!result_ || category < 0 || category >= static_cast<int>(result_->categories.size()))
        return nullptr;
    const auto& items = result_->categories[category].items;
    if (item < 0 || item >= static_cast<int>(items.size()))
        return nullptr;
    return items[item].get();
}

void MenuAiImportViewModel::setSelected(int category, int item, bool selected) {
    if (ScannedItem* it = itemAt(category, item)) {
        it->selected = selected;
        emit changed();
    }
}

void MenuAiImportViewModel::editItem(int category, int item, const QString& name, const QString& price) {
    ScannedItem* it = itemAt(category, item);
    // An item with variants has its prices on them, so neither its name nor its own price is
    // edited here.
    if (!it || !it->variants.empty())
        return;
    it->name = name.trimmed();
    bool ok = false;
    const double read = price.trimmed().toDouble(&ok);
    if (ok && std::isfinite(read))
        it->price = read;
    emit changed();
}

// The quota is kept, so with the result gone pickEnabled() goes by the remaining scans again.
void MenuAiImportViewModel::startOver() {
    result_.reset();
    failure_.reset();
    partial_.reset();
    failedPages_ = 0;
    emit changed();
}

void MenuAiImportViewModel::dismissPartial() {
    // The count of failed pages may stay, because partialText() reads it only while partial_ is
    // set.
    partial_.reset();
    emit changed();
}

void MenuAiImportViewModel::dismissFailure() {
    failure_.reset();
    emit changed();
}

void MenuAiImportViewModel::reloadQuota() {
    loadQuota();
}

void MenuAiImportViewModel::report(const char* reason, const std::string& message, std::exception_ptr error,
                                   obs::ObsSeverity severity, nlohmann::ordered_json extra) const {
    obs::ObsEventDraft draft;
    draft.type = "error";
    draft.severity = severity;
    draft.message = message;
    draft.context["reason"] = reason;
    draft.context["screen"] = "settings";
    // Added after the fixed keys, so an extra named "reason" or "screen" would replace them.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        draft.context[it.key()] = it.value();
    draft.error = std::move(error);
    deps_.services.file(std::move(draft));
}

QCoro::Task<> MenuAiImportViewModel::loadQuota() {
    // Copied before the first wait; reading alive_ through this afterwards would already touch an
    // object that may be gone.
    const auto alive = alive_;
    MenuScanRepository repository(deps_.services.client);
    std::optional<MenuScanStatus> read;
    std::exception_ptr unexpected;
    std::optional<MenuScanFailure> refused;
    try {
        read = co_await repository.status();
    } catch (const MenuScanException& e) {
        refused = e.failureKind;
    } catch (...) {
        unexpected = std::current_exception();
    }
    // Must come before every branch below, as even report() uses members.
    if (!*alive)
        co_return;
    // Only a successful read replaces the status; after a failure the figures read earlier stay.
    if (read) {
        status_ = read;
        emit changed();
    } else if (refused) {
        // Just these two refusals are shown; the others pass silently here and come up when a page
        // is scanned.
        if (*refused == MenuScanFailure::notOnboarded || *refused == MenuScanFailure::network) {
            failure_ = refused;
            emit changed();
        }
    } else if (unexpected) {
        report("menu_scan_quota_status_failed", "menu scan quota status failed (" + obs::errorTypeName(unexpected) + ")",
               unexpected, obs::ObsSeverity::warning);
    }
}

void MenuAiImportViewModel::pickFailed(const QString& code, bool camera) {
    const std::string c = code.toStdString();
    // Compares the last 14 characters, so "camera_access_denied" matches. The length is tested
    // first because size() - 14 is unsigned and would wrap for a shorter code.
    const bool denied = c.size() >= 14 && c.compare(c.size() - 14, 14, "_access_denied") == 0;
    if (!denied) {
        // Nothing was thrown here, so an exception is made to give the report an error to carry.
        const auto error = std::make_exception_ptr(PhotoPickError(c));
        report(camera ? "menu_import_camera_failed" : "menu_import_gallery_pick_failed",
               std::string(camera ? "menu import camera failed (" : "menu import gallery pick failed (") +
                   "PlatformException " + c + ")",
               error, obs::ObsSeverity::warning);
    }
    // Set for a refused permission too: that case is not filed, but the user still sees the
    // general text.
    failure_ = MenuScanFailure::unknown;
    emit changed();
}

void MenuAiImportViewModel::scanFiles(const QStringList& files) {
    if (scanning_ || importing_)
        return;
    scan(files);
}

// The list is taken by value because the loop goes on reading it after each wait.
QCoro::Task<> MenuAiImportViewModel::scan(QStringList files) {
    if (files.isEmpty() || scanning_)
        co_return;
    const auto alive = alive_;
    // Set before the first wait, so a second call made in the meantime returns at once.
    scanning_ = true;
    failure_.reset();
    partial_.reset();
    failedPages_ = 0;
    pagesDone_ = 0;
    pagesTotal_ = static_cast<int>(files.size());
    emit changed();
    std::vector<MenuScanResult> pages;
    // The first failure's kind stands for the whole batch, and at most one report is filed for it.
    // With three pages that end as network, forbidden and success, the partial text counts 2
    // failures and gives the network reason, and only the forbidden page is reported.
    std::optional<MenuScanFailure> first;
    bool reported = false;
    const auto client = deps_.services.client;
    for (const QString& file : files) {
        std::exception_ptr unexpected;
        std::optional<MenuScanFailure> refused;
        std::exception_ptr refusal;
        try {
            // A photo that cannot be read throws inside the try, so it costs this page only and
            // the loop goes on.
            const QByteArray bytes = deps_.readPhoto(file);
            MenuScanRepository repository(client);
            MenuScanResult page = co_await repository.analyze(bytes, detectMediaType(bytes));
            pages.push_back(std::move(page));
        } catch (const MenuScanException& e) {
            refused = e.failureKind;
            refusal = std::current_exception();
        } catch (...) {
            unexpected = std::current_exception();
        }
        // Checked after every page, since the loop body and the next readPhoto call both use
        // members.
        if (!*alive)
            co_return;
        if (refused) {
            if (!first)
                first = refused;
            ++failedPages_;
            // Only these kinds are worth a report; a refusal for quota, network, recognition or
            // onboarding just counts as a failed page.
            const bool unexpectedKind = *refused == MenuScanFailure::deviceUnauthorized ||
                                        *refused == MenuScanFailure::forbidden || *refused == MenuScanFailure::unknown;
            if (unexpectedKind && !reported) {
                const std::string name = menuScanFailureName(*refused);
                nlohmann::ordered_json extra = nlohmann::ordered_json::object();
                extra["kind"] = name;
                report("menu_scan_page_failed", "menu scan page failed (" + name + ")", refusal,
                       obs::ObsSeverity::warning, std::move(extra));
                reported = true;
            }
        } else if (unexpected) {
            if (!first)
                first = MenuScanFailure::unknown;
            ++failedPages_;
            if (!reported)
                report("menu_scan_page_unexpected",
                       "menu scan page failed unexpectedly (" + obs::errorTypeName(unexpected) + ")", unexpected,
                       obs::ObsSeverity::warning);
            reported = true;
        }
        // Failed pages count as done too, so the progress always reaches the total.
        ++pagesDone_;
        emit changed();
    }
    scanning_ = false;
    // No page succeeded. An earlier result is left alone, so a review in progress comes back with
    // the failure beside it.
    if (pages.empty()) {
        failure_ = first.value_or(MenuScanFailure::unknown);
        partial_.reset();
    } else {
        failure_.reset();
        partial_ = failedPages_ > 0 ? first : std::nullopt;
        std::vector<MenuScanResult> all;
        // The list under review goes in first, so the new pages are merged with it instead of
        // replacing it.
        if (result_)
            all.push_back(*result_);
        all.insert(all.end(), pages.begin(), pages.end());
        result_ = MenuScanResult::merge(all);
    }
    emit changed();
    // The scan may have used up quota, so the figures are read again, also when every page failed.
    loadQuota();
}

void MenuAiImportViewModel::startImport() {
    // With no result selectedCount() is 0, so this covers the start view as well.
    if (importing_ || scanning_ || selectedCount() < 1)
        return;
    runImport();
}

QCoro::Task<> MenuAiImportViewModel::runImport() {
    if (importing_ || !result_)
        co_return;
    const auto alive = alive_;
    // Set before the question is asked, so another tap is ignored while the dialog is open. Every
    // way out that leaves the page alive has to clear it.
    importing_ = true;
    emit changed();
    const QString title = tr3("AI Import Services", "AI 匯入服務", "AI 导入服务");
    const QString n = QString::number(selectedCount());
    const QString question = tr3("Import " + n + " selected service(s)?", "匯入已選取的 " + n + " 項服務？",
                                 "导入已选取的 " + n + " 项服务？");
    // Stays false when there is neither a confirm function nor a dialog service, so nothing is
    // imported without an answer.
    bool yes = false;
    if (deps_.confirm) {
        yes = co_await deps_.confirm(title, question);
    } else if (KitDialogs* dialogs = deps_.services.dialogs) {
        const QString confirmLabel = tr3("Import", "匯入", "导入");
        yes = co_await dialogs->confirmSettings(title, question, confirmLabel, QString(), false, QStringLiteral("sparkle"));
    }
    if (!*alive)
        co_return;
    if (!yes) {
        importing_ = false;
        emit changed();
        co_return;
    }
    // A copy for the toasts and for the runner's callback, which holds its own and so needs no
    // pointer to this object.
    const ScreenServices s = deps_.services;
    MenuImportRunner runner(s.client, [s](obs::ObsEventDraft d) { s.file(std::move(d)); });
    std::optional<MenuImportResult> done;
    std::exception_ptr failure;
    try {
        done = co_await runner.importSelected(*result_);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    // Cleared before the outcome is told apart, so the button works again after a failure as well
    // as after a success.
    importing_ = false;
    emit changed();
    if (failure) {
        report("menu_import_failed", "menu import failed (" + obs::errorTypeName(failure) + ")", failure,
               obs::ObsSeverity::error);
        if (s.toast)
            s.toast->error(tr3("Import failed: ", "匯入失敗：", "导入失败：") + QString::fromStdString(obs::failureText(failure)));
        // The page stays open with its result, so the same selection can be tried again.
        co_return;
    }
    // Without a failure the result was assigned, so it can be read. The figure is what the runner
    // created, which need not equal the number selected.
    const QString created = QString::number(done->created);
    if (s.toast)
        s.toast->success(tr3("Imported " + created + " service(s)", "已匯入 " + created + " 項服務", "已导入 " + created + " 项服务"));
    emit closeRequested();
}

} // namespace glimmerpad::settings
