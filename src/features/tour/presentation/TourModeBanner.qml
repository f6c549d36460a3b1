import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Glimmerpad

// The strip above the screens while a tour runs on its sample data: "starting" with a spinner,
// "running" with the way out. Any other phase shows nothing and takes no room.
Rectangle {
    id: banner
    objectName: "tourModeBanner"
    property string phase: ""
    signal exitTour()

    readonly property bool shown: phase === "starting" || phase === "running"
    visible: shown
    implicitHeight: shown ? row.implicitHeight + Ui.h(16) : 0
    color: Theme.noticeWarningFill

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: Ui.w(16)
        anchors.rightMargin: Ui.w(8)
        spacing: Ui.w(banner.phase === "starting" ? 12 : 8)
        BusyIndicator {
            visible: banner.phase === "starting"
            running: visible
            Layout.preferredWidth: Ui.r(16)
            Layout.preferredHeight: Ui.r(16)
        }
        AppIcon {
            visible: banner.phase === "running"
            name: "help"
            color: Theme.noticeWarningText
            size: Ui.r(18)
        }
        Text {
            objectName: "tourModeBannerText"
            Layout.fillWidth: true
            text: banner.phase === "starting" ? Loc.tr3("Starting tour…", "正在啟動導覽…", "正在启动导览…")
                                              : Loc.tr3("Tour mode — you're viewing sample data",
                                                        "導覽模式 — 您正在檢視範例資料", "导览模式 — 您正在查看示例数据")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.noticeWarningText
            font: Theme.font("tourBanner", Ui.sx)
        }
        KitButton {
            objectName: "tourModeBannerExit"
            visible: banner.phase === "running"
            text: Loc.tr3("Exit tour", "結束導覽", "结束导览")
            onClicked: banner.exitTour()
        }
    }
}
