# The table's page, built with the browser build (included by CMakeLists.txt after the game's
# page): the browser's page shell told to load the table's client (table.html, which the table
# serves as its page), the client itself (table.js), its service worker (table_sw.js, served as
# sw.js: it keeps nothing, a table is played live), and the small rasteriser module it draws
# with (table_raster.js and .wasm, the font packed in), beside the game's page at the top of
# build-web/. The client needs no data file: the table sends the cells.
mg_page_shell(table.html table.js "" table.js table_raster.js table_raster.wasm)
add_executable(table_raster ${CMAKE_SOURCE_DIR}/platform/table/page/table_raster.cpp)
target_link_libraries(table_raster PRIVATE mg_platform_shared)
add_dependencies(table_raster browser_font)
target_link_options(table_raster PRIVATE
  -sENVIRONMENT=web -sMODULARIZE=1 -sEXPORT_NAME=createTableRaster -sALLOW_MEMORY_GROWTH=0
  -sEXPORTED_RUNTIME_METHODS=HEAPU8,HEAP32
  "SHELL:--embed-file ${BROWSER_FONT}@/data/default8x16.psf")
set_property(TARGET table_raster APPEND PROPERTY LINK_DEPENDS ${BROWSER_FONT})
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/table.js
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/platform/table/page/table.js ${CMAKE_BINARY_DIR}/table.js
  DEPENDS ${CMAKE_SOURCE_DIR}/platform/table/page/table.js)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/table_sw.js
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/platform/table/page/table_sw.js ${CMAKE_BINARY_DIR}/table_sw.js
  DEPENDS ${CMAKE_SOURCE_DIR}/platform/table/page/table_sw.js)
add_custom_target(table_page ALL DEPENDS ${CMAKE_BINARY_DIR}/table.html ${CMAKE_BINARY_DIR}/table.js ${CMAKE_BINARY_DIR}/table_sw.js table_raster)
add_dependencies(table_page browser_page_modules)

# The network table with several Chromium pages: the native build's mudglider-table (make
# test-web builds it) serving this build's page.
set(MG_NATIVE_BUILD ${CMAKE_SOURCE_DIR}/build CACHE PATH "The native build whose mudglider-table the browser tests drive")
add_test(NAME web_table_chromium
  COMMAND ${NODE_EXECUTABLE} --test ${CMAKE_SOURCE_DIR}/tests/web/table_e2e.mjs)
set_tests_properties(web_table_chromium PROPERTIES
  ENVIRONMENT "MG_WEB_BUILD=${CMAKE_BINARY_DIR};MG_TABLE_PROGRAM=${MG_NATIVE_BUILD}/mudglider-table"
  TIMEOUT 300 LABELS e2e)
# The same behind nginx over HTTPS, configured by docs/table-nginx.conf.
add_test(NAME web_table_proxy_chromium
  COMMAND ${NODE_EXECUTABLE} --test ${CMAKE_SOURCE_DIR}/tests/web/table_proxy_e2e.mjs)
set_tests_properties(web_table_proxy_chromium PROPERTIES
  ENVIRONMENT "MG_WEB_BUILD=${CMAKE_BINARY_DIR};MG_TABLE_PROGRAM=${MG_NATIVE_BUILD}/mudglider-table"
  TIMEOUT 120 LABELS e2e)
