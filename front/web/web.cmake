# The web build: the same runtime, game and renderer compiled by emscripten into two programs,
#   page.js + page.wasm + page.data   the game as a web page (index.html loads it), and
#   sortie.js + sortie.wasm            the command-line executable under node (drive, autoplay),
# and the tests that drive both. Configured by scripts/web.sh with emcmake; the root CMakeLists
# hands over to this file when the compiler is emscripten.
#
# Debian's emscripten has a frozen system library without any ports, so every library comes
# from this machine: SQLite from its amalgamation (SORTIE_SQLITE_DIR, made by the set-up from
# Debian's source package), the header-only ones (json, glm, CLI11, stb) from /usr/include.

enable_language(C)
set(SORTIE_SQLITE_DIR "" CACHE PATH "Folder holding sqlite3.c and sqlite3.h (the amalgamation)")
set(SORTIE_HOST_INCLUDE /usr/include CACHE PATH "Where the header-only libraries are installed")
if(NOT EXISTS "${SORTIE_SQLITE_DIR}/sqlite3.c")
  message(FATAL_ERROR "The web build needs SQLite's amalgamation: -DSORTIE_SQLITE_DIR=DIR with "
                      "DIR/sqlite3.c (scripts/web.sh makes one)")
endif()

# Only the header-only libraries of the host: putting all of /usr/include on the path would
# bring the host's C library headers in front of emscripten's.
set(host_headers ${CMAKE_BINARY_DIR}/host_headers)
foreach(lib nlohmann glm CLI stb)
  if(NOT EXISTS ${SORTIE_HOST_INCLUDE}/${lib})
    message(FATAL_ERROR "The web build needs ${SORTIE_HOST_INCLUDE}/${lib} (scripts/setup.sh installs it)")
  endif()
  file(MAKE_DIRECTORY ${host_headers})
  file(CREATE_LINK ${SORTIE_HOST_INCLUDE}/${lib} ${host_headers}/${lib} SYMBOLIC)
endforeach()

set(web_dir ${CMAKE_SOURCE_DIR}/front/web)
# One optimisation level for everything; exceptions on, because the runtime's callback boundary
# catches a missing reference and goes on.
set(web_flags -O2 -fexceptions)
set(CMAKE_CXX_FLAGS_RELEASE "-DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-DNDEBUG")
add_compile_options(${web_flags})
add_link_options(${web_flags})

add_library(sortie_sqlite STATIC ${SORTIE_SQLITE_DIR}/sqlite3.c)
target_include_directories(sortie_sqlite SYSTEM PUBLIC ${SORTIE_SQLITE_DIR})
# One thread; the store never shares a connection between threads here.
target_compile_definitions(sortie_sqlite PRIVATE SQLITE_THREADSAFE=0 SQLITE_OMIT_LOAD_EXTENSION)
target_compile_options(sortie_sqlite PRIVATE -w)

# Every source of ours sees the portability header first and the compat folder's <coroutine>.
add_library(sortie_web_compat INTERFACE)
target_include_directories(sortie_web_compat SYSTEM INTERFACE ${web_dir}/compat ${host_headers})
target_compile_options(sortie_web_compat INTERFACE
                       "SHELL:-include ${web_dir}/compat/portability.h")
target_compile_definitions(sortie_web_compat INTERFACE GLM_FORCE_XYZW_ONLY GLM_ENABLE_EXPERIMENTAL)
# clang 14 finds the aliased names and still says the experimental ones are going away.
target_compile_options(sortie_web_compat INTERFACE -Wno-deprecated-experimental-coroutine)

function(web_sources out)
  set(all)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND all ${s})
  endforeach()
  list(FILTER all EXCLUDE REGEX "_test\\.cpp$")
  set(${out} ${all} PARENT_SCOPE)
endfunction()

web_sources(core_src platform/core)
add_library(sortie_core STATIC ${core_src})
target_include_directories(sortie_core PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(sortie_core PUBLIC sortie_web_compat sortie_sqlite)

web_sources(modules_src platform/modules)
add_library(sortie_modules STATIC ${modules_src})
target_link_libraries(sortie_modules PUBLIC sortie_core)

web_sources(kits_src kits)
add_library(sortie_kits STATIC ${kits_src})
target_link_libraries(sortie_kits PUBLIC sortie_modules)

web_sources(game_src shell missions menu garage ads ui game)
add_library(sortie_game STATIC ${game_src})
target_link_libraries(sortie_game PUBLIC sortie_kits)

web_sources(app_src app)
add_library(sortie_app STATIC ${app_src})
target_link_libraries(sortie_app PUBLIC sortie_game)
# The executable under node reads the source tree's data through the host's file system.
target_compile_definitions(sortie_app PUBLIC SORTIE_SCENES_DIR="${CMAKE_SOURCE_DIR}/scenes"
                                             SORTIE_BUILD_DIR="${CMAKE_BINARY_DIR}"
                                             SORTIE_DATA_FROM_BIN="../share/sortie")

web_sources(render_src front/render)
list(FILTER render_src EXCLUDE REGEX "test_context\\.cpp$")
add_library(sortie_render STATIC ${render_src})
target_link_libraries(sortie_render PUBLIC sortie_modules)

web_sources(front_web_src front/web)
# The speaker mixes as the desktop one does.
list(APPEND front_web_src ${CMAKE_SOURCE_DIR}/front/desktop/mixer.cpp)
add_library(sortie_front_web STATIC ${front_web_src})
target_link_libraries(sortie_front_web PUBLIC sortie_render)

# The command-line executable under node: the host's files through NODERAWFS, so `sortie drive
# tests/game/x.drive` reads and writes what the native one does.
add_executable(sortie ${CMAKE_SOURCE_DIR}/main/main.cpp)
target_link_libraries(sortie PRIVATE sortie_app)
target_link_options(sortie PRIVATE -sNODERAWFS=1 -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1)
set_target_properties(sortie PROPERTIES SUFFIX ".js")

# The page. Its data (scenes and assets) is packed into page.data and mounted at /data.
web_sources(page_src main/web)
add_executable(page ${page_src})
target_link_libraries(page PRIVATE sortie_front_web sortie_app)
set(page_exports "['FS','ccall','cwrap','UTF8ToString','addRunDependency','removeRunDependency']")
target_link_options(page PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1
  -lopenal -lidbfs.js
  "SHELL:-sEXPORTED_RUNTIME_METHODS=${page_exports}"
  "SHELL:-sEXPORTED_FUNCTIONS=['_main','_sortie_page_probe']"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/scenes@/data/scenes"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/data/assets"
  "SHELL:--js-library ${web_dir}/page_library.js")
# The packed data is made at link time, so a changed scene or asset must link the page again.
file(GLOB_RECURSE page_data CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/scenes/* ${CMAKE_SOURCE_DIR}/assets/*)
set_target_properties(page PROPERTIES SUFFIX ".js" LINK_DEPENDS
                      "${web_dir}/page_library.js;${page_data}")
# Our own page around it (emscripten's HTML output goes through a minifier that fails here).
add_custom_command(TARGET page POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy ${web_dir}/index.html ${CMAKE_BINARY_DIR}/index.html)

enable_testing()
include(${web_dir}/web_tests.cmake)
