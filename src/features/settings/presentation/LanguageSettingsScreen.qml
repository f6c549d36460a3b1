import QtQuick
import QtQuick.Layouts
import Glimmerpad

// The display language of the whole store: a tap stores it, and the program then speaks it.
SettingsScaffold {
    id: screen
    objectName: "languageSettingsScreen"
    required property LanguageSettingsViewModel vm
    required property var pageRouter
    router: pageRouter

    title: Loc.tr3("Language", "語言", "语言")
    subtitle: Loc.tr3("Display language", "顯示語言", "显示语言")

    SettingsCard {
        Text {
            Layout.fillWidth: true
            text: Loc.tr3("Display Language", "顯示語言", "显示语言")
            textFormat: Text.PlainText
            color: Theme.text
            font: Theme.font("titleMedium", Ui.sx)
        }
        SettingsChipGroup {
            objectName: "languageChips"
            values: ["en", "zh", "zh-Hans"]
            selected: screen.vm.selected
            labelOf: code => code === "en" ? "English" : code === "zh" ? "繁體中文" : code === "zh-Hans" ? "简体中文" : code
            onChosen: value => screen.vm.choose(value)
        }
    }
}
