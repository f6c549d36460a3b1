import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Glimmerpad

// The frame of a settings page: the soft backdrop, the header, and one scroll view of the caller's
// sections (children, top to bottom) followed by an empty band so the last card never sits on the
// bottom edge. The view always scrolls, however short its content. A tap on empty space ends text
// editing; taps on controls reach the controls. With `refreshAction` (a function; it may answer a
// promise) pulling past the top runs it once per pull, and the spinner turns until it has finished
// and `refreshing` is false. The floating button sits at the bottom end below the body, which ends
// above it, so no row is ever under the button.
AmbientBackground {
    id: scaffold
    property alias title: header.title
    property alias subtitle: header.subtitle
    property alias backShown: header.backShown
    property alias backEnabled: header.backEnabled
    property alias titleSize: header.titleSize
    property alias trailing: header.trailing
    property alias router: header.router
    property Item floatingButton: null
    readonly property bool floatingShown: floatingButton !== null && floatingButton.visible
    property var refreshAction: null
    // The owner's own busy flag of a refresh (for an action that does not answer a promise).
    property bool refreshing: false
    default property alias sections: body.data
    readonly property alias flickable: flick
    readonly property bool refreshSpinning: pending || refreshing
    property bool pending: false
    signal backTapped()

    function runRefresh() {
        if (!refreshAction || refreshSpinning)
            return
        const action = refreshAction
        const answer = action()
        if (answer && typeof answer.then === "function") {
            pending = true
            answer.then(() => { scaffold.pending = false }, () => { scaffold.pending = false })
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.leftMargin: Ui.w(Theme.space3xl)
        anchors.rightMargin: Ui.w(Theme.space3xl)
        anchors.topMargin: Ui.h(Theme.space2xl)
        anchors.bottomMargin: scaffold.floatingShown ? floating.height + Ui.r(Theme.space2xl) + Ui.h(Theme.spaceSm) : 0
        spacing: Ui.h(Theme.spaceXl)

        SettingsScreenHeader {
            id: header
            objectName: "settingsHeader"
            onBackTapped: scaffold.backTapped()
        }

        Flickable {
            id: flick
            objectName: "settingsBody"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            contentWidth: width
            // One unit more than the view, so it always scrolls.
            contentHeight: Math.max(body.implicitHeight + band.height, height + 1)
            boundsBehavior: Flickable.DragOverBounds
            readonly property real pullDistance: Ui.h(72)
            onDragEnded: if (contentY < -pullDistance) scaffold.runRefresh()

            // Behind the sections: a tap that no control takes ends text editing.
            MouseArea {
                objectName: "settingsBodyBackdrop"
                width: flick.contentWidth
                height: flick.contentHeight
                onClicked: TextEditing.endTextEditing()
            }
            ColumnLayout {
                id: body
                width: flick.width
                // A placeholder shown as a section takes the height left free; otherwise the
                // sections keep their own heights from the top.
                readonly property bool sectionFills: {
                    for (let i = 0; i < children.length; ++i)
                        if (children[i].asSliver === true && children[i].visible)
                            return true
                    return false
                }
                height: sectionFills ? Math.max(implicitHeight, flick.height - band.height) : implicitHeight
                spacing: Ui.h(Theme.spaceLg)
            }
            Item {
                id: band
                y: body.height
                width: 1
                // Below the button's strip the last card needs less room from the edge.
                height: scaffold.floatingShown ? Ui.h(Theme.spaceLg) : Ui.h(96)
            }
        }
    }
    BusyIndicator {
        objectName: "settingsRefreshSpinner"
        anchors.horizontalCenter: parent.horizontalCenter
        y: header.y + header.height + Ui.h(48)
        width: Ui.r(32)
        height: Ui.r(32)
        visible: scaffold.refreshAction !== null && (scaffold.refreshSpinning || flick.contentY < -Ui.h(16))
        running: visible
    }
    Item {
        id: floating
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: Ui.r(Theme.space2xl)
        width: scaffold.floatingButton ? scaffold.floatingButton.implicitWidth : 0
        height: scaffold.floatingButton ? scaffold.floatingButton.implicitHeight : 0
        children: scaffold.floatingButton ? [scaffold.floatingButton] : []
    }
}
