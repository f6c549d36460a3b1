pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The help centre: a sheet from the bottom of the window at 80 % of its height. From the top: the
// account notice (while this primary's cloud account is not active), the guided tours with their
// completion marks and Start buttons, and the frequently asked questions, each unfolding its answer.
// It answers {"action": "start", "index": i} or {"action": "verify"}; a tap outside closes it.
Popup {
    id: sheet
    objectName: "helpCenterSheet"
    required property HelpCenterViewModel vm
    signal result(var value)
    property bool answered: false
    property int expanded: -1

    function answer(value) {
        if (answered)
            return
        answered = true
        close()
        result(value)
    }

    parent: Overlay.overlay
    modal: true
    dim: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    width: parent ? Math.min(parent.width, Ui.w(760)) : Ui.w(760)
    height: parent ? parent.height * 0.8 : Ui.h(640)
    x: parent ? (parent.width - width) / 2 : 0
    y: parent ? parent.height - height : 0
    padding: 0
    Overlay.modal: Rectangle { color: Theme.scrim }
    // Opaque: the screen under the sheet must not show through its text.
    background: Rectangle {
        objectName: "helpCenterSheetFill"
        radius: Ui.r(16)
        color: Theme.withAlpha(Theme.sheetFill, 1)
        border.width: 1
        border.color: Theme.sheetOutline
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 1
            anchors.rightMargin: 1
            height: parent.radius
            color: Theme.withAlpha(Theme.sheetFill, 1)
        }
    }
    onClosed: if (!answered) { answered = true; result(undefined) }

    component Heading: Text {
        width: parent ? parent.width : 0
        textFormat: Text.PlainText
        color: Theme.mutedText
        font: Theme.font("bodyCompactBold", Ui.sx)
        topPadding: Ui.h(12)
        bottomPadding: Ui.h(4)
    }
    component Divider: Rectangle {
        width: parent ? parent.width : 0
        height: 1
        color: Theme.divider
    }

    contentItem: Item {
        Rectangle {
            id: handle
            anchors.horizontalCenter: parent.horizontalCenter
            y: Ui.h(10)
            width: Ui.w(40)
            height: Ui.h(4)
            radius: height / 2
            color: Theme.divider
        }
        Flickable {
            id: flick
            objectName: "helpCenterList"
            anchors.fill: parent
            anchors.topMargin: Ui.h(24)
            anchors.leftMargin: Ui.w(24)
            anchors.rightMargin: Ui.w(24)
            contentHeight: column.implicitHeight + Ui.h(24)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            Column {
                id: column
                width: flick.width
                spacing: Ui.h(4)
                Text {
                    objectName: "helpCenterTitle"
                    width: parent.width
                    text: Loc.tr3("Help Center", "說明中心", "帮助中心")
                    textFormat: Text.PlainText
                    color: Theme.text
                    font: Theme.font("sheetTitle", Ui.sx)
                    bottomPadding: Ui.h(4)
                }

                Column {
                    objectName: "helpCenterAccount"
                    width: parent.width
                    visible: sheet.vm.accountVisible
                    spacing: Ui.h(8)
                    Heading { text: Loc.tr3("Account", "帳號", "账号") }
                    Item {
                        width: parent.width
                        height: Math.max(accountText.implicitHeight, verify.implicitHeight) + Ui.h(8)
                        AppIcon {
                            id: accountIcon
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            name: "cloud-upload"
                            size: Ui.r(24)
                            color: Theme.accent
                        }
                        Text {
                            id: accountText
                            objectName: "helpCenterAccountText"
                            anchors.left: accountIcon.right
                            anchors.leftMargin: Ui.w(12)
                            anchors.right: verify.left
                            anchors.rightMargin: Ui.w(12)
                            anchors.verticalCenter: parent.verticalCenter
                            text: Loc.tr3("Your account isn't active yet. Verify your email to unlock cloud backup, online booking, and other cloud features.",
                                          "您的帳號尚未啟用。驗證電子郵件即可解鎖雲端備份、線上預約及其他雲端功能。",
                                          "您的账号尚未激活。验证电子邮件即可解锁云端备份、在线预约及其他云端功能。")
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: Theme.text
                            font: Theme.font("bodyMedium", Ui.sx)
                        }
                        KitButton {
                            id: verify
                            objectName: "helpCenterVerify"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            filled: true
                            text: Loc.tr3("Verify email", "驗證電子郵件", "验证电子邮件")
                            onClicked: sheet.answer({ "action": "verify" })
                        }
                    }
                    Divider {}
                }

                Heading { text: Loc.tr3("Guided tours", "導覽教學", "导览教学") }
                Repeater {
                    model: sheet.vm.tours
                    delegate: Item {
                        id: tourRow
                        required property var modelData
                        required property int index
                        objectName: "helpCenterTour_" + modelData.id
                        width: column.width
                        height: Math.max(Ui.h(56), start.implicitHeight + Ui.h(8))
                        AppIcon {
                            id: tourIcon
                            objectName: "helpCenterTourIcon_" + tourRow.modelData.id
                            anchors.left: parent.left
                            anchors.verticalCenter: parent.verticalCenter
                            name: tourRow.modelData.complete ? "check-circle" : "play-circle"
                            size: Ui.r(24)
                            color: tourRow.modelData.complete ? Theme.success : Theme.accent
                        }
                        Text {
                            objectName: "helpCenterTourTitle_" + tourRow.modelData.id
                            anchors.left: tourIcon.right
                            anchors.leftMargin: Ui.w(12)
                            anchors.right: start.left
                            anchors.rightMargin: Ui.w(12)
                            anchors.verticalCenter: parent.verticalCenter
                            text: tourRow.modelData.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.text
                            font: Theme.font("bodyLarge", Ui.sx)
                        }
                        KitButton {
                            id: start
                            objectName: "helpCenterTourStart_" + tourRow.modelData.id
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: Loc.tr3("Start", "開始", "开始")
                            onClicked: sheet.answer({ "action": "start", "index": tourRow.index })
                        }
                    }
                }

                Divider {}
                Heading { text: Loc.tr3("FAQ", "常見問題", "常见问题") }
                Repeater {
                    model: sheet.vm.faq
                    delegate: Column {
                        id: faqRow
                        required property var modelData
                        required property int index
                        readonly property bool open: sheet.expanded === index
                        objectName: "helpCenterFaq_" + index
                        width: column.width
                        Item {
                            width: parent.width
                            height: Math.max(Ui.h(52), question.implicitHeight + Ui.h(16))
                            Text {
                                id: question
                                objectName: "helpCenterFaqQuestion_" + faqRow.index
                                anchors.left: parent.left
                                anchors.right: chevron.left
                                anchors.rightMargin: Ui.w(8)
                                anchors.verticalCenter: parent.verticalCenter
                                text: faqRow.modelData.question
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                color: Theme.text
                                font: Theme.font("bodyMedium", Ui.sx)
                            }
                            AppIcon {
                                id: chevron
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                name: faqRow.open ? "chevron-up" : "chevron-down"
                                size: Ui.r(20)
                                color: Theme.mutedText
                            }
                            MouseArea {
                                objectName: "helpCenterFaqToggle_" + faqRow.index
                                anchors.fill: parent
                                onClicked: sheet.expanded = faqRow.open ? -1 : faqRow.index
                            }
                        }
                        Text {
                            objectName: "helpCenterFaqAnswer_" + faqRow.index
                            visible: faqRow.open
                            width: parent.width
                            bottomPadding: Ui.h(12)
                            text: faqRow.modelData.answer
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            lineHeight: 1.3
                            color: Theme.mutedText
                            font: Theme.font("bodyCompact", Ui.sx)
                        }
                    }
                }
            }
        }
    }
}
