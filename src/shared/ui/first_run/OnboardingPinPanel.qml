pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The card in which a short code is typed on an on-screen keypad during first-run setup (the
// owner's PIN, the e-mail sign-in code). It keeps no digit: its owner holds what was typed and
// passes `filled`; each key reports through digit(d), backspace() and clear(). Nothing here writes
// a digit anywhere, and the keys' names say where they sit, not what they type.
Item {
    id: panel
    objectName: "onboardingPinPanel"
    // Read by whatever records taps: a tap here is a PIN digit and is never recorded.
    readonly property bool pinPad: true
    property string title
    property string subtitle
    property int length: 4
    property real cardWidth: 380
    property string errorText
    property color subtitleColor: Theme.firstRunBody
    property int filled: 0
    property bool showError: false
    property bool keypadVisible: true
    // Shown under the keypad (a resend row), and in its place once the entry is done.
    property Component footer: null
    property Component doneIcon: null
    readonly property bool errorLook: showError && errorText.length > 0
    signal digit(string digit)
    signal backspace()
    signal clear()

    implicitWidth: Ui.w(cardWidth)
    implicitHeight: content.implicitHeight + Ui.h(64)

    component PinDot: Item {
        id: dot
        required property int index
        property bool filled: false
        property bool error: false
        readonly property bool active: filled || error
        readonly property color tone: error ? Theme.firstRunError : filled ? Theme.firstRunIndigo : Theme.firstRunHairline
        objectName: "onboardingPinDot_" + index
        width: Ui.r(16)
        height: Ui.r(16)
        SoftGlow {
            anchors.centerIn: parent
            width: parent.width + Ui.r(2 + 10) * 2
            height: width
            color: Theme.withAlpha(dot.tone, 0.45)
            opacity: dot.filled && !dot.error ? 1 : 0
            // Not painted at all while faded out.
            visible: opacity > 0
            Behavior on opacity { NumberAnimation { duration: 200 } }
        }
        // Sized rather than scaled: a scaled one-unit ring breaks up under the software renderer.
        Rectangle {
            objectName: "onboardingPinDotDisc"
            anchors.centerIn: parent
            width: parent.width * (dot.active ? 1.0 : 0.75)
            height: width
            radius: width / 2
            color: dot.tone
            border.width: 1
            border.color: dot.active ? dot.tone : Theme.firstRunMuted
            Behavior on width { NumberAnimation { duration: 200; easing.type: Easing.OutBack } }
            Behavior on color { ColorAnimation { duration: 200 } }
        }
    }

    component PinKey: Item {
        id: key
        property string face
        property string slot
        property bool pressedLook: false
        signal hit()
        objectName: "onboardingPinKey_" + slot
        width: Ui.r(60)
        height: Ui.r(60)
        Rectangle {
            objectName: "onboardingPinKeyDisc"
            anchors.fill: parent
            radius: width / 2
            color: key.pressedLook ? Theme.firstRunMist : Theme.firstRunHaze
            border.width: 1
            border.color: Theme.firstRunMist
            scale: key.pressedLook ? 0.9 : 1
            Behavior on color { ColorAnimation { duration: 90 } }
            Behavior on scale { NumberAnimation { duration: 80; easing.type: Easing.OutQuad } }
            KitText {
                visible: key.face !== "backspace"
                anchors.centerIn: parent
                text: key.face
                textStyle: key.face === "C" ? "firstRunKeyClear" : "firstRunKeyDigit"
                color: key.face === "C" ? Theme.firstRunError : Theme.firstRunInk
            }
            Repeater {
                model: key.face === "backspace" ? 1 : 0
                delegate: FigmaStrokeIcon {
                anchors.centerIn: parent ? parent : undefined
                width: Ui.r(20)
                height: Ui.r(20)
                pathData: "M7 4H17C17.5523 4 18 4.44772 18 5V15C18 15.5523 17.5523 16 17 16H7L2 10L7 4ZM10 7.5L15 12.5M15 7.5L10 12.5"
                viewBox: Qt.size(20, 20)
                color: Theme.firstRunInk
                strokeWidth: 2
                }
            }
        }
        // The press look ends 100 ms after the tap that began it.
        Timer {
            id: release
            interval: 100
            onTriggered: key.pressedLook = false
        }
        MouseArea {
            anchors.fill: parent
            onClicked: {
                key.pressedLook = true
                if (!release.running)
                    release.start()
                key.hit()
            }
        }
    }

    FirstRunShadow {
        anchors.fill: card
        anchors.margins: -Ui.r(16)
        anchors.topMargin: -Ui.r(16) + Ui.h(6)
        anchors.bottomMargin: -Ui.r(16) - Ui.h(6)
        color: Theme.firstRunShadow
        cornerRadius: card.radius
        blur: Ui.r(16)
    }
    Rectangle {
        id: card
        objectName: "onboardingPinCard"
        anchors.fill: parent
        radius: Ui.r(16)
        color: Theme.firstRunCard
        border.width: panel.errorLook ? 1.5 : 1
        border.color: panel.errorLook ? Theme.firstRunError : Theme.firstRunHairline
    }
    Column {
        id: content
        anchors.fill: parent
        anchors.leftMargin: Ui.w(32)
        anchors.rightMargin: Ui.w(32)
        anchors.topMargin: Ui.h(32)
        KitText {
            objectName: "onboardingPinHeadline"
            width: parent.width
            wrapMode: Text.WordWrap
            text: panel.errorLook ? panel.errorText : panel.title
            textStyle: "firstRunCardTitle"
            color: panel.errorLook ? Theme.firstRunError : Theme.firstRunInk
        }
        Item { width: 1; height: Ui.h(8); visible: panel.subtitle.length > 0 }
        KitText {
            objectName: "onboardingPinSubtitle"
            visible: panel.subtitle.length > 0
            width: parent.width
            wrapMode: Text.WordWrap
            text: panel.subtitle
            textStyle: "firstRunBody"
            lineHeight: 1.5
            color: panel.subtitleColor
        }
        Item { width: 1; height: Ui.h(24) }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Ui.w(16)
            Repeater {
                model: Math.max(0, panel.length)
                delegate: PinDot {
                    filled: index < panel.filled
                    error: panel.showError
                }
            }
        }
        Item { width: 1; height: Ui.h(24); visible: panel.keypadVisible || panel.doneIcon !== null }
        Column {
            objectName: "onboardingPinKeypad"
            // No key of the pad is ever written to the log.
            Capture.excluded: true
            visible: panel.keypadVisible
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Ui.h(12)
            Repeater {
                model: [["1", "2", "3"], ["4", "5", "6"], ["7", "8", "9"], ["C", "0", "backspace"]]
                delegate: Row {
                    id: keyRow
                    required property var modelData
                    required property int index
                    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
                    spacing: Ui.w(16)
                    Repeater {
                        model: keyRow.modelData
                        delegate: PinKey {
                            required property var modelData
                            required property int index
                            face: modelData
                            slot: "r" + keyRow.index + "c" + index
                            onHit: face === "C" ? panel.clear() : face === "backspace" ? panel.backspace() : panel.digit(face)
                        }
                    }
                }
            }
        }
        // A repeater of one: Qt 6.4's Loader refuses a component made in a bound file.
        Item {
            objectName: "onboardingPinDone"
            visible: !panel.keypadVisible && panel.doneIcon !== null
            anchors.horizontalCenter: parent.horizontalCenter
            width: childrenRect.width
            height: childrenRect.height
            Repeater {
                model: !panel.keypadVisible && panel.doneIcon !== null ? 1 : 0
                delegate: panel.doneIcon
            }
        }
        Item { width: 1; height: Ui.h(24); visible: panel.footer !== null }
        Item {
            objectName: "onboardingPinFooter"
            visible: panel.footer !== null
            anchors.horizontalCenter: parent.horizontalCenter
            width: childrenRect.width
            height: childrenRect.height
            Repeater {
                model: panel.footer !== null ? 1 : 0
                delegate: panel.footer
            }
        }
    }
}
