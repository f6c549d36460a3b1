import QtQuick
import QtQuick.Dialogs
import Glimmerpad

// The platform's image picker: answers the picked file's address, or nothing when cancelled or when
// the dialog cannot open here (a toast says why).
FileDialog {
    id: picker
    objectName: "storeImagePicker"
    signal picked(string path)
    title: Loc.tr3("Choose", "選擇", "选择")
    nameFilters: ["Images (*.png *.jpg *.jpeg *.webp *.bmp *.gif *.heic)"]
    onAccepted: picker.picked(String(picker.selectedFile))
    // A picker that cannot open answers once the loader holding it hears it.
    Component.onCompleted: if (!FileDialogs.open(picker)) refusal.start()
    Timer {
        id: refusal
        interval: 0
        onTriggered: picker.rejected()
    }
}
