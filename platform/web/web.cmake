# The browser build's game, configured with emscripten's emcmake into build-web/ (make web): the
# page (index.html, the page's modules from platform/browser/, mudglider.js, mudglider.wasm and
# mudglider.data, the packed screen images and console font) at the top of the build folder, ready to be served as it is; the
# unit and scenario tests that need no host permissions, pipes or child processes, built as one
# WebAssembly program run under node; and the pixel tool the browser tests compare the canvas
# with.
#
# Emscripten's prebuilt system libraries are used as they are (no ports): the canvas is drawn
# through the page's JavaScript, the game's blocking waits suspend the program (ASYNCIFY), and
# exceptions are emscripten's own (-fexceptions: they cross the suspended frames).

# Node of 18 and later fetch the .wasm with fetch(), which cannot read a file.
set(WEB_NODE ${NODE_EXECUTABLE} --no-experimental-fetch)

add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# The page is built for size: its code is most of what a phone downloads before the first screen.
set(MG_WEB_OPTIMIZE -Oz -flto CACHE STRING "The optimisation level of the browser build")
add_compile_options(${MG_WEB_OPTIMIZE})
add_link_options(${MG_WEB_OPTIMIZE})

# The page's game folder (--dir) is kept in IndexedDB by the page (page.js); the images come with the page,
# in /data.
set(MG_CORE_PLACES MG_DATA_DIR="/data" MG_DATA_FROM_PROGRAM="/data")
include(${CMAKE_SOURCE_DIR}/cmake/layers.cmake)

# Programs run at build time and by the tests, under node with the host's own files.
function(mg_node_program name)
  add_executable(${name} ${ARGN})
  target_link_options(${name} PRIVATE -sNODERAWFS=1 -sENVIRONMENT=node -sEXIT_RUNTIME=1
                      -sALLOW_MEMORY_GROWTH=1)
endfunction()

# The screen images, compiled by the image tool itself.
mg_node_program(scnimage tools/scnimage.cpp)
target_include_directories(scnimage PRIVATE ${CMAKE_SOURCE_DIR})

set(WEB_DATA_DIR ${CMAKE_BINARY_DIR}/data)
set(WEB_DATA_FILES)
foreach(n 1 2 3 4 5)
  set(out ${WEB_DATA_DIR}/GLID${n}.SCN)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_DATA_DIR}
    COMMAND ${WEB_NODE} $<TARGET_FILE:scnimage> compile ${CMAKE_SOURCE_DIR}/data/GLID${n}.txt
            ${CMAKE_SOURCE_DIR}/data/GLID${n}.col ${out}
    DEPENDS scnimage ${CMAKE_SOURCE_DIR}/data/GLID${n}.txt ${CMAKE_SOURCE_DIR}/data/GLID${n}.col
    COMMENT "Compiling screen image GLID${n}.SCN")
  list(APPEND WEB_DATA_FILES ${out})
endforeach()

# The console font both pages draw with (platform/browser/browser.cmake).
set(WEB_FONT ${BROWSER_FONT})
list(APPEND WEB_DATA_FILES ${WEB_FONT})
add_custom_target(web_data DEPENDS ${WEB_DATA_FILES})

# The game's page: the browser's page shell told to load the game (its data first), its
# modules, and the manifest that makes it an installable app.
mg_page_shell(index.html mudglider.js mudglider.data mudglider.data mudglider.js mudglider.wasm)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/manifest.webmanifest
  COMMAND ${CMAKE_COMMAND} -E copy ${BROWSER_PAGE_DIR}/manifest.webmanifest ${CMAKE_BINARY_DIR}/manifest.webmanifest
  DEPENDS ${BROWSER_PAGE_DIR}/manifest.webmanifest)
add_custom_target(web_page ALL DEPENDS ${CMAKE_BINARY_DIR}/index.html ${CMAKE_BINARY_DIR}/manifest.webmanifest)
add_dependencies(web_page browser_page_modules)

add_executable(mudglider main.cpp platform/web/web.cpp ${BROWSER_INPUT_SOURCES})
target_link_libraries(mudglider PRIVATE mg_screens mg_core mg_console mg_platform_shared)
add_dependencies(mudglider web_data web_page)
target_link_options(mudglider PRIVATE
  -sENVIRONMENT=web -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536 -sEXIT_RUNTIME=1
  -sALLOW_MEMORY_GROWTH=1 -sFORCE_FILESYSTEM=1 -sMALLOC=emmalloc
  # The page starts main() itself, to learn its status when it returns after its last wait.
  -sINVOKE_RUN=0 -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_web_readable_game_file
  -sEXPORTED_RUNTIME_METHODS=ccall,allocateUTF8,UTF8ToString,addRunDependency,removeRunDependency
  "SHELL:--preload-file ${WEB_DATA_DIR}@/data")
set_property(TARGET mudglider APPEND PROPERTY LINK_DEPENDS ${WEB_DATA_FILES})

# The icons (the main menu's trophy drawn by the rasteriser), the licences, and the service
# worker that keeps every file of the page for offline play, versioned by their contents.
set(WEB_BUILD_TOOLS ${CMAKE_SOURCE_DIR}/platform/web/build)
set(WEB_ICONS icon-180.png icon-192.png icon-512.png icon-maskable-512.png favicon.ico)
list(TRANSFORM WEB_ICONS PREPEND ${CMAKE_BINARY_DIR}/ OUTPUT_VARIABLE WEB_ICON_FILES)
add_custom_command(OUTPUT ${WEB_ICON_FILES}
  COMMAND ${NODE_EXECUTABLE} ${WEB_BUILD_TOOLS}/make_icons.mjs $<TARGET_FILE:web_frame> ${WEB_FONT}
          ${WEB_DATA_DIR}/GLID3.SCN ${CMAKE_BINARY_DIR}
  DEPENDS web_frame ${WEB_BUILD_TOOLS}/make_icons.mjs ${WEB_DATA_DIR}/GLID3.SCN ${WEB_FONT}
  COMMENT "Drawing the page's icons")
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/licences.txt
  COMMAND ${CMAKE_COMMAND} -DWHAT=licences -DOUT=${CMAKE_BINARY_DIR}/licences.txt
          -DLICENSE=${CMAKE_SOURCE_DIR}/LICENSE
          -DFONT_COPYRIGHT=/usr/share/doc/console-data/copyright
          -DGPL=/usr/share/common-licenses/GPL-2 -P ${WEB_BUILD_TOOLS}/page_files.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE ${WEB_BUILD_TOOLS}/page_files.cmake)
# Exactly the files to serve.
set(WEB_SERVED index.html ${BROWSER_PAGE_MODULES} manifest.webmanifest mudglider.js mudglider.wasm mudglider.data
    licences.txt ${WEB_ICONS})
list(TRANSFORM WEB_SERVED PREPEND ${CMAKE_BINARY_DIR}/ OUTPUT_VARIABLE WEB_SERVED_FILES)
list(JOIN WEB_SERVED "|" WEB_SERVED_LIST)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/sw.js
  COMMAND ${CMAKE_COMMAND} -DWHAT=sw -DOUT=${CMAKE_BINARY_DIR}/sw.js
          -DTEMPLATE=${BROWSER_PAGE_DIR}/sw.js "-DFILES=${WEB_SERVED_LIST}"
          -P ${WEB_BUILD_TOOLS}/page_files.cmake
  DEPENDS ${WEB_SERVED_FILES} mudglider ${BROWSER_PAGE_DIR}/sw.js
          ${WEB_BUILD_TOOLS}/page_files.cmake
  COMMENT "Versioning the service worker"
  VERBATIM)
add_custom_target(web_offline ALL DEPENDS ${CMAKE_BINARY_DIR}/sw.js)
add_dependencies(web_offline mudglider web_page)

# The files to serve and nothing else, in dist/ (make dist-web), made by every build: the
# browser tests serve this folder, so it is known to hold the whole page.
set(WEB_DIST ${CMAKE_BINARY_DIR}/dist)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/dist.made
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${WEB_DIST}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_DIST}
  COMMAND ${CMAKE_COMMAND} -E copy ${WEB_SERVED_FILES} ${CMAKE_BINARY_DIR}/sw.js ${WEB_DIST}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/dist.made
  DEPENDS ${WEB_SERVED_FILES} ${CMAKE_BINARY_DIR}/sw.js
  COMMENT "The page's files to serve in ${WEB_DIST}")
add_custom_target(dist ALL DEPENDS ${CMAKE_BINARY_DIR}/dist.made)
add_dependencies(dist web_offline)

# Tests: the unit and scenario tests in one program, so that the wasm build is linked once.
set(GTEST_ROOT_DIR /usr/src/googletest/googletest)
add_library(mg_gtest STATIC ${GTEST_ROOT_DIR}/src/gtest-all.cc ${GTEST_ROOT_DIR}/src/gtest_main.cc)
target_include_directories(mg_gtest SYSTEM PUBLIC ${GTEST_ROOT_DIR}/include PRIVATE ${GTEST_ROOT_DIR})
target_compile_definitions(mg_gtest PUBLIC GTEST_HAS_PTHREAD=0)
target_compile_options(mg_gtest PRIVATE -w)

set(RUN_DIR ${CMAKE_BINARY_DIR}/run)
add_custom_command(OUTPUT ${RUN_DIR}/.images
  COMMAND ${CMAKE_COMMAND} -E make_directory ${RUN_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy ${WEB_DATA_FILES} ${RUN_DIR}
  COMMAND ${CMAKE_COMMAND} -E touch ${RUN_DIR}/.images
  DEPENDS ${WEB_DATA_FILES})
add_custom_target(web_run_folder DEPENDS ${RUN_DIR}/.images)
add_dependencies(web_run_folder web_data)

# Every unit and scenario test file but those built on the host's own processes and file system:
# child processes, death tests, file modes and other users.
set(WEB_TESTS_NOT_BUILT faults record_file soak)
include(${CMAKE_SOURCE_DIR}/tests/unit_tests.cmake)
set(WEB_TEST_SOURCES ${MG_UNIT_TEST_SOURCES})
foreach(name ${WEB_TESTS_NOT_BUILT})
  list(FILTER WEB_TEST_SOURCES EXCLUDE REGEX "/${name}_test\\.cpp$")
endforeach()
mg_node_program(mudglider_web_tests tests/scenario.cpp ${WEB_TEST_SOURCES}
                tests/browser/web_input_test.cpp ${BROWSER_INPUT_SOURCES})
target_link_libraries(mudglider_web_tests PRIVATE mg_screens mg_core mg_console mg_headless
                      mg_platform_shared mg_gtest)
target_compile_definitions(mudglider_web_tests PRIVATE MG_RUN_DIR="${RUN_DIR}"
                           MG_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(mudglider_web_tests web_run_folder)

# The picture the rasteriser gives for a screen, for the browser tests' comparison.
mg_node_program(web_frame tests/web/web_frame.cpp)
target_link_libraries(web_frame PRIVATE mg_platform_shared)

enable_testing()
# Left out of the files built: a full disk made by a file size limit, a named pipe, the image
# tool run as a child process, a folder's file mode, the program's own place on the disk, and
# file names that are not UTF-8 (node's file system, as the browser's, holds names as text).
set(WEB_TESTS_LEFT_OUT SaveGame.AFullDisk* ConfigFile.SaveFromAMenuThatCannotWrite*
    LoadGame.FindsTheFileWhateverTheCaseTypedOrOnDisk* ImageFolder.ANamedPipe* ImageFolder.TheTool*
    ImageFolder.TheGameImageSources* FolderTree.EnteringMakesThePerUserFolderPrivate*
    GamePlaces.AProgramInItsBuildTree*)
list(JOIN WEB_TESTS_LEFT_OUT ":" WEB_TESTS_FILTER)
add_test(NAME web_unit_and_scenario
  COMMAND ${WEB_NODE} $<TARGET_FILE:mudglider_web_tests> --gtest_brief=1
          --gtest_filter=-${WEB_TESTS_FILTER})
# Where a tap lands on the page (page_taps.js), under node alone.
add_test(NAME web_taps_node COMMAND ${NODE_EXECUTABLE} --test ${CMAKE_SOURCE_DIR}/tests/web/taps_test.mjs)
# The page in headless Chromium, one test program per file: page_e2e.mjs is web_page_chromium.
foreach(name page folder touch app reader)
  set(test_name web_${name}_chromium)
  if(name STREQUAL "page")
    set(test_name web_page_chromium)
  endif()
  add_test(NAME ${test_name}
    COMMAND ${NODE_EXECUTABLE} --test ${CMAKE_SOURCE_DIR}/tests/web/${name}_e2e.mjs)
  set_tests_properties(${test_name} PROPERTIES
    ENVIRONMENT "MG_WEB_BUILD=${CMAKE_BINARY_DIR}" TIMEOUT 600 LABELS e2e)
endforeach()
