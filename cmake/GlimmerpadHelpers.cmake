# Shared build helpers.

# Precompiled headers of the heavy, stable headers every target uses.
set(GLIMMERPAD_PCH_CORE
  <QtCore/QObject> <QtCore/QString> <QtCore/QVariant> <QtCore/QDateTime> <QtCore/QByteArray>
  <QtCore/QList> <QtCore/QHash> <QtCore/QTimer>
  <nlohmann/json.hpp>
  <string> <vector> <map> <memory> <optional> <functional> <variant> <stdexcept> <cstdint>)

set(GLIMMERPAD_PCH_UI ${GLIMMERPAD_PCH_CORE}
  <QtGui/QGuiApplication> <QtQml/QQmlEngine> <QtQuick/QQuickItem> <QtQuick/QQuickWindow>)

# Collects the sources under the given directories (relative to the current source dir).
function(glimmerpad_collect_sources out)
  set(files)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h)
    list(APPEND files ${found})
  endforeach()
  set(${out} ${files} PARENT_SCOPE)
endfunction()

# With globbed sources, a header added since the last build is not always picked up by
# AUTOMOC's cached dependency step; forgetting its stamp at each configure makes it look again.
function(glimmerpad_refresh_automoc target)
  file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
endfunction()
