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

# Unity builds (the ci preset): each unity source joins the .cpp files of one area, at most
# GLIMMERPAD_UNITY_BATCH of them (0: the whole area). An area is the first two folder levels below
# src/, tests/ or bench/ (core/network, core/database, shared/ui, features/<f>, ...); a generated
# source's area is the first three folder levels of the build folder that holds it. Batches never
# cross an area, so a clash between file-local names can only come from two files of one area, and
# a new file only reshuffles the batches of its own area.
set(GLIMMERPAD_UNITY_BATCH 20 CACHE STRING "Files per unity source in a unity build (0: a whole area)")

function(glimmerpad_unity_area file out)
  foreach(root IN ITEMS ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/bench)
    cmake_path(IS_PREFIX root "${file}" NORMALIZE inside)
    if(inside)
      cmake_path(RELATIVE_PATH file BASE_DIRECTORY ${root} OUTPUT_VARIABLE rel)
      cmake_path(GET rel PARENT_PATH dir)
      string(REGEX MATCH "^[^/]+(/[^/]+)?" area "${dir}")
      get_filename_component(root_name ${root} NAME)
      set(${out} "${root_name}/${area}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  cmake_path(GET file PARENT_PATH dir)
  cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${dir}" NORMALIZE generated)
  if(generated)
    cmake_path(RELATIVE_PATH dir BASE_DIRECTORY ${CMAKE_BINARY_DIR})
    string(REGEX MATCH "^[^/]+(/[^/]+)?(/[^/]+)?" dir "${dir}")
  endif()
  set(${out} "${dir}" PARENT_SCOPE)
endfunction()

function(glimmerpad_unity_batches target)
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(source_dir ${target} SOURCE_DIR)
  get_target_property(binary_dir ${target} BINARY_DIR)
  set(areas)
  foreach(src IN LISTS sources)
    if(src MATCHES "\\$<" OR NOT src MATCHES "\\.(cpp|cxx|cc)$")
      continue()
    endif()
    get_source_file_property(skip ${src} TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
    if(skip)
      continue()
    endif()
    if(IS_ABSOLUTE "${src}")
      set(full "${src}")
    elseif(EXISTS "${source_dir}/${src}")
      set(full "${source_dir}/${src}")
    else()
      set(full "${binary_dir}/${src}")
    endif()
    glimmerpad_unity_area("${full}" area)
    string(MAKE_C_IDENTIFIER "${area}" key)
    if(NOT DEFINED files_${key})
      list(APPEND areas ${key})
    endif()
    list(APPEND files_${key} "${full}")
  endforeach()
  foreach(key IN LISTS areas)
    list(SORT files_${key})
    set(n 0)
    foreach(src IN LISTS files_${key})
      if(GLIMMERPAD_UNITY_BATCH GREATER 0)
        math(EXPR batch "${n} / ${GLIMMERPAD_UNITY_BATCH}")
      else()
        set(batch 0)
      endif()
      set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP "${key}_${batch}")
      math(EXPR n "${n} + 1")
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD_MODE GROUP)
endfunction()

# Applies the unity batches to every target below the given directory; called once at the end of
# the top-level list, after Qt's deferred finalizers have added their generated sources.
function(glimmerpad_unity_batches_below dir)
  get_directory_property(targets DIRECTORY ${dir} BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    glimmerpad_unity_batches(${target})
  endforeach()
  get_directory_property(subdirs DIRECTORY ${dir} SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    glimmerpad_unity_batches_below(${sub})
  endforeach()
endfunction()
