import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Glimmerpad

// The compact customer card of the booking form: avatar, name with the tier, VIP and allergy
// marks, the last two visits, the birthday and "Remove".
Rectangle {
    id: card
    objectName: "customerInfoCard"
    required property CustomerInfoCardModel vm
    implicitWidth: Ui.w(360)
    implicitHeight: content.implicitHeight + Ui.h(12) * 2
    radius: Ui.r(Theme.radiusLg)
    color: Theme.cardSurface
    border.width: 1
    border.color: Theme.border

    component MonoLine: Text {
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        color: Theme.mutedText
        font: Theme.font("caption", Ui.sx)
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: Ui.r(Theme.spaceLg)
        spacing: Ui.w(Theme.spaceLg)

        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: Ui.r(44)
            implicitHeight: Ui.r(44)
            radius: Ui.r(Theme.radiusMd)
            color: card.vm.avatarBackground
            Text {
                objectName: "customerInfoCardInitials"
                anchors.centerIn: parent
                text: card.vm.initials
                textFormat: Text.PlainText
                color: card.vm.avatarForeground
                font: Theme.font("leadBold", Ui.sx)
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Ui.h(Theme.space2xs)
            Item {
                id: nameLine
                Layout.fillWidth: true
                implicitHeight: Math.max(nameText.implicitHeight, marks.height)
                readonly property real gap: marks.implicitWidth > 0 ? Ui.w(6) : 0
                Text {
                    id: nameText
                    objectName: "customerInfoCardName"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(0, Math.min(implicitWidth, nameLine.width - marks.implicitWidth * marks.scale - nameLine.gap))
                    text: card.vm.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.text
                    font: Theme.font("leadStrong", Ui.sx)
                }
                Row {
                    id: marks
                    objectName: "customerInfoCardMarks"
                    x: nameText.width + nameLine.gap
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: Ui.w(Theme.space2xs)
                    // The marks shrink together to fit the card less the avatar and the button.
                    readonly property real room: Math.max(1, card.width - Ui.w(72))
                    scale: Math.min(1, room / Math.max(1, implicitWidth))
                    transformOrigin: Item.Left
                    MembershipTierPill {
                        visible: card.vm.hasTier
                        tierName: card.vm.tierName
                        colorHex: card.vm.tierColorHex
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    VipBadge { visible: card.vm.isVip; anchors.verticalCenter: parent.verticalCenter }
                    AllergyBadge {
                        visible: card.vm.hasAllergy
                        maximumWidth: Ui.w(120)
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }
            Column {
                objectName: "customerInfoCardPrevious"
                Layout.fillWidth: true
                visible: card.vm.recentVisits.length > 0
                spacing: Ui.h(Theme.space3xs)
                Text {
                    text: Loc.tr3("Previous Services", "過往服務", "过往服务")
                    textFormat: Text.PlainText
                    color: Theme.text
                    font: Theme.font("captionStrong", Ui.sx)
                }
                Repeater {
                    model: card.vm.recentVisits
                    delegate: MonoLine {
                        required property var modelData
                        required property int index
                        objectName: "customerInfoCardVisit-" + index
                        width: parent.width
                        text: "•  " + modelData.service + " • " + modelData.date
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                visible: card.vm.birthday.length > 0
                implicitHeight: 1
                color: Theme.divider
            }
            Row {
                visible: card.vm.birthday.length > 0
                spacing: Ui.w(Theme.spaceXs)
                AppIcon { name: "cake"; color: Theme.mutedText; size: Ui.r(14); anchors.verticalCenter: parent.verticalCenter }
                MonoLine {
                    objectName: "customerInfoCardBirthday"
                    text: Loc.tr3("Birthday: ", "生日：", "生日：") + card.vm.birthday
                }
            }
        }
        Item {
            objectName: "customerInfoCardRemove"
            Layout.alignment: Qt.AlignTop
            implicitWidth: Math.max(Ui.w(48), removeText.implicitWidth + Ui.w(16))
            implicitHeight: Ui.h(48)
            Accessible.role: Accessible.Button
            Accessible.name: Loc.tr3("Remove customer", "移除顧客", "移除顾客")
            Text {
                id: removeText
                anchors.centerIn: parent
                text: Loc.tr3("Remove", "移除", "移除")
                textFormat: Text.PlainText
                color: Theme.accent
                font: Theme.font("rowAction", Ui.sx)
            }
            MouseArea { id: removeArea; anchors.fill: parent; hoverEnabled: true; onClicked: card.vm.remove() }
            ToolTip.visible: removeArea.containsMouse
            ToolTip.text: Accessible.name
        }
    }
}
