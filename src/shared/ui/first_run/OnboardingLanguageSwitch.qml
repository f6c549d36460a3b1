pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// "EN / 中文" in a white pill: the active language at full strength, the other faint. A tap on an
// option reports picked("en" or "zh"); the owner stores the language, which rebuilds the texts.
// Only the language is compared, so "中文" is active under either Chinese script.
Rectangle {
    id: pill
    property bool fullWidth: false
    // The active language's code: "en" or "zh".
    property string currentCode: Loc.language === 0 ? "en" : "zh"
    signal picked(string code)

    implicitWidth: row.implicitWidth + Ui.w(32)
    implicitHeight: Math.max(row.implicitHeight, Ui.h(16)) + Ui.h(20)
    radius: Ui.r(20)
    color: Theme.firstRunCard
    border.width: 1
    border.color: Theme.firstRunHairline

    component Option: KitText {
        id: option
        property string code
        property bool active: false
        signal chosen(string code)
        objectName: "onboardingLanguage_" + code
        textStyle: "firstRunSmall"
        color: Theme.firstRunBody
        opacity: active ? 1 : 0.35
        MouseArea {
            anchors.centerIn: parent
            width: Math.max(parent.width, Ui.r(48))
            height: Math.max(parent.height, Ui.r(48))
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                AppHaptics.selectionClick()
                option.chosen(option.code)
            }
        }
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: Ui.w(8)
        Item {
            anchors.verticalCenter: parent.verticalCenter
            width: Ui.r(16)
            height: Ui.r(16)
            FigmaGlobeIcon {
                anchors.centerIn: parent
                size: 14
            }
        }
        Row {
            anchors.verticalCenter: parent.verticalCenter
            Option {
                code: "en"
                text: "EN"
                active: pill.currentCode === code
                onChosen: code => pill.picked(code)
            }
            KitText {
                text: " / "
                textStyle: "firstRunSmall"
                color: Theme.firstRunBody
                opacity: 0.35
            }
            Option {
                code: "zh"
                text: "中文"
                active: pill.currentCode === code
                onChosen: code => pill.picked(code)
            }
        }
    }
}
