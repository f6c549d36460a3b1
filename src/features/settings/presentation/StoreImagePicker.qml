import QtQuick
import QtQuick.Dialogs

// The platform's image picker: answers the picked file's address, or nothing when cancelled.
FileDialog {
    id: picker
    signal picked(string path)
    title: Loc.tr3("Choose", "選擇", "选择")
    nameFilters: ["Images (*.png *.jpg *.jpeg *.webp *.bmp *.gif *.heic)"]
    onAccepted: picker.picked(String(picker.selectedFile))
    Component.onCompleted: open()
}
