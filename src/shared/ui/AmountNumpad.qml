pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The amount keypad: title, subtitle, the amount, an optional change line, optional quick
// amounts, the maximum warning, the 4 x 3 key grid, and Cancel / OK. The entry rules live in
// its view-model. It answers whole cents: a double carries them exactly where QML's 32-bit int
// would not.
Rectangle {
    id: pad
    objectName: "amountNumpad"
    property string title
    property string subtitle
    property alias quickAmounts: keypad.quickAmounts
    property bool showChange: false
    property alias vm: keypad
    signal cancelled()
    signal submitted(double cents)
    signal valueEdited(double cents)

    AmountNumpadViewModel {
        id: keypad
        onSubmitted: cents => pad.submitted(cents)
        onValueEdited: cents => pad.valueEdited(cents)
    }

    implicitWidth: Ui.w(380)
    implicitHeight: column.implicitHeight + Ui.h(24) * 2
    radius: Ui.r(Theme.radius3xl)
    color: Theme.surface
    border.width: 1
    border.color: Theme.border

    Flickable {
        anchors.fill: parent
        anchors.margins: Ui.r(Theme.space4xl)
        contentHeight: column.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            width: parent.width
            spacing: Ui.h(Theme.spaceLg)

            Text {
                objectName: "amountNumpadTitle"
                Layout.fillWidth: true
                text: pad.title
                textFormat: Text.PlainText
                font: Theme.font("dialogTitle", Ui.sx)
                color: Theme.text
                wrapMode: Text.Wrap
            }
            Text {
                objectName: "amountNumpadSubtitle"
                visible: pad.subtitle.length > 0
                Layout.fillWidth: true
                text: pad.subtitle
                textFormat: Text.PlainText
                font: Theme.font("bodyMedium", Ui.sx)
                color: Theme.mutedText
                wrapMode: Text.Wrap
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: Ui.h(64)
                radius: Ui.r(Theme.radiusLg)
                color: Theme.inputFill
                Text {
                    objectName: "amountNumpadAmount"
                    anchors.right: parent.right
                    anchors.rightMargin: Ui.w(Theme.space2xl)
                    anchors.verticalCenter: parent.verticalCenter
                    text: keypad.amountText
                    textFormat: Text.PlainText
                    color: Theme.text
                    font: Theme.font("amountDisplay", Ui.sx)
                }
            }
            RowLayout {
                visible: pad.showChange
                Layout.fillWidth: true
                Text { text: Loc.changeDue; color: Theme.mutedText;font: Theme.font("bodyCompact", Ui.sx); Layout.fillWidth: true }
                Text {
                    objectName: "amountNumpadChangeDue"
                    text: keypad.changeDueText
                    color: keypad.changePositive ? Theme.success : Theme.mutedText
                    font: Theme.font("leadStrong", Ui.sx)
                }
            }
            RowLayout {
                visible: keypad.quickAmountLabels.length > 0
                Layout.fillWidth: true
                spacing: Ui.w(Theme.spaceSm)
                Repeater {
                    model: keypad.quickAmountLabels
                    delegate: Rectangle {
                        id: quickButton
                        required property string modelData
                        required property int index
                        objectName: "amountNumpadQuick_" + quickButton.index
                        Layout.fillWidth: true
                        Layout.preferredHeight: Ui.h(44)
                        radius: Ui.r(Theme.radiusMd)
                        color: "transparent"
                        border.width: 1
                        border.color: Theme.controlOutline
                        Text {
                            anchors.centerIn: parent
                            text: quickButton.modelData
                            textFormat: Text.PlainText
                            color: Theme.controlText
                            font: Theme.font("rowAction", Ui.sx)
                        }
                        MouseArea {
                            anchors.fill: parent
                            onClicked: { AppHaptics.selectionClick(); keypad.quickAmountAt(quickButton.index) }
                        }
                    }
                }
            }
            Text {
                objectName: "amountNumpadMaxWarning"
                visible: keypad.overMax
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignRight
                text: keypad.maxWarning
                textFormat: Text.PlainText
                color: Theme.danger
                font: Theme.font("bodyStrong", Ui.sx)
            }
            GridLayout {
                Layout.alignment: Qt.AlignHCenter
                columns: 3
                rowSpacing: Ui.h(Theme.spaceMd)
                columnSpacing: Ui.w(18)
                Repeater {
                    model: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "C", "0", "⌫"]
                    delegate: NumpadKey {
                        required property string modelData
                        label: modelData
                        Layout.preferredWidth: Ui.r(64)
                        Layout.preferredHeight: Ui.r(64)
                        onTapped: label => keypad.key(label)
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: Ui.w(Theme.spaceLg)
                KitButton {
                    objectName: "amountNumpadCancel"
                    Layout.fillWidth: true
                    text: Loc.cancel
                    onClicked: pad.cancelled()
                }
                KitButton {
                    objectName: "amountNumpadOk"
                    Layout.fillWidth: true
                    filled: true
                    enabled: keypad.okEnabled
                    text: Loc.ok
                    onClicked: keypad.submit()
                }
            }
        }
    }
}
