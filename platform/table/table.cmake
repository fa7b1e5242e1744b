# The network table: its library and program (mudglider-table), installed and packaged by
# cmake/packaging.cmake. Its page files come from the browser build (build-web/, see
# platform/table/page/page.cmake); an installed table looks for them in
# share/games/mudglider/page/, which `make install` fills when it is told where a browser build
# is (-DMG_TABLE_PAGE_FROM=/path/to/build-web).
find_package(Boost 1.74 REQUIRED)
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET libqrencode)

set(MG_TABLE_PAGE_INSTALL_DIR ${MG_DATA_INSTALL_DIR}/page)
# Its messages and rules, pure code (tests, benchmarks and the fuzz target use them too), and
# the back end over them.
add_library(mg_table_rules STATIC platform/table/protocol.cpp platform/table/seats.cpp
            platform/table/host_names.cpp)
target_link_libraries(mg_table_rules PUBLIC Boost::headers)
target_include_directories(mg_table_rules PUBLIC ${CMAKE_SOURCE_DIR})
add_library(mg_table STATIC platform/table/table.cpp platform/table/table_http.cpp
            platform/table/table_pages.cpp platform/table/table_seats.cpp platform/table/host_display.cpp)
target_include_directories(mg_table PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(mg_table PUBLIC mg_table_rules mg_browser_input Boost::headers Threads::Threads
                      PkgConfig::QRENCODE)
# Boost's settings are public: whatever includes the table's state (its connection fuzz
# target) must see Boost's types as the table does.
target_compile_definitions(mg_table PRIVATE MG_TABLE_PAGE_DIR="${MG_DATA_DIR}/page"
  PUBLIC BOOST_ASIO_NO_DEPRECATED BOOST_BEAST_USE_STD_STRING_VIEW)
add_executable(mudglider-table main.cpp)
target_link_libraries(mudglider-table PRIVATE mg_screens mg_core mg_console mg_table)
set(MG_TABLE_PAGE_FROM "" CACHE PATH "A browser build (build-web) whose page the installed table serves")
if(MG_TABLE_PAGE_FROM)
  list(TRANSFORM BROWSER_PAGE_MODULES PREPEND ${MG_TABLE_PAGE_FROM}/ OUTPUT_VARIABLE table_page_modules)
  install(FILES ${MG_TABLE_PAGE_FROM}/table.html ${table_page_modules}
                ${MG_TABLE_PAGE_FROM}/table.js ${MG_TABLE_PAGE_FROM}/table_raster.js
                ${MG_TABLE_PAGE_FROM}/table_raster.wasm
          DESTINATION ${MG_TABLE_PAGE_INSTALL_DIR} COMPONENT table)
endif()
