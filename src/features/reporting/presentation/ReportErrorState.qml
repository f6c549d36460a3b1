import QtQuick
import Glimmerpad

// A report section whose figures did not load: the error mark, "Couldn't load" and a retry link.
Item {
    id: failed
    signal retry()
    implicitHeight: column.implicitHeight + 2 * Ui.h(failed.compact ? 16 : 64)
    property bool compact: false
    width: parent ? parent.width : implicitWidth

    Column {
        id: column
        anchors.centerIn: parent
        spacing: Ui.h(failed.compact ? 4 : 8)
        AppIcon { anchors.horizontalCenter: parent.horizontalCenter; name: "error"; size: Ui.r(failed.compact ? 24 : 36); color: Theme.reportNegative }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: Loc.tr3("Couldn't load", "載入失敗", "载入失败")
            color: Theme.reportNegative
            font: Theme.font("rowAction", Ui.sx)
        }
        Text {
            objectName: "reportRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: Loc.tr3("Tap to retry", "點擊重試", "点击重试")
            color: Theme.accent
            font: Theme.font("linkStrong", Ui.sx)
            MouseArea { anchors.fill: parent; anchors.margins: -Ui.h(8); cursorShape: Qt.PointingHandCursor; onClicked: failed.retry() }
        }
    }
}
