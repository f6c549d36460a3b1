/*
 * Runs the exit as a chain of coroutines: the caller's privilege wrapper receives confirmAndExit
 * as an action and decides whether it runs, and that action asks the user before it awaits the
 * exit callback.
 */
#include "shared/ui/exit_program_flow.h"

#include "shared/l10n/app_localizations.h"
#include "shared/ui/kit_dialogs.h"

namespace glimmerpad {

namespace {

// Taken by value, so the callbacks live in the coroutine's frame while the dialog is open.
QCoro::Task<> confirmAndExit(ExitProgramFlow flow) {
    if (!flow.dialogs || (flow.mounted && !flow.mounted()))
        co_return;
    const bool primary = flow.isPrimary && flow.isPrimary();
    // The question reads again in a language switched to while it is open.
    DialogText message = [primary] {
        QString text = tr3("The POS will close. Open tickets and data stay saved.",
                           "POS 將會關閉，未結帳的單據與資料都會保留。", "POS 将会关闭，未结账的单据和数据都会保留。");
        if (primary)
            text += QStringLiteral("\n\n") +
                    tr3("Other devices will lose their connection until this one is started again.",
                        "其他裝置會失去連線，直到這台重新啟動。", "其他设备会失去连接，直到这台重新启动。");
        return text;
    };
    DialogText title = [] { return tr3("Exit the program?", "要結束程式嗎？", "要退出程序吗？"); };
    DialogText exitLabel = [] { return tr3("Exit program", "結束程式", "退出程序"); };
    DialogText cancelLabel = [] { return tr3("Cancel", "取消", "取消"); };
    const bool confirmed = co_await flow.dialogs->confirmSettings(std::move(title), std::move(message), std::move(exitLabel),
                                                                  std::move(cancelLabel), true, QStringLiteral("power"));
    // The screen may have gone while the dialog was awaited, so it is asked again; an unset
    // `mounted` counts as still shown.
    if (!confirmed || (flow.mounted && !flow.mounted()) || !flow.exit)
        co_return;
    co_await flow.exit();
}

} // namespace

QCoro::Task<> runExitProgramFlow(ExitProgramFlow flow) {
    if (!flow.withSwitchDeviceRole)
        co_return;
    auto withPrivilege = flow.withSwitchDeviceRole;
    // The lambda only starts confirmAndExit, which gets its own copy of the flow, so the running
    // task does not depend on the lambda's captures.
    std::function<QCoro::Task<>()> action = [flow] { return confirmAndExit(flow); };
    co_await withPrivilege(std::move(action));
}

} // namespace glimmerpad
