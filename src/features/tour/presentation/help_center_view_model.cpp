/*
 * Gives the help sheet its rows and turns what was tapped in it into a navigation or a tour start.
 * open() detaches showHelpCenter(), which sets off a reload and then awaits the sheet's answer,
 * while load() finds out beside it whether the account notice applies. Both coroutines can be
 * suspended when the view model is destroyed, so each holds its own copy of the shared alive_ flag
 * and tests it before touching a member again. The tour and question rows are built on each read,
 * so changed() is enough to refresh them.
 */
#include "features/tour/presentation/help_center_view_model.h"

#include "core/utils/detach.h"
#include "features/front_desk/data/cloud_upload_notice.h"
#include "features/tour/data/tour_prefs.h"
#include "features/tour/presentation/definitions/tour_chain.h"
#include "shared/l10n/app_localizations.h"

#include <utility>

namespace glimmerpad::tour {

namespace {

// faq() hands slots 0, 1 and 2 to tr3 by position, so a new entry needs all three texts in that
// order; one left out would be a null pointer.
struct Faq {
    const char* question[3];
    const char* answer[3];
};

// The questions in their order: English, Traditional Chinese, Simplified Chinese.
const Faq kFaq[] = {
    {{"How do I change a service's price?", "如何變更服務的價格？", "如何更改服务的价格？"},
     {"Go to Settings → Menu, tap the service, and edit its price.", "前往「設定 → 菜單」，點選該服務並編輯其價格。",
      "前往“设置 → 菜单”，点选该服务并编辑其价格。"}},
    {{"How do I refund a transaction?", "如何退款一筆交易？", "如何退款一笔交易？"},
     {"Open the ticket or card transaction and use Refund/Void; cash refunds are recorded against the session. A Gift "
      "Certificate is refunded, and a sale that holds one is voided, under Settings → Gift Certificate Records.",
      "開啟工單或刷卡交易並使用「退款／作廢」；現金退款會記在該班次。服務券的退款，以及含服務券的銷售的作廢，"
      "請到「設定 → 服務券記錄」處理。",
      "打开工单或刷卡交易并使用“退款／作废”；现金退款会记在该班次。服务券的退款，以及含服务券的销售的作废，"
      "请到“设置 → 服务券记录”处理。"}},
    {{"Where do I see the Z-report / daily totals?", "在哪裡查看 Z 報表／每日總額？", "在哪里查看 Z 报表／每日总额？"},
     {"Reports → Session History shows the Z-report; the session close-out screen reconciles the till.",
      "「報表 → 班次記錄」會顯示 Z 報表；班次關帳畫面用來核對錢櫃。",
      "“报表 → 班次记录”会显示 Z 报表；班次关账画面用来核对钱柜。"}},
    {{"How do I add a second device?", "如何新增第二台裝置？", "如何添加第二台设备？"},
     {"On the new device choose Secondary during onboarding, then pair to the Primary over the local network in "
      "Settings → Device Role.",
      "在新裝置的初始設定中選擇「副機」，再到「設定 → 設備角色」透過區域網路與主機配對。",
      "在新设备的初始设置中选择“副机”，再到“设置 → 设备角色”通过局域网与主机配对。"}},
    {{"I forgot my PIN — what now?", "忘記 PIN 碼怎麼辦？", "忘记 PIN 码怎么办？"},
     {"The owner can reset a staff PIN in Settings → Staff. If the owner PIN is lost, contact support.",
      "店主可在「設定 → 員工」重設員工的 PIN 碼。若遺失店主 PIN 碼，請聯絡客服。",
      "店主可在“设置 → 员工”重设员工的 PIN 码。若遗失店主 PIN 码，请联系客服。"}},
    {{"How do I apply a discount at checkout?", "結帳時如何套用折扣？", "结账时如何应用折扣？"},
     {"In the checkout dialog use the discount control to apply a percentage or fixed amount before taking payment.",
      "在結帳視窗中，收款前使用折扣控制項套用百分比或固定金額的折扣。",
      "在结账窗口中，收款前使用折扣控件应用百分比或固定金额的折扣。"}},
    {{"How do I set up tips?", "如何設定小費？", "如何设置小费？"},
     {"Tips are entered at checkout; for card sales you can adjust the tip after the sale from the card transaction.",
      "小費在結帳時輸入；刷卡銷售可在交易完成後從該筆刷卡交易調整小費。",
      "小费在结账时输入；刷卡销售可在交易完成后从该笔刷卡交易调整小费。"}},
    {{"How do I turn on cloud backup?", "如何開啟雲端備份？", "如何开启云端备份？"},
     {"Settings → Cloud Sync → Enable upload, then sign in / verify your account.",
      "「設定 → 雲端同步 → 啟用上傳」，然後登入／驗證您的帳號。",
      "“设置 → 云端同步 → 启用上传”，然后登录／验证您的账号。"}},
};

} // namespace

HelpCenterViewModel::HelpCenterViewModel(TourPrefs* prefs, Ports ports, QObject* parent)
    : QObject(parent), prefs_(prefs), ports_(std::move(ports)) {
    // Without prefs the view model still works and just shows no completion marks. The three
    // properties share this one signal, so a saved mark makes QML read them all again.
    if (prefs_)
        connect(prefs_, &TourPrefs::changed, this, &HelpCenterViewModel::changed);
}

// The flag lives on in the copies held by suspended coroutines, which is how they learn that this
// object is gone.
HelpCenterViewModel::~HelpCenterViewModel() {
    *alive_ = false;
}

QVariantList HelpCenterViewModel::tours() const {
    QVariantList rows;
    // The rows keep the order of tourChain(), which is also what a start index counts in: index 1
    // is the second tour of the chain.
    for (const TourDefinition& t : tourChain()) {
        QVariantMap row;
        row.insert(QStringLiteral("id"), t.id);
        row.insert(QStringLiteral("title"), tourListTitle(t.id));
        row.insert(QStringLiteral("complete"), prefs_ && prefs_->isComplete(t.id));
        rows.push_back(row);
    }
    return rows;
}

QVariantList HelpCenterViewModel::faq() const {
    QVariantList rows;
    for (const Faq& f : kFaq) {
        QVariantMap row;
        row.insert(QStringLiteral("question"), tr3(f.question[0], f.question[1], f.question[2]));
        row.insert(QStringLiteral("answer"), tr3(f.answer[0], f.answer[1], f.answer[2]));
        rows.push_back(row);
    }
    return rows;
}

void HelpCenterViewModel::reload() {
    utils::detach(load(), {});
}

QCoro::Task<> HelpCenterViewModel::load() {
    // Copied before the await, because the member itself goes away with the object.
    const std::shared_ptr<bool> alive = alive_;
    // Only the newest load may write its result. If load 4 is still waiting when load 5 begins,
    // generation_ is 5, and load 4 drops its answer whenever it comes.
    const int generation = ++generation_;
    const bool primary = ports_.isPrimary && ports_.isPrimary();
    bool show = false;
    // A device that is not the primary skips the request and keeps show false, so a reload after a
    // role change also hides a notice shown earlier.
    if (primary && ports_.account) {
        try {
            const std::optional<QString> status = co_await ports_.account->cloudUserStatus();
            show = checkin::shouldShowActivateCloudHelpItem(primary, status);
        } catch (...) {
            // The status cannot be read here: no notice.
            show = false;
        }
    }
    // The flag has to be tested first: generation_ is a member and may only be read while the
    // object exists.
    if (!*alive || generation != generation_)
        co_return;
    if (show != accountVisible_) {
        accountVisible_ = show;
        emit changed();
    }
}

void HelpCenterViewModel::open() {
    utils::detach(showHelpCenter(), {});
}

QCoro::Task<> HelpCenterViewModel::showHelpCenter() {
    if (!ports_.show)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    // Detached, so the sheet opens without waiting for the account status; a notice that turns out
    // to be due appears through changed().
    reload();
    const QUrl url(QStringLiteral("qrc:/Glimmerpad/features/tour/presentation/HelpCenterSheet.qml"));
    QVariantMap properties;
    properties.insert(QStringLiteral("vm"), QVariant::fromValue(static_cast<QObject*>(this)));
    const QVariant answer = co_await ports_.show(url, properties);
    if (!*alive)
        co_return;
    // An answer that is not a map becomes an empty one, its action is an empty string, and neither
    // branch runs.
    const QVariantMap tapped = answer.toMap();
    const QString action = tapped.value(QStringLiteral("action")).toString();
    if (action == u"verify") {
        if (ports_.go)
            ports_.go(QStringLiteral("/settings/cloud-sync"));
    } else if (action == u"start") {
        // A missing or unreadable index converts to 0, which would start the first tour; ok tells
        // that apart from a real 0.
        bool ok = false;
        const int index = tapped.value(QStringLiteral("index")).toInt(&ok);
        if (ok && ports_.startTour)
            ports_.startTour(index);
    }
}

} // namespace glimmerpad::tour
