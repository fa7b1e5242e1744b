# The hall in Chromium, from the browser build (make test-web): the native build's mudglider-hall
# and mudglider-table serving this build's page.
set(MG_NATIVE_BUILD ${CMAKE_SOURCE_DIR}/build CACHE PATH "The native build whose programs the browser tests drive")
set(MG_HALL_TEST_ENVIRONMENT
  "MG_WEB_BUILD=${CMAKE_BINARY_DIR};MG_TABLE_PROGRAM=${MG_NATIVE_BUILD}/mudglider-table;MG_HALL_PROGRAM=${MG_NATIVE_BUILD}/mudglider-hall")
add_test(NAME web_hall_chromium
  COMMAND ${NODE_EXECUTABLE} --test ${CMAKE_SOURCE_DIR}/tests/web/hall_e2e.mjs)
set_tests_properties(web_hall_chromium PROPERTIES ENVIRONMENT "${MG_HALL_TEST_ENVIRONMENT}"
  TIMEOUT 300 LABELS e2e)
# Two halls behind nginx over HTTPS, configured by docs/hall-nginx.conf.
add_test(NAME web_hall_proxy_chromium
  COMMAND ${NODE_EXECUTABLE} --test ${CMAKE_SOURCE_DIR}/tests/web/hall_proxy_e2e.mjs)
set_tests_properties(web_hall_proxy_chromium PROPERTIES ENVIRONMENT "${MG_HALL_TEST_ENVIRONMENT}"
  TIMEOUT 120 LABELS e2e)
