pragma ComponentBehavior: Bound
import QtQuick
import Glimmerpad

// The weekly business hours of the new store's profile: set them now (day by day or with a
// preset), or later. It keeps no hours of its own: it shows `hours` (weekday "1" to "7" to
// {open, close}) and hands every change to its owner through edited(newHours).
Column {
    id: editor
    property var hours: ({})
    // Only what is shown: choosing later leaves the hours as they are.
    property bool setUpNow: true
    readonly property var rows: FirstRunHours.dayRows(hours, Loc.language)
    readonly property int preset: FirstRunHours.presetOf(hours)
    signal edited(var hours)

    spacing: Ui.h(16)

    function toggleDay(weekday) {
        AppHaptics.selectionClick()
        edited(FirstRunHours.toggleDay(hours, weekday))
    }
    function setDayRange(weekday, openMinute, closeMinute) {
        if (hours[String(weekday)] === undefined)
            return
        // The menu's choice ends any typing elsewhere.
        if (editor.Window.activeFocusItem)
            editor.Window.activeFocusItem.focus = false
        edited(FirstRunHours.setDayRange(hours, weekday, openMinute, closeMinute))
    }
    function applyToAll(weekday) {
        if (hours[String(weekday)] === undefined)
            return
        AppHaptics.lightImpact()
        edited(FirstRunHours.applyToAll(hours, weekday))
    }
    function applyPreset(which) {
        if (which === FirstRunHours.Custom)
            return
        AppHaptics.selectionClick()
        edited(FirstRunHours.applyPreset(hours, which))
    }

    component ChoiceCard: Rectangle {
        id: choice
        property bool active: false
        property string title
        property string line
        signal picked()
        height: Math.max(Ui.h(72), choiceText.implicitHeight + Ui.h(28))
        radius: Ui.r(12)
        color: active ? Theme.firstRunHaze : Theme.firstRunCard
        border.width: active ? 2 : 1
        border.color: active ? Theme.firstRunIndigo : Theme.firstRunMist
        Rectangle {
            id: dotRing
            anchors.left: parent.left
            anchors.leftMargin: Ui.w(16)
            anchors.verticalCenter: parent.verticalCenter
            width: Ui.r(20)
            height: width
            radius: width / 2
            color: Theme.firstRunCard
            border.width: 2
            border.color: choice.active ? Theme.firstRunIndigo : Theme.firstRunMuted
            Rectangle {
                anchors.centerIn: parent
                visible: choice.active
                width: Ui.r(10)
                height: width
                radius: width / 2
                color: Theme.firstRunIndigo
            }
        }
        Column {
            id: choiceText
            anchors.left: dotRing.right
            anchors.leftMargin: Ui.w(12)
            anchors.right: parent.right
            anchors.rightMargin: Ui.w(12)
            anchors.verticalCenter: parent.verticalCenter
            spacing: Ui.h(2)
            KitText {
                width: parent.width
                wrapMode: Text.WordWrap
                text: choice.title
                textStyle: "firstRunOutline"
                color: Theme.firstRunInk
            }
            KitText {
                width: parent.width
                wrapMode: Text.WordWrap
                text: choice.line
                textStyle: "firstRunTagline"
                color: Theme.firstRunMuted
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: choice.picked()
        }
    }

    KitText {
        objectName: "hoursEditorTitle"
        text: Loc.tr3("Business Hours", "營業時間", "营业时间")
        textStyle: "firstRunCardTitle"
        color: Theme.firstRunTitle
    }
    Row {
        width: editor.width
        spacing: Ui.w(12)
        ChoiceCard {
            objectName: "hoursSetUpNow"
            width: (editor.width - Ui.w(12)) / 2
            active: editor.setUpNow
            title: Loc.tr3("Set up now (Recommended)", "立即設定（建議）", "立即设置（建议）")
            line: Loc.tr3("Set your weekly operating hours.", "設定每週營業時間。", "设置每周营业时间。")
            onPicked: editor.setUpNow = true
        }
        ChoiceCard {
            objectName: "hoursSetUpLater"
            width: (editor.width - Ui.w(12)) / 2
            active: !editor.setUpNow
            title: Loc.tr3("Set up later", "之後再設定", "之后再设置")
            line: Loc.tr3("You can always set this up later in Settings.", "您隨時可以之後在「設定」中完成這項設定。", "您随时可以之后在「设置」中完成这项设置。")
            onPicked: editor.setUpNow = false
        }
    }
    Flow {
        objectName: "hoursPresets"
        visible: editor.setUpNow
        width: editor.width
        spacing: Ui.w(8)
        Repeater {
            model: [
                { which: FirstRunHours.Everyday, en: "Everyday", hant: "每天", hans: "每天" },
                { which: FirstRunHours.WeekdaysOnly, en: "Weekdays Only", hant: "僅平日", hans: "仅平日" },
                { which: FirstRunHours.WeekendOnly, en: "Weekend Only", hant: "僅週末", hans: "仅周末" },
                { which: FirstRunHours.Custom, en: "Custom", hant: "自訂", hans: "自定义" }
            ]
            delegate: Rectangle {
                id: pill
                required property var modelData
                readonly property bool selected: editor.preset === modelData.which
                objectName: "hoursPreset_" + modelData.en
                width: pillText.implicitWidth + Ui.w(32)
                height: Ui.h(40)
                radius: height / 2
                color: selected ? Theme.firstRunBrand : Theme.firstRunCard
                border.width: 1
                border.color: selected ? Theme.firstRunBrand : Theme.firstRunMist
                KitText {
                    id: pillText
                    anchors.centerIn: parent
                    text: Loc.tr3(pill.modelData.en, pill.modelData.hant, pill.modelData.hans)
                    textStyle: "firstRunButton"
                    color: pill.selected ? Theme.firstRunCard : Theme.firstRunBody
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: editor.applyPreset(pill.modelData.which)
                }
            }
        }
    }
    Column {
        objectName: "hoursDays"
        visible: editor.setUpNow
        width: editor.width
        spacing: Ui.h(4)
        Repeater {
            model: editor.rows
            delegate: Item {
                id: dayRow
                required property var modelData
                objectName: "hoursDay_" + modelData.weekday
                width: editor.width
                height: Ui.h(60)
                KitText {
                    id: dayLabel
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    width: Ui.w(56)
                    text: dayRow.modelData.label
                    textStyle: "firstRunOutline"
                    color: Theme.firstRunTitle
                }
                OnboardingToggle {
                    id: dayToggle
                    objectName: "hoursDayToggle_" + dayRow.modelData.weekday
                    anchors.left: dayLabel.right
                    anchors.verticalCenter: parent.verticalCenter
                    value: dayRow.modelData.open
                    onTapped: editor.toggleDay(dayRow.modelData.weekday)
                }
                KitText {
                    objectName: "hoursDayClosed_" + dayRow.modelData.weekday
                    visible: !dayRow.modelData.open
                    anchors.left: dayToggle.right
                    anchors.leftMargin: Ui.w(12)
                    anchors.verticalCenter: parent.verticalCenter
                    text: Loc.tr3("Closed", "公休", "公休")
                    textStyle: "firstRunField"
                    color: Theme.firstRunSubtitle
                }
                Row {
                    visible: dayRow.modelData.open
                    anchors.left: dayToggle.right
                    anchors.leftMargin: Ui.w(12)
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: Ui.w(10)
                    OnboardingSelectBox {
                        objectName: "hoursOpenBox_" + dayRow.modelData.weekday
                        width: Ui.w(128)
                        selectedLabel: FirstRunHours.minuteLabel(dayRow.modelData.openMinute)
                        options: FirstRunHours.timeItems(dayRow.modelData.openMinute)
                        showChevron: false
                        horizontalInset: 12
                        onChosen: value => editor.setDayRange(dayRow.modelData.weekday, value, -1)
                    }
                    KitText {
                        anchors.verticalCenter: parent.verticalCenter
                        text: Loc.tr3("to", "至", "至")
                        textStyle: "firstRunField"
                        color: Theme.firstRunSubtitle
                    }
                    OnboardingSelectBox {
                        objectName: "hoursCloseBox_" + dayRow.modelData.weekday
                        width: Ui.w(128)
                        selectedLabel: FirstRunHours.minuteLabel(dayRow.modelData.closeMinute)
                        options: FirstRunHours.timeItems(dayRow.modelData.closeMinute)
                        showChevron: false
                        horizontalInset: 12
                        onChosen: value => editor.setDayRange(dayRow.modelData.weekday, -1, value)
                    }
                    KitText {
                        objectName: "hoursApplyAll_" + dayRow.modelData.weekday
                        anchors.verticalCenter: parent.verticalCenter
                        text: Loc.tr3("Apply to all", "套用到全部", "套用到全部")
                        textStyle: "firstRunLink"
                        color: Theme.firstRunIndigo
                        MouseArea {
                            anchors.fill: parent
                            anchors.margins: -Ui.r(8)
                            cursorShape: Qt.PointingHandCursor
                            onClicked: editor.applyToAll(dayRow.modelData.weekday)
                        }
                    }
                }
            }
        }
    }
}
