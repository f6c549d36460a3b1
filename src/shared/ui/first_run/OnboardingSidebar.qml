pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The wizard's side panel on every page after the welcome: the brand, the steps of the road the
// user is on (done ones checked, the current one filled) and the language switch at the bottom.
Rectangle {
    id: sidebar
    property var steps: []
    property int currentIndex: 0
    signal languagePicked(string code)

    implicitWidth: Ui.w(240)
    color: Theme.firstRunBrand

    Rectangle {
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 1
        color: Theme.firstRunBody
    }
    OnboardingBrandRow {
        id: brand
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.leftMargin: Ui.w(24)
        anchors.topMargin: Ui.h(40)
    }
    Column {
        id: stepColumn
        objectName: "onboardingSidebarSteps"
        anchors.left: parent.left
        anchors.leftMargin: Ui.w(24)
        anchors.top: brand.bottom
        anchors.topMargin: Ui.h(56)
        Repeater {
            model: sidebar.steps
            delegate: Column {
                id: step
                required property var modelData
                required property int index
                readonly property bool done: index < sidebar.currentIndex
                readonly property bool current: index === sidebar.currentIndex
                objectName: "onboardingStep_" + index
                // The bar that joins this step to the one before it.
                Rectangle {
                    objectName: "onboardingStepConnector"
                    visible: step.index > 0
                    x: Ui.r(17)
                    width: 2
                    height: Ui.h(16)
                    color: Theme.onBrand
                }
                Row {
                    topPadding: Ui.h(12)
                    bottomPadding: Ui.h(12)
                    spacing: Ui.w(16)
                    Rectangle {
                        objectName: "onboardingStepCircle"
                        width: Ui.r(36)
                        height: width
                        radius: width / 2
                        color: step.current ? Theme.firstRunCard : Theme.clear
                        border.width: 2
                        border.color: Theme.onBrand
                        KitText {
                            visible: !step.done
                            anchors.centerIn: parent
                            text: String(step.index + 1)
                            textStyle: "firstRunStep"
                            color: step.current ? Theme.firstRunDeepIndigo : Theme.onBrand
                        }
                        Repeater {
                            model: step.done ? 1 : 0
                            delegate: FigmaStrokeIcon {
                                objectName: "onboardingStepCheck"
                                anchors.centerIn: parent ? parent : undefined
                                width: Ui.r(14)
                                height: Ui.r(14)
                                pathData: "M11.6662 3.5L5.25017 9.9162L2.3338 6.99975"
                                viewBox: Qt.size(14, 14)
                                color: Theme.onBrand
                                strokeWidth: 2
                            }
                        }
                    }
                    KitText {
                        objectName: "onboardingStepLabel"
                        anchors.verticalCenter: parent.verticalCenter
                        text: step.modelData
                        textStyle: step.done || step.current ? "firstRunStep" : "firstRunField"
                        color: Theme.onBrand
                    }
                }
            }
        }
    }
    OnboardingLanguageSwitch {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.leftMargin: Ui.w(24)
        anchors.rightMargin: Ui.w(24)
        anchors.bottomMargin: Ui.h(40)
        fullWidth: true
        onPicked: code => sidebar.languagePicked(code)
    }
}
