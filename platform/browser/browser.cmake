# What the browser's two pages share, the game's own (platform/web/) and a network table's
# (platform/table/page/): the translation of the browser's keys and mouse reports into the
# game's (web_input), and, in the browser build, the page shell (index.html's template and the
# page's modules, platform/browser/page/) and the console font both pages draw with.

# The page's modules, which both pages serve as they are.
set(BROWSER_PAGE_MODULES page.js page_input.js page_taps.js page_text.js page_caller.js page_files.js
                         page_folder.js)

if(NOT EMSCRIPTEN)
  # The native build: the input translation for the network table and its tests.
  add_library(mg_browser_input STATIC ${CMAKE_SOURCE_DIR}/platform/browser/web_input.cpp)
  target_link_libraries(mg_browser_input PUBLIC mg_platform_shared)
  return()
endif()

# Node.js runs the build's tools and the browser tests of both pages.
find_program(NODE_EXECUTABLE NAMES node nodejs REQUIRED)
set(BROWSER_PAGE_DIR ${CMAKE_SOURCE_DIR}/platform/browser/page)
set(BROWSER_INPUT_SOURCES ${CMAKE_SOURCE_DIR}/platform/browser/web_input.cpp)

# The system's code-page-437 console font (Debian's console-data), unpacked into data/.
set(MG_CONSOLE_FONT /usr/share/consolefonts/default8x16.psf.gz CACHE FILEPATH
    "The gzipped PSF console font the page draws with")
if(NOT EXISTS ${MG_CONSOLE_FONT})
  message(FATAL_ERROR "No console font at ${MG_CONSOLE_FONT}: install console-data "
                      "(tools/install-deps.sh --web) or set MG_CONSOLE_FONT")
endif()
set(BROWSER_FONT ${CMAKE_BINARY_DIR}/data/default8x16.psf)
add_custom_command(OUTPUT ${BROWSER_FONT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/data
  COMMAND sh -c "gzip -dc \"$0\" > \"$1.part\" && mv \"$1.part\" \"$1\"" ${MG_CONSOLE_FONT} ${BROWSER_FONT}
  DEPENDS ${MG_CONSOLE_FONT}
  COMMENT "Unpacking the console font"
  VERBATIM)
add_custom_target(browser_font DEPENDS ${BROWSER_FONT})

# The page's modules, copied to the top of the build folder.
set(BROWSER_PAGE_MODULE_FILES)
foreach(name ${BROWSER_PAGE_MODULES})
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${BROWSER_PAGE_DIR}/${name} ${CMAKE_BINARY_DIR}/${name}
    DEPENDS ${BROWSER_PAGE_DIR}/${name})
  list(APPEND BROWSER_PAGE_MODULE_FILES ${CMAKE_BINARY_DIR}/${name})
endforeach()
add_custom_target(browser_page_modules ALL DEPENDS ${BROWSER_PAGE_MODULE_FILES})

# mg_page_shell(OUT PROGRAM DATA [PRELOAD...]): the page's HTML, OUT at the top of the build
# folder, told to load the script PROGRAM after fetching DATA ("" for none), with the browser
# told early of the PRELOAD files.
function(mg_page_shell out program data)
  list(JOIN ARGN "|" preloads)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${out}
    COMMAND ${CMAKE_COMMAND} -DTEMPLATE=${BROWSER_PAGE_DIR}/index.html -DOUT=${CMAKE_BINARY_DIR}/${out}
            -DPROGRAM=${program} -DDATA=${data} "-DPRELOADS=${preloads}"
            -P ${CMAKE_SOURCE_DIR}/platform/browser/page_shell.cmake
    DEPENDS ${BROWSER_PAGE_DIR}/index.html ${CMAKE_SOURCE_DIR}/platform/browser/page_shell.cmake
    VERBATIM)
endfunction()
