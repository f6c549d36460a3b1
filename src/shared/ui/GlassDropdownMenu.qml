pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// A drop-down field in the glass look: as wide as its space, not typed into; a tap opens a menu of
// the entries, as wide as the field and at most `menuHeight` high (it scrolls beyond). The field
// starts on the entry whose value equals `initialValue`; choosing an entry shows it and reports its
// value through `chosen`. Entries: { value, label, detail, enabled } (a detail is a muted line under
// the label in the menu; enabled true when left out). The
// chevron points down while closed and up while open; `compact` makes it and the entries' side
// padding smaller.
Rectangle {
    id: dropdown
    property var initialValue
    property var entries: []
    property string label
    property string hintText
    property bool compact: false
    property real menuHeight: Ui.h(320)
    property real minimumFieldHeight: Ui.h(48)
    property Item leading: null
    property string textStyle: "bodyCompact"
    property string entryTextStyle: textStyle
    property var currentValue: initialValue
    readonly property bool open: menu.visible
    readonly property int currentIndex: {
        for (let i = 0; i < entries.length; ++i)
            if (entries[i].value === currentValue)
                return i
        return -1
    }
    readonly property string currentLabel: currentIndex >= 0 ? entries[currentIndex].label : ""
    signal chosen(var value)

    implicitWidth: Ui.w(240)
    implicitHeight: Math.max(minimumFieldHeight, column.implicitHeight + Ui.h(12))
    radius: Ui.r(Theme.radiusLg)
    color: Theme.dark ? Theme.withAlpha(Theme.text, 0.05) : Theme.withAlpha(Theme.cardSurface, 0.7)
    border.width: open ? 2 : 1
    border.color: open ? Theme.accent : Theme.withAlpha(Theme.text, 0.14)

    Item {
        id: leadingSlot
        anchors.left: parent.left
        anchors.leftMargin: Ui.w(12)
        anchors.verticalCenter: parent.verticalCenter
        width: dropdown.leading ? dropdown.leading.implicitWidth : 0
        height: dropdown.leading ? dropdown.leading.implicitHeight : 0
        children: dropdown.leading ? [dropdown.leading] : []
    }
    Column {
        id: column
        anchors.left: leadingSlot.right
        anchors.leftMargin: dropdown.leading ? Ui.w(8) : 0
        anchors.right: chevron.left
        anchors.rightMargin: Ui.w(8)
        anchors.verticalCenter: parent.verticalCenter
        Text {
            objectName: "glassDropdownLabel"
            visible: dropdown.label.length > 0 && dropdown.currentIndex >= 0
            width: parent.width
            text: dropdown.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.mutedText
            font: Theme.font("floatingLabel", Ui.sx)
        }
        Text {
            objectName: "glassDropdownValue"
            width: parent.width
            text: dropdown.currentIndex >= 0 ? dropdown.currentLabel
                  : (dropdown.hintText.length > 0 ? dropdown.hintText : dropdown.label)
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: dropdown.currentIndex >= 0 ? Theme.text : Theme.withAlpha(Theme.text, 0.4)
            font: Theme.font(dropdown.textStyle, Ui.sx)
        }
    }
    AppIcon {
        id: chevron
        objectName: "glassDropdownChevron"
        anchors.right: parent.right
        anchors.rightMargin: Ui.w(dropdown.compact ? 8 : 12)
        anchors.verticalCenter: parent.verticalCenter
        name: dropdown.open ? "chevron-up" : "chevron-down"
        size: Ui.r(dropdown.compact ? 16 : 20)
        color: Theme.mutedText
    }
    MouseArea {
        objectName: "glassDropdownArea"
        anchors.fill: parent
        enabled: dropdown.enabled
        onClicked: menu.visible ? menu.close() : menu.open()
    }

    KitMenu {
        id: menu
        objectName: "glassDropdownMenu"
        opener: dropdown
        width: dropdown.width
        // A long list opens scrolled to the entry shown in the field (a time list at its time, not
        // at its first hour), that entry in the middle where the list allows.
        onOpened: {
            const row = dropdown.currentIndex >= 0 ? entryRows.itemAt(dropdown.currentIndex) : null
            scroller.contentY = !row ? 0
                : Math.max(0, Math.min(row.y - (scroller.height - row.height) / 2, scroller.contentHeight - scroller.height))
        }
        Flickable {
            id: scroller
            objectName: "glassDropdownScroller"
            width: menu.availableWidth
            height: Math.min(list.implicitHeight, dropdown.menuHeight - menu.topPadding - menu.bottomPadding)
            contentHeight: list.implicitHeight
            clip: true
            interactive: contentHeight > height
            Column {
                id: list
                width: parent.width
                Repeater {
                    id: entryRows
                    model: dropdown.entries
                    delegate: KitMenuRow {
                        required property var modelData
                        required property int index
                        objectName: "glassDropdownEntry_" + index
                        text: modelData.label
                        detail: modelData.detail || ""
                        enabled: modelData.enabled === undefined || modelData.enabled
                        textStyle: dropdown.entryTextStyle
                        sidePadding: Ui.w(dropdown.compact ? 8 : 16)
                        selected: index === dropdown.currentIndex
                        onTriggered: {
                            dropdown.currentValue = modelData.value
                            dropdown.chosen(modelData.value)
                        }
                    }
                }
            }
        }
    }
}
