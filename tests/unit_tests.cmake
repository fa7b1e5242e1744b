# The unit and scenario tests on the headless back end, one folder for each folder of the game's
# sources (console/, core/, screens/, platform/'s shared code) and scenario/ for the whole game
# played long or with its files gone wrong; a test file still at tests/ is built too. Both the
# host's build and the browser's build their tests from this list (MG_UNIT_TEST_SOURCES).
file(GLOB MG_UNIT_TEST_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/tests/*_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/console/*_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/core/*_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/screens/*_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/platform/*_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/scenario/*_test.cpp)
