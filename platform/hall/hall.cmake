# The hall (mudglider-hall): a landing page that opens tables, each its own mudglider-table
# process handed its pages' connections. Its own library and program; it links nothing of the
# game or of the table. Installed and packaged by cmake/packaging.cmake.
add_library(mg_hall_rules STATIC platform/hall/hall_rules.cpp platform/hall/hall_request.cpp)
target_include_directories(mg_hall_rules PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(mg_hall_rules PUBLIC Boost::headers)
target_compile_definitions(mg_hall_rules PUBLIC BOOST_ASIO_NO_DEPRECATED BOOST_BEAST_USE_STD_STRING_VIEW)
add_library(mg_hall STATIC platform/hall/hall_http.cpp platform/hall/hall_tables.cpp platform/hall/hall_landing.cpp)
target_link_libraries(mg_hall PUBLIC mg_hall_rules Threads::Threads)
add_executable(mudglider-hall platform/hall/hall_main.cpp)
target_link_libraries(mudglider-hall PRIVATE mg_hall)
target_compile_definitions(mudglider-hall PRIVATE MG_VERSION="${PROJECT_VERSION}"
  MG_HALL_TABLE_PROGRAM="${MG_PROGRAM_FULL_DIR}/mudglider-table")
