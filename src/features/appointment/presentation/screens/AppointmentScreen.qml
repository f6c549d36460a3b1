pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The appointment book: the calendar's body for the shown range (the staff day view), a loading
// placeholder while a new range's appointments arrive, or the failure in words, and the status
// legend under it. The state is the view-model's; every tap goes back to it.
Rectangle {
    id: screen
    objectName: "appointmentScreen"
    required property AppointmentScreenViewModel vm
    color: Theme.pageBackground

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Item {
            id: bodyArea
            Layout.fillWidth: true
            Layout.fillHeight: true

            Item {
                id: body
                anchors.fill: parent
                opacity: 1
                Connections {
                    target: screen.vm
                    function onFadeRequested() { fade.restart() }
                }
                NumberAnimation { id: fade; target: body; property: "opacity"; from: 0; to: 1; duration: 220; easing.type: Easing.OutCubic }

                ApptStaffDayView {
                    anchors.fill: parent
                    visible: screen.vm.body === "view" && screen.vm.view === 0
                    vm: screen.vm.dayView
                }
            }

            Item {
                objectName: "apptLoading"
                anchors.fill: parent
                visible: screen.vm.body === "loading"
                Column {
                    anchors.fill: parent
                    anchors.margins: 20
                    spacing: 16
                    Row {
                        spacing: 12
                        Repeater {
                            model: 6
                            delegate: Skeleton { width: (bodyArea.width - 40 - 60) / 6; height: 28; cornerRadius: 6 }
                        }
                    }
                    Skeleton { width: parent.width; height: Math.max(40, bodyArea.height - 40 - 44); cornerRadius: 8 }
                }
            }

            Text {
                objectName: "apptLoadError"
                visible: screen.vm.body === "error"
                anchors.centerIn: parent
                width: parent.width - 64
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: screen.vm.errorText
                textFormat: Text.PlainText
                color: Theme.secondaryText
                font: Theme.font("bodyLarge", Ui.sx)
            }
        }

        ApptStatusLegendBar {
            Layout.fillWidth: true
        }
    }
}
