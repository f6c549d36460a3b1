import QtQuick
import QtQuick.Layouts
import Glimmerpad

// One service of a category in the catalogue's list (keyed "svc_<id>" by the list): its name,
// hidden mark, duration, commission rule, extra time and price, with Edit and Disable / Enable;
// in reorder mode a drag handle in their place and no reaction to taps. `row` is the service's
// catalogueServiceRow; the list answers the signals.
MenuCardShell {
    id: card
    required property var row
    property int rowIndex: -1
    // The height of one row with its spacing: a drag of that far moves the card one place.
    property real step: height
    signal dropped(int from, int to)
    signal editRequested(var serviceId)
    signal toggleActiveRequested(var serviceId)
    signal dragStarted(int index)

    objectName: "catalogueServiceRow-" + row.id
    accent: Theme.menuServiceAccent
    active: row.active
    tapEnabled: !reorderMode
    onTapped: card.editRequested(row.id)
    property MenuReorderFlow flow: null
    lifted: dragArea.pressed
    dragOffset: dragArea.offset
    room: flow ? flow.shiftOf(rowIndex) : 0
    roomAnimated: flow !== null && flow.live

    RowLayout {
        width: parent.width
        spacing: Ui.w(12)

        MenuReorderHandle {
            objectName: "catalogueServiceHandle-" + card.row.id
            visible: card.reorderMode
            index: card.rowIndex
            tone: card.accent
            onDragStarted: (i) => card.dragStarted(i)
            MenuRowDrag {
                id: dragArea
                objectName: "catalogueServiceDrag-" + card.row.id
                step: card.step
                index: card.rowIndex
                flow: card.flow
                onStarted: card.dragStarted(card.rowIndex)
                onMoved: (places) => card.dropped(card.rowIndex, card.rowIndex + places)
            }
        }
        MenuTypeIconCircle {
            iconName: "spa"
            accent: card.accent
            active: card.row.active
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Ui.h(6)
            Text {
                objectName: "catalogueServiceName-" + card.row.id
                Layout.fillWidth: true
                text: card.row.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: card.row.active ? Theme.text : Theme.withAlpha(Theme.text, 0.5)
                font: Theme.font("titleMedium", Ui.sx)
            }
            Flow {
                Layout.fillWidth: true
                spacing: Ui.w(6)
                MenuHiddenBadge {
                    objectName: "catalogueServiceHidden-" + card.row.id
                    visible: !card.row.active
                    text: card.row.hiddenLabel
                }
                MenuMetaChip {
                    objectName: "catalogueServiceMinutes-" + card.row.id
                    iconName: "clock"
                    text: card.row.minutes
                    tone: card.accent
                }
                MenuMetaChip {
                    objectName: "catalogueServiceCommission-" + card.row.id
                    visible: card.row.commission.text !== undefined
                    iconName: card.row.commission.icon || ""
                    text: card.row.commission.text || ""
                    tone: card.accent
                }
                MenuMetaChip {
                    objectName: "catalogueServiceExtraTimes-" + card.row.id
                    visible: card.row.extraTimes.length > 0
                    iconName: "add-circle"
                    text: card.row.extraTimes
                    tone: card.accent
                }
            }
        }
        MenuPriceColumn {
            objectName: "catalogueServicePrice-" + card.row.id
            text: card.row.price
            tone: card.accent
        }
        AppIcon {
            objectName: "catalogueServiceUnfold-" + card.row.id
            visible: card.reorderMode
            name: "unfold"
            size: Ui.r(22)
            color: Theme.withAlpha(Theme.text, 0.5)
        }
        MenuIconBtn {
            objectName: "catalogueServiceEdit-" + card.row.id
            visible: !card.reorderMode
            iconName: "edit"
            tooltip: card.row.editLabel
            tone: Theme.text
            onTapped: card.editRequested(card.row.id)
        }
        MenuIconBtn {
            objectName: "catalogueServiceToggle-" + card.row.id
            visible: !card.reorderMode
            iconName: card.row.toggleIcon
            tooltip: card.row.toggleLabel
            tone: card.row.toggleTone === "error" ? Theme.error : Theme.accent
            onTapped: card.toggleActiveRequested(card.row.id)
        }
    }
}
