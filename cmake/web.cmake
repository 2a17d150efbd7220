# The browser build: the same engine, game and content built to WebAssembly with emscripten
# (`cmake --preset web`), drawn with WebGL 2 and played in a phone's browser.
#
# Its libraries are Debian's own sources built for wasm by scripts/web_deps into
# build/web-deps (once: later configures find them there). This file makes them look like the
# machine's own to the find_package and pkg_check_modules calls of CMakeLists.txt, so the
# engine, game and window libraries are the very targets of the desktop build; what differs is
# set here and in pawtown_web_page() below.

set(PAWTOWN_WEB_DEPS "${CMAKE_SOURCE_DIR}/build/web-deps" CACHE PATH
  "Where scripts/web_deps builds the browser build's libraries")
if(NOT EXISTS "${PAWTOWN_WEB_DEPS}/stamps/sqlite")
  message(STATUS "Building the browser build's libraries from Debian's sources (once)")
  execute_process(COMMAND "${CMAKE_SOURCE_DIR}/scripts/web_deps" "${PAWTOWN_WEB_DEPS}"
    RESULT_VARIABLE web_deps_result)
  if(NOT web_deps_result EQUAL 0)
    message(FATAL_ERROR "scripts/web_deps failed (${web_deps_result})")
  endif()
endif()

set(PAWTOWN_WEB_NODE "${CMAKE_SOURCE_DIR}/build/node" CACHE PATH
  "Where scripts/bootstrap installs the node packages of the browser build and its tests")

# No tools, tests or benchmarks in the browser: they run on the desktop build.
set(PAWTOWN_TESTS OFF CACHE BOOL "" FORCE)
set(PAWTOWN_BENCH OFF CACHE BOOL "" FORCE)

list(APPEND CMAKE_FIND_ROOT_PATH "${PAWTOWN_WEB_DEPS}")
set(ENV{PKG_CONFIG_LIBDIR} "${PAWTOWN_WEB_DEPS}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Packages the desktop finds through their own CMake files: small stand-ins over the headers
# and libraries of build/web-deps.
set(web_packages "${CMAKE_BINARY_DIR}/web-packages")
function(pawtown_web_package name body)
  file(WRITE "${web_packages}/${name}/${name}Config.cmake" "${body}")
  file(WRITE "${web_packages}/${name}/${name}ConfigVersion.cmake"
    "set(PACKAGE_VERSION_COMPATIBLE TRUE)\nset(PACKAGE_VERSION_EXACT FALSE)\n")
  set(${name}_DIR "${web_packages}/${name}" CACHE PATH "" FORCE)
endfunction()
pawtown_web_package(nlohmann_json "
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES \"${PAWTOWN_WEB_DEPS}/include\")
")
pawtown_web_package(glm "
add_library(glm::glm INTERFACE IMPORTED)
set_target_properties(glm::glm PROPERTIES INTERFACE_INCLUDE_DIRECTORIES \"${PAWTOWN_WEB_DEPS}/include\")
")
pawtown_web_package(SDL2 "
add_library(SDL2::SDL2 STATIC IMPORTED)
set_target_properties(SDL2::SDL2 PROPERTIES IMPORTED_LOCATION \"${PAWTOWN_WEB_DEPS}/lib/libSDL2.a\"
  INTERFACE_INCLUDE_DIRECTORIES \"${PAWTOWN_WEB_DEPS}/include\")
")
file(MAKE_DIRECTORY "${PAWTOWN_WEB_DEPS}/lib/pkgconfig")
file(WRITE "${PAWTOWN_WEB_DEPS}/lib/pkgconfig/sqlite3.pc"
  "Name: sqlite3\nDescription: SQLite for the browser\nVersion: 3\n"
  "Libs: -L${PAWTOWN_WEB_DEPS}/lib -lsqlite3\nCflags: -I${PAWTOWN_WEB_DEPS}/include\n")
# OpenAL is emscripten's own, over Web Audio.
file(WRITE "${PAWTOWN_WEB_DEPS}/lib/pkgconfig/openal.pc"
  "Name: openal\nDescription: emscripten's OpenAL\nVersion: 1\nLibs: -lopenal\nCflags:\n")

# Exceptions carry scene faults to the engine's handlers; the engine's routines hand over
# control with tail calls (symmetric transfer), which Chromium's wasm has. The header in
# web/compat gives emscripten's libc++ the standard names of its coroutine support.
add_compile_options(-fexceptions -mtail-call)
add_link_options(-fexceptions -mtail-call)
include_directories(SYSTEM "${CMAKE_SOURCE_DIR}/web/compat")
# Component types register themselves from static initialisers: whole archives, as on Linux.
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE
  "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)

# pawtown.js, pawtown.wasm, pawtown.data (content/ and the interface's font) and the page, in
# the build folder's web/ folder, which any static server can serve as it is.
function(pawtown_web_page)
  set(out "${CMAKE_BINARY_DIR}/page")
  file(GLOB web_sources CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/apps/web/*.cpp")
  add_executable(pawtown_web ${web_sources})
  target_compile_options(pawtown_web PRIVATE ${PAWTOWN_WARNINGS})
  target_link_libraries(pawtown_web PRIVATE pawtown_autopilot pawtown_all pawtown_window)
  set_target_properties(pawtown_web PROPERTIES OUTPUT_NAME pawtown SUFFIX ".js"
    RUNTIME_OUTPUT_DIRECTORY "${out}")
  target_link_options(pawtown_web PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
    -sENVIRONMENT=web -sFORCE_FILESYSTEM=1 -sEXIT_RUNTIME=0 -lidbfs.js -lopenal
    "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','addRunDependency','removeRunDependency','UTF8ToString']"
    "-sEXPORTED_FUNCTIONS=['_main','_pawtown_back_key','_pawtown_buttons','_pawtown_scene','_pawtown_view']"
    --pre-js "${CMAKE_SOURCE_DIR}/web/store.js")
  set_property(TARGET pawtown_web APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/web/store.js")
  # emscripten's JavaScript optimiser needs acorn, which Debian's package leaves out:
  # scripts/bootstrap puts it under build/node.
  set_property(TARGET pawtown_web PROPERTY RULE_LAUNCH_LINK
    "${CMAKE_COMMAND} -E env NODE_PATH=${PAWTOWN_WEB_NODE}/node_modules")

  # The content, packed once per change of a file in it, beside the program.
  file(GLOB_RECURSE content_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/content/*")
  set(font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf)
  add_custom_command(OUTPUT "${out}/pawtown.data" "${out}/pawtown.data.js"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${out}"
    COMMAND python3 /usr/share/emscripten/tools/file_packager.py "${out}/pawtown.data"
      --preload "${CMAKE_SOURCE_DIR}/content@/content" "${font}@${font}"
      --js-output=${out}/pawtown.data.js --no-node
    DEPENDS ${content_files} ${font} VERBATIM)
  add_custom_command(OUTPUT "${out}/index.html"
    COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_SOURCE_DIR}/web/index.html" "${out}/index.html"
    DEPENDS "${CMAKE_SOURCE_DIR}/web/index.html" VERBATIM)
  add_custom_target(pawtown_web_files ALL
    DEPENDS "${out}/pawtown.data" "${out}/pawtown.data.js" "${out}/index.html")
  add_dependencies(pawtown_web pawtown_web_files)
endfunction()
