#include "features/staff/presentation/staff_refusals.h"

#include "features/staff/data/time_clock_records.h"
#include "shared/l10n/app_localizations.h"

namespace glimmerpad::staff {

namespace {

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

} // namespace

std::optional<QString> staffRefusalText(const std::string& error) {
    const QString text = QString::fromStdString(error);
    if (auto window = clockWindowMessage(text, activeLanguage()))
        return window;
    if (error == "invalid_range")
        return tr3(QStringLiteral("This date range can't be shown. Choose another range."),
                   QStringLiteral("無法顯示此日期區間，請選擇其他區間。"), QStringLiteral("无法显示此日期区间，请选择其他区间。"));
    if (startsWith(error, "No time-clock entry"))
        return tr3(QStringLiteral("This clock record no longer exists."), QStringLiteral("這筆打卡紀錄已不存在。"),
                   QStringLiteral("这笔打卡纪录已不存在。"));
    if (startsWith(error, "No open clock-in for staffId"))
        return tr3(QStringLiteral("This staff member isn't clocked in."), QStringLiteral("這位員工目前未打卡上班。"),
                   QStringLiteral("这位员工目前未打卡上班。"));
    if (error == "Invalid PIN")
        return tr3(QStringLiteral("PIN not recognised. Please try again."), QStringLiteral("PIN 錯誤，請重試"),
                   QStringLiteral("PIN 错误，请重试"));
    if (error == "Missing or invalid pin")
        return tr3(QStringLiteral("Enter a 4-digit PIN."), QStringLiteral("請輸入 4 位數 PIN。"),
                   QStringLiteral("请输入 4 位数 PIN。"));
    if (error == "pin_in_use")
        return tr3(QStringLiteral("This PIN is already in use. Choose another one."),
                   QStringLiteral("此 PIN 已被使用，請選擇其他 PIN。"), QStringLiteral("此 PIN 已被使用，请选择其他 PIN。"));
    if (error == "owner_required")
        return tr3(QStringLiteral("Only the store owner can do this."), QStringLiteral("只有店主可以執行此操作。"),
                   QStringLiteral("只有店主可以执行此操作。"));
    if (error == "cannot_deactivate_owner")
        return tr3(QStringLiteral("The store owner can't be deactivated."), QStringLiteral("無法停用店主。"),
                   QStringLiteral("无法停用店主。"));
    if (error == "system_role")
        return tr3(QStringLiteral("Built-in roles can't be changed."), QStringLiteral("內建角色無法變更。"),
                   QStringLiteral("内建角色无法变更。"));
    if (error == "role_in_use")
        return tr3(QStringLiteral("This role is still given to staff members."), QStringLiteral("仍有員工使用此角色。"),
                   QStringLiteral("仍有员工使用此角色。"));
    if (error == "name_required")
        return tr3(QStringLiteral("Enter a name."), QStringLiteral("請輸入名稱。"), QStringLiteral("请输入名称。"));
    if (error == "endAt must be after startAt")
        return tr3(QStringLiteral("The end must be after the start."), QStringLiteral("結束時間必須晚於開始時間。"),
                   QStringLiteral("结束时间必须晚于开始时间。"));
    if (startsWith(error, "startMinute must be"))
        return tr3(QStringLiteral("A shift must end after it starts, within the same day."),
                   QStringLiteral("班次必須在同一天內，且結束時間晚於開始時間。"),
                   QStringLiteral("班次必须在同一天内，且结束时间晚于开始时间。"));
    if (startsWith(error, "Overlapping shifts"))
        return tr3(QStringLiteral("Shifts on the same day can't overlap."), QStringLiteral("同一天的班次不能重疊。"),
                   QStringLiteral("同一天的班次不能重叠。"));
    if (error == "commission_rate_out_of_range")
        return tr3(QStringLiteral("The commission rate is out of range."), QStringLiteral("抽成比例超出範圍。"),
                   QStringLiteral("抽成比例超出范围。"));
    return std::nullopt;
}

} // namespace glimmerpad::staff
