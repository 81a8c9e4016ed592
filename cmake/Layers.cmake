# The layers of the build. Every folder of src/ is a library target of its
# own: kyo_<folder> for its logic and, where the folder has windows,
# kyo_<folder>_gui for them (core/ is kyo_core_base, as kyo_core gathers the
# logic). Each target links only the targets it may use.
#
# A target's include path holds one directory of its own under the build tree
# with the single link <folder> -> src/<folder>, and src/ itself is on no
# include path. So "store/TDM1.h" resolves in a target that links kyo_store
# (directly, or through a target whose own headers use store and link it
# PUBLIC), and an include of a folder the target does not link fails to build.
# kyo_core (every logic target) and kyo_gui (every window target) are
# interface targets for the programs, the tests, the benchmarks and the fuzz
# targets.
#
# What the compiler cannot see (an include reaching out with "../", a logic
# file including a window header, a link that closes a cycle) is checked by
# scripts/layers.py, which also draws docs/layers.md from the targets; both
# read layers.txt, which kyo_write_layers leaves in the build tree.

set(KYO_LAYER_ROOT ${CMAKE_BINARY_DIR}/layers)
set_property(GLOBAL PROPERTY KYO_LAYER_TARGETS "")

# kyo_layer(<target> <folder> <kind>)
#   Registers a target as a layer of src/<folder>/ (kind: logic, windows,
#   tool, program). A library gets its own include directory with the link
#   <folder> -> src/<folder>.
function(kyo_layer target folder kind)
  set_target_properties(${target} PROPERTIES KYO_LAYER_FOLDER ${folder} KYO_LAYER_KIND ${kind})
  set_property(GLOBAL APPEND PROPERTY KYO_LAYER_TARGETS ${target})
  get_target_property(type ${target} TYPE)
  if(type MATCHES "LIBRARY$")
    set(dir ${KYO_LAYER_ROOT}/${target})
    file(MAKE_DIRECTORY ${dir})
    set(link ${dir}/${folder})
    set(points_to)
    if(IS_SYMLINK ${link})
      file(READ_SYMLINK ${link} points_to)
    endif()
    if(NOT points_to STREQUAL "${CMAKE_SOURCE_DIR}/src/${folder}")
      file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${folder} ${link} SYMBOLIC)
    endif()
    target_include_directories(${target} PUBLIC ${dir})
  endif()
endfunction()

# kyo_logic_library(<target> <folder>)
#   The logic of a folder: Qt Core and Gui, never Widgets; part of kyo_core.
function(kyo_logic_library target folder)
  add_library(${target} STATIC)
  kyo_layer(${target} ${folder} logic)
  target_link_libraries(${target} PUBLIC Qt6::Core Qt6::Gui PRIVATE kyo_warnings)
  target_link_libraries(kyo_core INTERFACE ${target})
endfunction()

# kyo_window_library(<target> <folder>)
#   The windows of a folder: Widgets and PrintSupport, moc; part of kyo_gui.
function(kyo_window_library target folder)
  add_library(${target} STATIC)
  kyo_layer(${target} ${folder} windows)
  set_target_properties(${target} PROPERTIES AUTOMOC ON)
  target_link_libraries(${target} PUBLIC Qt6::Widgets Qt6::PrintSupport PRIVATE kyo_warnings)
  target_link_libraries(kyo_gui INTERFACE ${target})
endfunction()

# Writes ${CMAKE_BINARY_DIR}/layers.txt: every layer target with its kind,
# folder, sources and the layer targets it links, and the gathering targets.
# Called once every folder has made its targets.
function(kyo_write_layers)
  get_property(targets GLOBAL PROPERTY KYO_LAYER_TARGETS)
  set(known ${targets})
  foreach(gather kyo_core kyo_gui)
    if(TARGET ${gather})
      list(APPEND known ${gather})
      get_target_property(stray ${gather} SOURCES)
      if(stray)
        message(FATAL_ERROR "${stray}: ${gather} only gathers the folders' targets and compiles nothing; "
          "add the file to its folder's target (kyo_<folder>, or kyo_<folder>_gui for a window)")
      endif()
    endif()
  endforeach()
  if(KYO_GUI AND NOT KYO_ENGINE_ONLY)
    set(gui ON)
  else()
    set(gui OFF)
  endif()
  set(out "# The layer targets of this build, written by cmake/Layers.cmake for scripts/layers.py.\n")
  string(APPEND out "windows ${gui}\n")
  foreach(target ${known})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
      string(APPEND out "target ${target} gather -\n")
    else()
      get_target_property(links ${target} LINK_LIBRARIES)
      get_target_property(kind ${target} KYO_LAYER_KIND)
      get_target_property(folder ${target} KYO_LAYER_FOLDER)
      string(APPEND out "target ${target} ${kind} ${folder}\n")
      get_target_property(sources ${target} SOURCES)
      get_target_property(source_dir ${target} SOURCE_DIR)
      set(relative)
      foreach(source ${sources})
        if(NOT IS_ABSOLUTE ${source})
          set(source ${source_dir}/${source})
        endif()
        file(RELATIVE_PATH source ${CMAKE_SOURCE_DIR} ${source})
        list(APPEND relative ${source})
      endforeach()
      list(JOIN relative " " relative)
      string(APPEND out "sources ${target} ${relative}\n")
    endif()
    set(uses)
    foreach(link ${links})
      if(link IN_LIST known)
        list(APPEND uses ${link})
      endif()
    endforeach()
    list(JOIN uses " " uses)
    string(APPEND out "links ${target} ${uses}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/layers.txt.new "${out}")
  file(COPY_FILE ${CMAKE_BINARY_DIR}/layers.txt.new ${CMAKE_BINARY_DIR}/layers.txt ONLY_IF_DIFFERENT)
  file(REMOVE ${CMAKE_BINARY_DIR}/layers.txt.new)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL kyo_write_layers)
