import QtQuick
import Glimmerpad

// Draws nothing: once the screen it stands on has shown, it lets its host open the data import's
// dialog for the jobs waiting now and for those a later poll finds.
Item {
    id: importHost
    objectName: "importDialogHost"
    // The host's model, which the screen's view-model made (none: nothing opens).
    property ImportDialogHostModel host: null
    width: 0
    height: 0
    Component.onCompleted: if (importHost.host) importHost.host.attach()
}
