pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The cash session part of the session popover: "Off" with "Open", or the open session with its
// summary and actions. Every action closes the popover first (`dismiss`), then runs.
Column {
    id: panel
    objectName: "sessionActionsPanel"
    required property SessionPanelViewModel vm
    signal dismiss()
    spacing: Ui.h(4)
    Component.onCompleted: vm.refresh()

    Text {
        objectName: "sessionPanelHeader"
        width: parent.width
        text: panel.vm.headerText
        textFormat: Text.PlainText
        color: Theme.text
        font: Theme.font("titleMedium", Ui.sx)
    }
    Text {
        objectName: "sessionPanelSubtitle"
        width: parent.width
        text: panel.vm.openedText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.mutedText
        font: Theme.font("bodyCompact", Ui.sx)
    }
    Text {
        objectName: "sessionPanelSummary"
        width: parent.width
        visible: panel.vm.sessionOpen
        height: Ui.h(20)
        text: panel.vm.summaryText
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("bodyCompact", Ui.sx)
    }

    component ActionRow: Column {
        id: row
        property string label
        property color tone: Theme.text
        signal tapped()
        width: panel.width
        Rectangle { width: parent.width; height: 1; color: Theme.divider }
        Rectangle {
            width: parent.width
            height: Ui.h(44)
            radius: Ui.r(8)
            color: tap.pressed ? Theme.softAccentFill : Theme.clear
            Text {
                anchors.left: parent.left
                anchors.leftMargin: Ui.w(6)
                anchors.verticalCenter: parent.verticalCenter
                text: row.label
                textFormat: Text.PlainText
                color: row.tone
                font: Theme.font("bodyCompact", Ui.sx)
            }
            MouseArea { id: tap; anchors.fill: parent; onClicked: row.tapped() }
        }
    }

    ActionRow {
        objectName: "sessionPanelOpen"
        visible: panel.vm.openRowShown
        label: Loc.tr3("Open", "開班", "开班")
        tone: Theme.success
        onTapped: { panel.dismiss(); panel.vm.openSession() }
    }
    ActionRow {
        objectName: "sessionPanelCashInOut"
        visible: panel.vm.sessionOpen
        label: Loc.tr3("Cash in/out", "現金進出", "现金进出")
        onTapped: { panel.dismiss(); panel.vm.cashInOut() }
    }
    ActionRow {
        objectName: "sessionPanelSetFloat"
        visible: panel.vm.setFloatShown
        label: Loc.tr3("Set float", "設定備用金", "设置备用金")
        onTapped: { panel.dismiss(); panel.vm.setFloat() }
    }
    ActionRow {
        objectName: "sessionPanelCloseoutReport"
        visible: panel.vm.sessionOpen
        label: Loc.tr3("Close-out report", "查看結班報表", "查看结班报表")
        onTapped: { panel.dismiss(); panel.vm.closeoutReport() }
    }
}
