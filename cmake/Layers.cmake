# The layers of the source tree, lowest first; each entry is one layer, its folders (under
# src/) separated by commas. A folder may use the folders of the layers below its own; the
# folders of one layer are siblings and use nothing of each other.
#
#   platform/engine          the stand-in engine (its rooms have an order of their own,
#                            src/platform/engine/CMakeLists.txt)
#   platform/lua             the Lua binding runtime: binds engine objects, runs as engine
#                            components and services
#   platform/device modules  the Java bridge and fake SDKs (luaj uses the runtime's error
#                            boundary); the Lua C modules (the runtime's error boundary and
#                            nesting count)
#   base                     the system from here on: the platform knows nothing of it
#   resources
#   sdk bridge ui scene
#   core
#
# Above them all: the programs (app/, tools/, bench/, fuzz/), which may use any layer. Tests
# (tests/<folder>) may use what their folder may use, the helpers of the tests of those
# folders and tests/support; tests/core and tests/app, built into one executable with the
# runner and the package builder, come last.
#
# The order is enforced three ways:
#   - at configure time, every include of every source, header and test is read
#     (gh_check_layers, cmake/IncludeCheck.cmake): a wrong-way include fails the configure;
#   - each library compiles against an include root of its own (gh_layer_include_root), which
#     holds only the folders it may use, so a header of a folder above it cannot be found;
#   - each library is linked on its own, as a whole, against the libraries it links
#     (gh_layer_link_check): a call into a folder it does not link fails to link. The tests
#     of a folder link only that folder's library.
set(GH_LAYERS
  "platform/engine"
  "platform/lua"
  "platform/device,modules"
  "base"
  "resources"
  "sdk,bridge,ui,scene"
  "core")
set(GH_PROGRAM_FOLDERS app tools bench fuzz)

# gh_layer_of(folder out): the index of folder's layer in GH_LAYERS (fails for other folders).
function(gh_layer_of folder out)
  set(index 0)
  foreach(layer ${GH_LAYERS})
    string(REPLACE "," ";" members "${layer}")
    if(folder IN_LIST members)
      set(${out} ${index} PARENT_SCOPE)
      return()
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  message(FATAL_ERROR "'${folder}' is not a folder of the layers (cmake/Layers.cmake)")
endfunction()

# gh_layer_allowed(folder out): folder and every folder of the layers below its own.
function(gh_layer_allowed folder out)
  gh_layer_of(${folder} own)
  set(allowed ${folder})
  set(index 0)
  foreach(layer ${GH_LAYERS})
    if(index LESS own)
      string(REPLACE "," ";" members "${layer}")
      list(APPEND allowed ${members})
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  set(${out} ${allowed} PARENT_SCOPE)
endfunction()

# gh_layer_include_root(target folder): target compiles against (and passes on to what links
# it) a generated include root holding links to the src/ folders that folder may use, and
# nothing else: "resources/util.h" is found from src/sdk, not from src/base.
function(gh_layer_include_root target folder)
  gh_layer_allowed(${folder} allowed)
  string(REPLACE "/" "_" name "${folder}")
  set(root ${PROJECT_BINARY_DIR}/layers/${name})
  file(MAKE_DIRECTORY ${root})
  set(links "")
  foreach(f ${allowed})
    set(link ${root}/${f})
    set(original ${PROJECT_SOURCE_DIR}/src/${f})
    list(APPEND links ${link})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(IS_SYMLINK ${link})
      file(READ_SYMLINK ${link} current)
      if(current STREQUAL original)
        continue()
      endif()
      file(REMOVE ${link})
    endif()
    file(CREATE_LINK ${original} ${link} SYMBOLIC)
  endforeach()
  # Links left from an earlier order go (only links: file(REMOVE) on a link removes the link).
  file(GLOB entries LIST_DIRECTORIES true ${root}/*)
  foreach(entry ${entries})
    if(IS_SYMLINK ${entry})
      if(NOT entry IN_LIST links)
        file(REMOVE ${entry})
      endif()
    elseif(IS_DIRECTORY ${entry})
      file(GLOB inner LIST_DIRECTORIES true ${entry}/*)
      foreach(link ${inner})
        if(IS_SYMLINK ${link} AND NOT link IN_LIST links)
          file(REMOVE ${link})
        endif()
      endforeach()
    endif()
  endforeach()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# gh_layer_link_check(library): links every object of the static library, with the libraries
# it links and nothing else, into a program of its own (never run), so that a call into a
# library it does not link fails the build. Part of the default build.
option(GH_LINK_CHECK "Link each library on its own, so that a wrong-way call fails to link" ON)
function(gh_layer_link_check library)
  # (Fuzzing builds build only their targets; their libraries need the fuzzer's runtime.)
  if(NOT GH_LINK_CHECK OR GH_BUILD_FUZZ)
    return()
  endif()
  get_target_property(type ${library} TYPE)
  if(NOT type STREQUAL "STATIC_LIBRARY")
    return()
  endif()
  get_target_property(excluded ${library} EXCLUDE_FROM_ALL)
  set(check ${library}_link_check)
  add_executable(${check} ${PROJECT_SOURCE_DIR}/cmake/link_check_main.cpp)
  target_link_libraries(${check} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
  set_target_properties(${check} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/link-check)
  if(excluded)
    set_target_properties(${check} PROPERTIES EXCLUDE_FROM_ALL ON)
  endif()
endfunction()

# gh_check_layers(): the configure-time include check over src/, the programs and tests/.
function(gh_check_layers)
  set(src ${PROJECT_SOURCE_DIR}/src)
  set(tests ${PROJECT_SOURCE_DIR}/tests)
  set(units "")
  set(index 0)
  foreach(layer ${GH_LAYERS})
    string(REPLACE "," ";" members "${layer}")
    math(EXPR level "${index} * 2")
    math(EXPR test_level "${level} + 1")
    foreach(folder ${members})
      list(APPEND units "${src}/${folder}|${level}|${folder}")
      if(NOT folder STREQUAL "core")
        list(APPEND units "${tests}/${folder}|${test_level}|${folder}|test")
      endif()
    endforeach()
    math(EXPR index "${index} + 1")
  endforeach()
  math(EXPR level "${index} * 2")
  math(EXPR test_level "${level} + 1")
  foreach(folder ${GH_PROGRAM_FOLDERS})
    list(APPEND units "${PROJECT_SOURCE_DIR}/${folder}|${level}|${folder}")
  endforeach()
  list(APPEND units "${tests}/core|${test_level}|core|test" "${tests}/app|${test_level}|app|test"
                    "${tests}/support|-1|support|test")
  set(scan ${src} ${tests})
  foreach(folder ${GH_PROGRAM_FOLDERS})
    list(APPEND scan ${PROJECT_SOURCE_DIR}/${folder})
  endforeach()
  gh_check_includes(WHAT "the layer order (cmake/Layers.cmake)" SCAN ${scan}
                    BASES ${src} ${tests} ${PROJECT_SOURCE_DIR}/tools UNITS ${units})
endfunction()
