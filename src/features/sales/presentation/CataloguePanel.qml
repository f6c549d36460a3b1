pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Glimmerpad

// The selling side: status strips, tabs, search, categories, sale chips and the grid of cards;
// beside it, unless told otherwise, the cart sliding in once it holds a line.
Item {
    id: panel
    objectName: "cataloguePanel"
    required property CataloguePanelViewModel vm
    // The status strips the host shows above the tabs (the front desk's staff and resources), each
    // as wide as the panel; none when the host gives none.
    property alias statusStrips: strips.data
    property CartPanelViewModel cart: null
    property bool hideCart: false
    property bool hideStatusStrips: false
    property bool solidCards: false

    readonly property bool cartOpen: !panel.hideCart && !panel.vm.cartEmpty

    Binding { target: panel.vm; property: "solid"; value: panel.solidCards; restoreMode: Binding.RestoreNone }

    Item {
        id: cartArea
        anchors.right: parent.right; anchors.top: parent.top; anchors.bottom: parent.bottom
        width: panel.cartOpen ? Ui.w(340) : 0
        Behavior on width { enabled: Theme.animateChanges; NumberAnimation { duration: 260; easing.type: panel.cartOpen ? Easing.OutCubic : Easing.InCubic } }
        clip: true
        // The cart while it is open: a Repeater over the one view-model it shows, so that a panel on
        // its way out still reads a cart.
        Repeater {
            model: panel.cart !== null && panel.cartOpen ? [panel.cart] : []
            delegate: CartPanel {
                required property CartPanelViewModel modelData
                anchors.fill: cartArea
                anchors.margins: Ui.w(8)
                vm: modelData
            }
        }
    }

    Item {
        id: catalogue
        anchors.left: parent.left; anchors.top: parent.top; anchors.bottom: parent.bottom
        anchors.right: cartArea.left
        anchors.leftMargin: Ui.w(20); anchors.rightMargin: Ui.w(20)
        anchors.topMargin: panel.solidCards ? Ui.h(16) : Ui.h(12)

        Column {
            id: strips
            width: parent.width
            visible: !panel.solidCards && !panel.hideStatusStrips && strips.children.length > 0
            height: visible ? implicitHeight : 0
            spacing: Ui.h(16)
        }

        Item {
            id: header
            anchors.top: strips.bottom; anchors.topMargin: strips.visible ? Ui.h(12) : 0
            width: parent.width; height: Ui.h(44)
            KitText {
                id: title
                visible: !panel.solidCards
                width: visible ? implicitWidth : 0
                anchors.verticalCenter: parent.verticalCenter
                text: Loc.tr3("Menu", "項目選單", "项目菜单")
                color: Theme.primaryText; textStyle: "brandName"
            }
            Row {
                id: tabRow
                anchors.left: title.right; anchors.leftMargin: title.visible ? Ui.w(16) : 0
                anchors.verticalCenter: parent.verticalCenter
                spacing: Ui.w(4)
                Repeater {
                    model: panel.vm.tabs
                    delegate: Rectangle {
                        id: tabChip
                        required property var modelData
                        readonly property bool on: panel.vm.shownTab === modelData.tab
                        objectName: "catalogueTab-" + modelData.tab
                        height: Ui.h(34); width: tabText.implicitWidth + Ui.w(26); radius: height / 2
                        color: on ? Theme.accent : Theme.translucentCardFill
                        border.width: on ? 0 : 1; border.color: Theme.cardOutline
                        KitText {
                            id: tabText
                            anchors.centerIn: parent
                            text: tabChip.modelData.label
                            color: tabChip.on ? Theme.onPrimary : Theme.secondaryText
                            textStyle: "labelStrong"
                        }
                        MouseArea { anchors.fill: parent; onClicked: panel.vm.switchTab(tabChip.modelData.tab) }
                    }
                }
            }
            Rectangle {
                id: searchBox
                anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                width: panel.solidCards ? Ui.w(240) : Ui.w(300); height: Ui.h(44); radius: Ui.r(12)
                color: Theme.inputFill
                border.width: 1; border.color: Theme.controlOutline
                TextField {
                    id: searchField
                    objectName: "catalogueSearch"
                    anchors.left: parent.left; anchors.right: clear.left
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.leftMargin: Ui.w(8)
                    background: null
                    placeholderText: Loc.tr3("Search services & products", "搜尋服務...", "搜寻服务...")
                    color: Theme.primaryText; placeholderTextColor: Theme.hintText
                    font: Theme.font("bodyCompact", Ui.sx)
                    onTextEdited: panel.vm.setSearch(text)
                    Connections {
                        target: panel.vm
                        function onChanged() { if (panel.vm.search === "" && searchField.text.trim() !== "") searchField.text = "" }
                    }
                }
                KitText {
                    id: clear
                    objectName: "catalogueSearchClear"
                    visible: panel.vm.search.length > 0
                    width: visible ? Ui.w(32) : 0
                    anchors.right: parent.right; anchors.verticalCenter: parent.verticalCenter
                    horizontalAlignment: Text.AlignHCenter
                    text: "✕"; color: Theme.mutedText; textStyle: "bodyCompact"
                    ToolTip.visible: clearArea.containsMouse && !panel.solidCards
                    ToolTip.text: Loc.tr3("Clear search", "清除搜尋", "清除搜寻")
                    MouseArea {
                        id: clearArea
                        anchors.fill: parent; hoverEnabled: true
                        onClicked: { searchField.text = ""; panel.vm.setSearch("") }
                    }
                }
            }
        }

        Item {
            id: chipsRow
            anchors.top: header.bottom; anchors.topMargin: panel.solidCards ? Ui.h(10) : Ui.h(16)
            width: parent.width; height: panel.solidCards ? Ui.h(31) : Ui.h(44)
            ListView {
                id: categoryRow
                anchors.left: parent.left; anchors.right: saleChips.left; anchors.rightMargin: Ui.w(8)
                height: parent.height
                orientation: ListView.Horizontal
                spacing: panel.solidCards ? Ui.w(5) : Ui.w(8)
                clip: true
                model: panel.vm.categories
                delegate: Rectangle {
                    id: pill
                    required property var modelData
                    objectName: "categoryPill-" + modelData.id
                    height: categoryRow.height; width: pillText.implicitWidth + Ui.w(24); radius: panel.solidCards ? Ui.r(6) : height / 2
                    color: modelData.selected ? Theme.withAlpha(Theme.accent, 0.16) : Theme.clear
                    border.width: 1; border.color: modelData.selected ? Theme.accent : Theme.cardOutline
                    KitText {
                        id: pillText
                        anchors.centerIn: parent
                        text: pill.modelData.label
                        color: pill.modelData.selected ? Theme.accent : Theme.secondaryText
                        textStyle: "labelMedium"
                    }
                    MouseArea { anchors.fill: parent; onClicked: panel.vm.selectCategory(pill.modelData.id) }
                }
            }
            Row {
                id: saleChips
                anchors.right: parent.right; height: parent.height
                spacing: Ui.w(8)
                Rectangle {
                    objectName: "sellGiftCardChip"
                    visible: panel.vm.giftCardSaleEnabled
                    height: parent.height; width: giftText.implicitWidth + Ui.w(24); radius: height / 2
                    color: Theme.softAccentFill
                    KitText {
                        id: giftText
                        anchors.centerIn: parent
                        text: Loc.tr3("Sell Gift Card", "賣出禮品卡", "卖出礼品卡")
                        color: Theme.accent; textStyle: "labelStrong"
                    }
                    MouseArea { anchors.fill: parent; onClicked: panel.vm.sellGiftCard() }
                }
                Rectangle {
                    id: certificateChip
                    objectName: "addCertificateChip"
                    readonly property bool blocked: panel.vm.certificateChipReason.length > 0
                    visible: panel.vm.certificateChipShown
                    height: parent.height; width: certificateText.implicitWidth + Ui.w(24); radius: height / 2
                    color: Theme.softAccentFill
                    KitText {
                        id: certificateText
                        anchors.centerIn: parent
                        text: Loc.tr3("Gift Certificate", "服務券", "服务券")
                        color: certificateChip.blocked ? Theme.hintText : Theme.accent
                        textStyle: "labelStrong"
                    }
                    ToolTip.visible: certificateChip.blocked && certificateArea.containsMouse
                    ToolTip.text: panel.vm.certificateChipReason
                    MouseArea {
                        id: certificateArea
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: if (!certificateChip.blocked) panel.vm.addCertificate()
                    }
                }
            }
        }

        Rectangle {
            id: divider
            visible: panel.solidCards
            anchors.top: chipsRow.bottom; anchors.topMargin: Ui.h(10)
            width: parent.width; height: visible ? 1 : 0
            color: Theme.divider
        }

        // Only the rows on screen are made: a large menu costs what one screenful costs.
        ListView {
            id: content
            objectName: "catalogueContent"
            anchors.top: divider.bottom; anchors.topMargin: panel.solidCards ? Ui.h(12) : Ui.h(24)
            anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom
            // The clip reaches a little past the rows: a card of the last column that ends between
            // two pixels keeps its right border.
            anchors.rightMargin: -content.edgeRoom
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: panel.vm.rows
            // Room after the last row.
            bottomMargin: Ui.h(16)
            readonly property real edgeRoom: Ui.w(2)
            // The rows' width: the catalogue's, without the room past them.
            readonly property real rowWidth: width - edgeRoom
            readonly property int columns: panel.solidCards ? 4 : 3
            readonly property real columnSpacing: panel.solidCards ? Ui.w(10) : Ui.w(12)
            readonly property real rowSpacing: panel.solidCards ? Ui.h(16) : Ui.h(12)
            readonly property real cardWidth: (rowWidth - columnSpacing * (columns - 1)) / columns
            readonly property real quickWidth: (rowWidth - Ui.w(30)) / 4

            delegate: Item {
                id: rowItem
                required property var card
                readonly property string kind: card.kind
                width: content.rowWidth
                height: kind === "quickHeader" ? Ui.h(28) + Ui.h(10)
                        : kind === "quick" ? Ui.h(44) + (card.last ? Ui.h(16) : Ui.h(10))
                        : kind === "cards" ? (panel.solidCards ? Ui.h(112) : Ui.h(72)) + content.rowSpacing
                        : kind === "loading" ? Ui.h(72) * 2 + Ui.h(12)
                        : Ui.h(160)

                // Quick services: the heading with its chips.
                Row {
                    visible: rowItem.kind === "quickHeader"
                    spacing: Ui.w(8)
                    KitText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Loc.tr3("Quick Services", "快捷服務", "快捷服务")
                        color: Theme.primaryText; textStyle: "listTitle"
                    }
                    Repeater {
                        model: rowItem.kind === "quickHeader" ? panel.vm.quickChips : []
                        delegate: Rectangle {
                            id: quickChip
                            required property var modelData
                            readonly property bool on: panel.vm.quickCategory === modelData.key
                            objectName: "quickChip-" + modelData.key
                            height: Ui.h(28); width: quickText.implicitWidth + Ui.w(18); radius: height / 2
                            color: on ? Theme.accent : Theme.clear
                            border.width: on ? 0 : 1; border.color: Theme.cardOutline
                            KitText {
                                id: quickText
                                anchors.centerIn: parent
                                text: quickChip.modelData.label
                                color: quickChip.on ? Theme.onPrimary : Theme.secondaryText
                                textStyle: "caption"
                            }
                            MouseArea { anchors.fill: parent; onClicked: panel.vm.setQuickCategory(quickChip.modelData.key) }
                        }
                    }
                }

                // A row of quick services, four across.
                Row {
                    visible: rowItem.kind === "quick"
                    spacing: Ui.w(10)
                    Repeater {
                        model: rowItem.kind === "quick" ? rowItem.card.items : []
                        delegate: Rectangle {
                            id: quickService
                            required property var modelData
                            objectName: "quickService-" + modelData.id
                            width: content.quickWidth; height: Ui.h(44); radius: Ui.r(10)
                            color: modelData.highlighted ? Theme.softAccentFill : Theme.translucentCardFill
                            border.width: 1; border.color: Theme.cardOutline
                            KitText {
                                anchors.left: parent.left; anchors.leftMargin: Ui.w(10)
                                anchors.right: qp.left; anchors.rightMargin: Ui.w(6)
                                anchors.verticalCenter: parent.verticalCenter
                                text: quickService.modelData.name; elide: Text.ElideRight
                                color: Theme.primaryText; textStyle: "bodyMedium"
                            }
                            KitText {
                                id: qp
                                anchors.right: parent.right; anchors.rightMargin: Ui.w(10)
                                anchors.verticalCenter: parent.verticalCenter
                                text: quickService.modelData.price
                                color: Theme.accent; textStyle: "captionStrong"
                            }
                            MouseArea { anchors.fill: parent; onClicked: panel.vm.tapQuick(quickService.modelData.id) }
                        }
                    }
                }

                // A row of cards.
                Row {
                    visible: rowItem.kind === "cards"
                    spacing: content.columnSpacing
                    Repeater {
                        model: rowItem.kind === "cards" ? rowItem.card.items : []
                        delegate: CatalogueItemCard {
                            required property var modelData
                            objectName: "catalogueCard-" + modelData.kind + "-" + modelData.id
                            item: modelData
                            solid: panel.solidCards
                            width: content.cardWidth
                            onTapped: modelData.kind === "product" ? panel.vm.tapProduct(modelData.id)
                                     : modelData.kind === "package" ? panel.vm.tapPackage(modelData.id)
                                     : panel.vm.tapService(modelData.id)
                        }
                    }
                }

                Grid {
                    visible: rowItem.kind === "loading"
                    columns: 3; columnSpacing: Ui.w(12); rowSpacing: Ui.h(12)
                    Repeater {
                        model: rowItem.kind === "loading" ? 6 : 0
                        Skeleton { width: (content.rowWidth - Ui.w(24)) / 3; height: Ui.h(72) }
                    }
                }

                KitText {
                    objectName: "catalogueHint"
                    visible: rowItem.kind === "hint"
                    anchors.centerIn: parent
                    text: rowItem.kind === "hint" ? rowItem.card.text : ""
                    color: Theme.mutedText; textStyle: "bodyCompact"
                }
            }
        }
    }
}
