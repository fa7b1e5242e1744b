# The table's page parts, built with the browser build (included by cmake/web.cmake): the
# table's client (table.js, served by the table as the page's mudglider.js), its service worker
# (table_sw.js, served as sw.js) and the small
# rasteriser module it draws with (table_raster.js and .wasm, the font packed in), beside the
# game's page at the top of build-web/.
add_executable(table_raster ${CMAKE_SOURCE_DIR}/platform/table/page/table_raster.cpp)
target_link_libraries(table_raster PRIVATE mg_platform_shared)
add_dependencies(table_raster web_data)
target_link_options(table_raster PRIVATE
  -sENVIRONMENT=web -sMODULARIZE=1 -sEXPORT_NAME=createTableRaster -sALLOW_MEMORY_GROWTH=0
  -sEXPORTED_RUNTIME_METHODS=HEAPU8,HEAP32
  "SHELL:--embed-file ${WEB_FONT}@/data/default8x16.psf")
set_property(TARGET table_raster APPEND PROPERTY LINK_DEPENDS ${WEB_FONT})
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/table.js
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/platform/table/page/table.js ${CMAKE_BINARY_DIR}/table.js
  DEPENDS ${CMAKE_SOURCE_DIR}/platform/table/page/table.js)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/table_sw.js
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/platform/table/page/table_sw.js ${CMAKE_BINARY_DIR}/table_sw.js
  DEPENDS ${CMAKE_SOURCE_DIR}/platform/table/page/table_sw.js)
add_custom_target(table_page ALL DEPENDS ${CMAKE_BINARY_DIR}/table.js ${CMAKE_BINARY_DIR}/table_sw.js table_raster)
