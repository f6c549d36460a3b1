pragma Singleton
import QtQuick

// Finds a field of a wizard form by its name, for the scroll to the first failing field.
QtObject {
    function find(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = find(item.children[i], name)
            if (found)
                return found
        }
        return null
    }
}
