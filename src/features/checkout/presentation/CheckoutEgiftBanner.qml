import QtQuick
import QtQuick.Layouts
import Glimmerpad

// While an e-gift deduction is open on the ticket: its state in one line, and the two ways on.
// After the deduction was used or given back elsewhere: why this screen takes no payment now.
ColumnLayout {
    id: root
    required property CheckoutEgiftBannerViewModel vm
    spacing: Ui.h(8)
    visible: vm.shown || vm.stale

    Rectangle {
        id: banner
        objectName: "egiftDeductionBanner"
        readonly property color tone: root.vm.waiting ? Theme.noticeWarningText : Theme.accent
        visible: root.vm.shown
        Layout.fillWidth: true
        implicitHeight: content.implicitHeight + Ui.h(12) * 2
        radius: Ui.r(12)
        color: root.vm.waiting ? Theme.noticeWarningFill : Theme.softAccentFill
        border.width: 1
        border.color: root.vm.waiting ? Theme.noticeWarningText : Theme.accent
        ColumnLayout {
            id: content
            anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: Ui.w(12) }
            spacing: Ui.h(8)
            RowLayout {
                Layout.fillWidth: true
                spacing: Ui.w(8)
                AppIcon { name: root.vm.waiting ? "cloud" : "ticket"; color: banner.tone; size: Ui.r(20) }
                Text {
                    objectName: "egiftBannerLine"
                    Layout.fillWidth: true
                    text: root.vm.line
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.primaryText
                    font: Theme.font("bodyMedium", Ui.sx)
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: Ui.w(8)
                KitButton {
                    objectName: "egiftBannerSecondary"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    enabled: !root.vm.blocked
                    text: root.vm.secondaryLabel
                    onClicked: root.vm.secondary()
                }
                KitButton {
                    objectName: "egiftBannerPrimary"
                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    filled: true
                    enabled: !root.vm.blocked
                    text: root.vm.primaryLabel
                    onClicked: root.vm.primary()
                }
            }
        }
    }

    Rectangle {
        objectName: "egiftStaleNotice"
        visible: root.vm.stale
        Layout.fillWidth: true
        implicitHeight: staleText.implicitHeight + Ui.h(12) * 2
        radius: Ui.r(12)
        color: Theme.noticeErrorFill
        border.width: 1
        border.color: Theme.error
        RowLayout {
            anchors { fill: parent; margins: Ui.w(12) }
            spacing: Ui.w(8)
            AppIcon { Layout.alignment: Qt.AlignTop; name: "error"; color: Theme.error; size: Ui.r(18) }
            Text {
                id: staleText
                Layout.fillWidth: true
                text: root.vm.staleText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.error
                font: Theme.font("bodyCompact", Ui.sx)
            }
        }
    }
}
