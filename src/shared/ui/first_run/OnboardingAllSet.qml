pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The success panel at the end of a first-run road: a title, a picture card and a closing text.
// It has no buttons: the page's bottom bar leads on.
Flickable {
    id: panel
    property string title
    property string body
    contentWidth: width
    contentHeight: column.implicitHeight
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    Column {
        id: column
        width: panel.width
        spacing: Ui.h(20)
        KitText {
            objectName: "onboardingAllSetTitle"
            width: parent.width
            wrapMode: Text.WordWrap
            text: panel.title
            textStyle: "firstRunDisplay"
            color: Theme.firstRunTitle
        }
        Column {
            width: parent.width
            topPadding: Ui.h(100)
            bottomPadding: Ui.h(100)
            spacing: Ui.h(100)
            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: Ui.r(200)
                height: Ui.r(200)
                FirstRunShadow {
                    anchors.fill: parent
                    anchors.margins: -Ui.r(20)
                    anchors.topMargin: -Ui.r(20) + Ui.h(12)
                    anchors.bottomMargin: -Ui.r(20) - Ui.h(12)
                    color: Theme.withAlpha(Theme.firstRunSuccessCard, 0.9)
                    cornerRadius: Ui.r(32)
                    blur: Ui.r(20)
                }
                Rectangle {
                    objectName: "onboardingAllSetCard"
                    anchors.fill: parent
                    radius: Ui.r(32)
                    color: Theme.firstRunSuccessCard
                    // The success picture's place: the repository ships no picture, so the card
                    // shows a large check mark drawn like the other line icons.
                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: Ui.r(16)
                        radius: Ui.r(20)
                        color: Theme.firstRunCard
                        FigmaStrokeIcon {
                            anchors.centerIn: parent
                            width: parent.width * 0.5
                            height: width
                            pathData: "M11.6662 3.5L5.25017 9.9162L2.3338 6.99975"
                            viewBox: Qt.size(14, 14)
                            color: Theme.firstRunBrand
                            strokeWidth: 1.5
                        }
                    }
                }
            }
            KitText {
                objectName: "onboardingAllSetBody"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, Ui.w(726))
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: panel.body
                textStyle: "firstRunLead"
                // Dark grey, or the title's light tone on the dark backdrop.
                color: Theme.dark ? Theme.firstRunTitle : Theme.firstRunBody
            }
        }
    }
}
