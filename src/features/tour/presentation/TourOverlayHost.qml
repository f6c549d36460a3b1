import QtQuick
import Glimmerpad

// While a tour step shows: the darkened screen with its hole around the step's control, and the
// hint card with the step's text and its Next and Skip buttons. Taps anywhere else go nowhere, the
// control in the hole included. Nothing at all between steps.
Item {
    id: host
    objectName: "tourOverlayHost"
    Loader {
        anchors.fill: parent
        active: TourRunner.showing
        sourceComponent: Item {
            id: layer
            objectName: "tourSpotlightLayer"
            TourSpotlight {
                id: spotlight
                objectName: "tourSpotlight"
                anchors.fill: parent
                anchorId: TourRunner.anchorId
                ringColor: Theme.accent
            }
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                preventStealing: true
                onWheel: (wheel) => { wheel.accepted = true }
            }
            TourHintCard {
                objectName: "tourHintCard"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width - Ui.w(48), Ui.w(520))
                y: {
                    spotlight.hole
                    return spotlight.cardTop(Ui.sy)
                }
                title: TourRunner.title
                body: TourRunner.body
                progress: (TourRunner.stepIndex + 1) + " / " + TourRunner.stepCount
                onNext: TourRunner.next()
                onSkip: TourRunner.skip()
            }
        }
    }
}
