import QtQuick
import QtQuick.Layouts
import Glimmerpad

// While an e-gift deduction is open on the ticket: its state in one line, and the two ways on.
Rectangle {
    id: banner
    objectName: "egiftDeductionBanner"
    required property CheckoutEgiftBannerViewModel vm
    readonly property color tone: vm.waiting ? Theme.noticeWarningText : Theme.accent
    visible: vm.shown
    implicitHeight: visible ? content.implicitHeight + Ui.h(12) * 2 : 0
    radius: Ui.r(12)
    color: vm.waiting ? Theme.noticeWarningFill : Theme.softAccentFill
    border.width: 1
    border.color: vm.waiting ? Theme.noticeWarningText : Theme.accent
    ColumnLayout {
        id: content
        anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: Ui.w(12) }
        spacing: Ui.h(8)
        RowLayout {
            Layout.fillWidth: true
            spacing: Ui.w(8)
            AppIcon { name: banner.vm.waiting ? "cloud" : "ticket"; color: banner.tone; size: Ui.r(20) }
            Text {
                objectName: "egiftBannerLine"
                Layout.fillWidth: true
                text: banner.vm.line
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
                enabled: !banner.vm.blocked
                text: banner.vm.secondaryLabel
                onClicked: banner.vm.secondary()
            }
            KitButton {
                objectName: "egiftBannerPrimary"
                // Continuing a taken deduction belongs to the tenders, which do not take it over
                // yet: until then only the retry of a waiting one is offered here.
                visible: banner.vm.waiting
                Layout.fillWidth: true
                filled: true
                enabled: !banner.vm.blocked
                text: banner.vm.primaryLabel
                onClicked: banner.vm.primary()
            }
        }
    }
}
