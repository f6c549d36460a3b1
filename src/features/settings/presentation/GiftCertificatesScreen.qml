import QtQuick
import Glimmerpad

// The gift certificate definitions: the package list in its certificate mode.
ServicePackagesScreen {
    objectName: "giftCertificatesScreen"
}
