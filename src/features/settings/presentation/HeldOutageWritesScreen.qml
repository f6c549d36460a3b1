pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The sales held from the outage: one card per held write, oldest first, each applied to the
// store's server or discarded.
SettingsScaffold {
    id: screen
    objectName: "heldOutageWritesScreen"
    required property HeldOutageWritesViewModel vm
    required property var pageRouter
    router: pageRouter

    title: Loc.tr3("Sales held from the outage", "停機期間的單據", "停机期间的单据")
    subtitle: Loc.tr3("These were taken while the main POS was down. The store's data was restored since, so they were not applied automatically. Check each one: apply it, or discard it.",
                      "這些是主機斷線時收的單。之後店裡的資料從雲端還原過，所以沒有自動套用。請逐筆確認：套用，或放棄。",
                      "这些是主机断线时收的单。之后店里的资料从云端还原过，所以没有自动套用。请逐笔确认：套用，或放弃。")

    readonly property var writes: vm.writes

    SettingsState {
        objectName: "heldWritesLoading"
        visible: screen.vm.heldQuery.loading && screen.writes.length === 0
        loading: true
    }
    KitText {
        objectName: "heldWritesError"
        Layout.fillWidth: true
        visible: screen.vm.heldQuery.failed
        wrapMode: Text.WordWrap
        text: screen.vm.heldQuery.errorText
        textStyle: "bodyMedium"
        color: Theme.error
    }
    SettingsState {
        objectName: "heldWritesEmpty"
        visible: screen.vm.heldQuery.ready && screen.writes.length === 0
        iconName: "check"
        title: Loc.tr3("Nothing to review", "沒有待確認的單據", "没有待确认的单据")
    }
    Repeater {
        model: screen.vm.heldQuery.failed ? [] : screen.writes
        delegate: HeldWriteTile {
            required property var modelData
            Layout.fillWidth: true
            write: modelData
            onApplyTapped: screen.vm.apply(modelData.id)
            onDiscardTapped: screen.vm.discard(modelData.id)
        }
    }
}
