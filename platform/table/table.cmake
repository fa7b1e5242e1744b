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
            platform/table/table_pages.cpp platform/table/table_seats.cpp platform/table/table_host_keys.cpp
            platform/table/host_display.cpp platform/table/table_hall.cpp)
target_include_directories(mg_table PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(mg_table PUBLIC mg_table_rules mg_browser_input Boost::headers Threads::Threads
                      PkgConfig::QRENCODE)
# Boost's settings are public: whatever includes the table's state (its connection fuzz
# target) must see Boost's types as the table does.
target_compile_definitions(mg_table PRIVATE
  MG_TABLE_PAGE_DIR="${MG_DATA_DIR}/page"
  # A table run from the build tree serves the browser build beside it (build-web).
  MG_BUILD_TREE="${CMAKE_BINARY_DIR}" MG_SOURCE_TREE="${CMAKE_SOURCE_DIR}"
  PUBLIC BOOST_ASIO_NO_DEPRECATED BOOST_BEAST_USE_STD_STRING_VIEW)
add_executable(mudglider-table main.cpp)
target_link_libraries(mudglider-table PRIVATE mg_screens mg_core mg_console mg_table)
set(MG_TABLE_PAGE_FROM "" CACHE PATH "A browser build (build-web) whose page the installed table serves")
if(MG_TABLE_PAGE_FROM)
  # The files the table serves (the list in table_state.h), the page's licences among them.
  set(table_page_files table.html ${BROWSER_PAGE_MODULES} table.js table_raster.js table_raster.wasm
      table_sw.js manifest.webmanifest favicon.ico icon-180.png icon-192.png icon-512.png
      icon-maskable-512.png licences.txt)
  list(TRANSFORM table_page_files PREPEND ${MG_TABLE_PAGE_FROM}/)
  install(FILES ${table_page_files}
          DESTINATION ${MG_TABLE_PAGE_INSTALL_DIR} COMPONENT table)
endif()
