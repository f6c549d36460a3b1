import QtQuick
import Glimmerpad

// Shown instead of the application when start-up failed: what happened, the error's own text and
// a Retry that runs the whole start-up again. Its text keeps the styles' design sizes at any window
// size.
Rectangle {
    id: screen
    objectName: "bootFailureScreen"
    property string errorText
    property bool databaseFailure: true
    signal retry()

    color: Theme.bootBackground

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, Ui.w(640))
        spacing: Ui.h(16)

        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "error"
            color: Theme.bootAlert
            size: 48
        }
        Text {
            objectName: "bootFailureTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: Loc.tr3("Glimmerpad failed to start", "Glimmerpad 無法啟動", "Glimmerpad 无法启动")
            color: Theme.bootText
            font: Theme.font("sheetTitle")
        }
        Text {
            objectName: "bootFailureMessage"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: screen.databaseFailure
                  ? Loc.tr3("A database migration error occurred while starting up. This has been logged. Please retry, or contact support if the problem persists.",
                            "啟動時發生資料庫升級錯誤，已記錄此問題。請重試；若問題持續，請聯絡客服。",
                            "启动时发生数据库升级错误，已记录此问题。请重试；若问题持续，请联系客服。")
                  : Loc.tr3("An error occurred while starting up. This has been logged. Please retry, or contact support if the problem persists.",
                            "啟動時發生錯誤，已記錄此問題。請重試；若問題持續，請聯絡客服。",
                            "启动时发生错误，已记录此问题。请重试；若问题持续，请联系客服。")
            color: Theme.bootMutedText
            font: Theme.font("bodyLarge")
        }
        Text {
            objectName: "bootFailureError"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: screen.errorText
            color: Theme.bootFaintText
            font: Theme.font("caption")
        }
        Item { width: 1; height: Ui.h(4) }
        Rectangle {
            objectName: "bootFailureRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.max(retryLabel.implicitWidth + 48, 140)
            height: 48
            radius: 12
            color: Theme.bootButton
            Text {
                id: retryLabel
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: Loc.tr3("Retry", "重試", "重试")
                color: Theme.bootButtonText
                font: Theme.font("leadStrong")
            }
            MouseArea {
                anchors.fill: parent
                onClicked: screen.retry()
            }
        }
    }
}
