# The web build's tests, in ctest of build-web/: the page in headless chromium (skipped, with
# the reason, where there is none), and every mission script of tests/game/ under node, which
# must answer exactly as the native executable does.
set(SORTIE_NATIVE_SORTIE ${CMAKE_SOURCE_DIR}/build/sortie CACHE FILEPATH
    "The native executable the node build is compared with")
find_program(NODE_EXECUTABLE node REQUIRED)

add_test(NAME web.page COMMAND ${NODE_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/web/page_test.mjs
                               ${CMAKE_BINARY_DIR})
set_tests_properties(web.page PROPERTIES TIMEOUT 240 SKIP_RETURN_CODE 77
                     ENVIRONMENT "NODE_PATH=/usr/share/nodejs")

file(GLOB game_scripts CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/game/*.drive)
foreach(script ${game_scripts})
  get_filename_component(name ${script} NAME_WE)
  add_test(NAME web.same_as_native.${name}
           COMMAND sh ${CMAKE_SOURCE_DIR}/tests/web/same_as_native.sh ${SORTIE_NATIVE_SORTIE}
                   $<TARGET_FILE:sortie> ${CMAKE_SOURCE_DIR}/scenes ${script})
  set_tests_properties(web.same_as_native.${name} PROPERTIES TIMEOUT 120)
endforeach()
