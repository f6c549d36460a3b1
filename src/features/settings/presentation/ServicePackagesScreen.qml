pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The store's package definitions, or its gift certificate definitions: one card each with its
// name, an "Inactive" badge, the summary of its terms, its price and the switch button. A tap on a
// card edits it; the floating button adds one.
SettingsScaffold {
    id: screen
    objectName: "servicePackagesScreen"
    required property ServicePackagesViewModel vm
    title: vm.title
    subtitle: vm.subtitle
    backShown: true
    floatingButton: KitButton {
        objectName: "servicePackagesAdd"
        filled: true
        text: "+  " + screen.vm.addTooltip
        Accessible.name: screen.vm.addTooltip
        onClicked: screen.vm.add()
    }

    SettingsState {
        objectName: "servicePackagesState"
        Layout.fillWidth: true
        visible: screen.vm.listState !== "rows"
        loading: screen.vm.listState === "loading"
        error: screen.vm.listState === "error" ? screen.vm.errorText : undefined
        iconName: screen.vm.certificateMode ? "ticket" : "credit-card"
        title: screen.vm.emptyText
    }
    Repeater {
        model: screen.vm.listState === "rows" ? screen.vm.cards : []
        delegate: SettingsCard {
            id: card
            required property var modelData
            objectName: "packageCard_" + modelData.name
            Layout.fillWidth: true
            tappable: true
            onTapped: screen.vm.edit(modelData.id)
            RowLayout {
                width: parent.width
                spacing: Ui.w(Theme.spaceMd)
                Rectangle {
                    Layout.preferredWidth: Ui.r(44)
                    Layout.preferredHeight: Ui.r(44)
                    radius: Ui.r(12)
                    color: Theme.withAlpha(Theme.accent, 0.12)
                    AppIcon {
                        anchors.centerIn: parent
                        name: "credit-card"
                        size: Ui.r(22)
                        color: Theme.accent
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: Ui.h(6)
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: Ui.w(Theme.spaceSm)
                        // The name takes the width it needs and no more, so the badge stays beside it;
                        // its whole width is measured apart (an elided text's own width shrinks with it).
                        TextMetrics {
                            id: nameWidth
                            text: card.modelData.name
                            font: Theme.font("titleMedium", Ui.sx)
                        }
                        Text {
                            objectName: "packageName_" + card.modelData.name
                            Layout.fillWidth: true
                            Layout.maximumWidth: Math.ceil(nameWidth.advanceWidth) + 1
                            text: card.modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: Theme.text
                            font: Theme.font("titleMedium", Ui.sx)
                        }
                        Rectangle {
                            objectName: "packageInactive_" + card.modelData.name
                            visible: !card.modelData.active
                            implicitWidth: inactiveText.implicitWidth + Ui.w(14)
                            implicitHeight: inactiveText.implicitHeight + Ui.h(4)
                            radius: height / 2
                            color: Theme.withAlpha(Theme.mutedText, 0.16)
                            Text {
                                id: inactiveText
                                anchors.centerIn: parent
                                text: Loc.tr3("Inactive", "已停用", "已停用")
                                textFormat: Text.PlainText
                                color: Theme.mutedText
                                font: Theme.font("badgeBold", Ui.sx)
                            }
                        }
                        // The rest of the row, so the name's row fills the card with or without chips.
                        Item { Layout.fillWidth: true }
                    }
                    Flow {
                        Layout.fillWidth: true
                        spacing: Ui.w(6)
                        visible: card.modelData.chips.length > 0
                        Repeater {
                            model: card.modelData.chips
                            delegate: MenuMetaChip {
                                required property var modelData
                                objectName: "packageChip_" + modelData.text
                                iconName: modelData.icon
                                text: modelData.text
                                tone: Theme.mutedText
                            }
                        }
                    }
                }
                Text {
                    text: card.modelData.price
                    textFormat: Text.PlainText
                    color: Theme.text
                    font: Theme.font("priceLarge", Ui.sx)
                }
                PackageToggleActiveButton {
                    objectName: "packageToggle_" + card.modelData.name
                    active: card.modelData.active
                    onActivated: screen.vm.toggle(card.modelData.id)
                }
            }
        }
    }
}
