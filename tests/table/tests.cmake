# The network table's tests: its messages and rules (pure code), and the real program driven
# over real WebSockets on 127.0.0.1 (its seats and turns, and the faults it must survive).
add_executable(table_protocol_test ${CMAKE_SOURCE_DIR}/tests/table/protocol_test.cpp)
target_link_libraries(table_protocol_test PRIVATE mg_table_rules GTest::gtest_main)
gtest_discover_tests(table_protocol_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 120)

add_executable(table_process_test ${CMAKE_SOURCE_DIR}/tests/table/table_process_test.cpp)
target_link_libraries(table_process_test PRIVATE mg_table_rules Boost::headers Threads::Threads GTest::gtest_main util)
target_compile_definitions(table_process_test PRIVATE MG_RUN_DIR="${RUN_DIR}"
  MG_TABLE_PROGRAM="$<TARGET_FILE:mudglider-table>")
add_dependencies(table_process_test mudglider-table run_folder)
gtest_discover_tests(table_process_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 180 LABELS table)

# The table attacked by strangers on 127.0.0.0/8: floods, wrong codes from many networks, held
# slots, a stalled host's terminal. Each floods the machine for a few seconds, so they run one
# at a time, alone.
add_executable(table_attack_test ${CMAKE_SOURCE_DIR}/tests/table/table_attack_test.cpp)
target_link_libraries(table_attack_test PRIVATE mg_table_rules Boost::headers Threads::Threads GTest::gtest_main util)
target_compile_definitions(table_attack_test PRIVATE MG_RUN_DIR="${RUN_DIR}"
  MG_TABLE_PROGRAM="$<TARGET_FILE:mudglider-table>")
add_dependencies(table_attack_test mudglider-table run_folder)
gtest_discover_tests(table_attack_test DISCOVERY_TIMEOUT 30
  PROPERTIES TIMEOUT 120 LABELS table RUN_SERIAL TRUE)

# The table's measures (make bench runs every *_bench).
add_executable(table_bench ${CMAKE_SOURCE_DIR}/tests/table/table_bench.cpp)
target_link_libraries(table_bench PRIVATE mg_table_rules Boost::headers Threads::Threads util)
target_compile_definitions(table_bench PRIVATE MG_RUN_DIR="${RUN_DIR}" MG_TABLE_PROGRAM="$<TARGET_FILE:mudglider-table>")
add_dependencies(table_bench mudglider-table run_folder)
