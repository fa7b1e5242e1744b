# The hall's tests: its rules (pure code), and the real hall with real tables over HTTP and
# WebSocket on 127.0.0.1.
add_executable(hall_rules_test ${CMAKE_SOURCE_DIR}/tests/hall/hall_rules_test.cpp)
target_link_libraries(hall_rules_test PRIVATE mg_hall_rules GTest::gtest_main)
gtest_discover_tests(hall_rules_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 60)

add_executable(hall_process_test ${CMAKE_SOURCE_DIR}/tests/hall/hall_process_test.cpp)
target_link_libraries(hall_process_test PRIVATE mg_table_rules Boost::headers Threads::Threads GTest::gtest_main)
target_compile_definitions(hall_process_test PRIVATE MG_RUN_DIR="${RUN_DIR}" MG_HALL_PROGRAM="$<TARGET_FILE:mudglider-hall>"
  MG_TABLE_PROGRAM="$<TARGET_FILE:mudglider-table>")
add_dependencies(hall_process_test mudglider-hall mudglider-table run_folder)
gtest_discover_tests(hall_process_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 180 LABELS table)

# The hall's manual page reads without a warning.
add_test(NAME man_page_mudglider-hall
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/man_page_test.sh ${CMAKE_BINARY_DIR}/mudglider-hall.6)

# The hall's measures (a program run by hand; make bench runs every *_bench).
add_executable(hall_bench ${CMAKE_SOURCE_DIR}/tests/hall/hall_bench.cpp)
target_link_libraries(hall_bench PRIVATE mg_table_rules Boost::headers Threads::Threads)
target_compile_definitions(hall_bench PRIVATE MG_RUN_DIR="${RUN_DIR}" MG_HALL_PROGRAM="$<TARGET_FILE:mudglider-hall>"
  MG_TABLE_PROGRAM="$<TARGET_FILE:mudglider-table>")
add_dependencies(hall_bench mudglider-hall mudglider-table run_folder)

# The hall's command line.
add_test(NAME hall_command_line
         COMMAND bash ${CMAKE_SOURCE_DIR}/tests/hall/hall_command_line_test.sh $<TARGET_FILE:mudglider-hall> ${PROJECT_VERSION})
