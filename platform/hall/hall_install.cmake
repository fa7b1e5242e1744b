# The hall's package (mudglider-hall): its program, manual page, systemd unit and docs. It runs
# the table's program, so it depends on the table's package of the same version (and the
# data's, as every program's package does). Included by
# cmake/packaging.cmake.
set(MG_HALL_DOC_INSTALL_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/mudglider-hall)
set(MG_HALL_DOC_DIR ${CMAKE_INSTALL_FULL_DATAROOTDIR}/doc/mudglider-hall)
mg_man_page(mudglider-hall ${CMAKE_SOURCE_DIR}/docs/mudglider-hall.6.in)
add_custom_target(hall_packaged_files ALL DEPENDS ${MG_MAN_PAGE_mudglider-hall})
configure_file(${CMAKE_SOURCE_DIR}/tools/mudglider-hall.service.in ${CMAKE_BINARY_DIR}/mudglider-hall.service @ONLY)
add_dependencies(installed_files mudglider-hall)
install(TARGETS mudglider-hall RUNTIME DESTINATION ${MG_PROGRAM_DIR} COMPONENT hall)
install(FILES ${MG_MAN_PAGE_mudglider-hall} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT hall)
install(FILES ${CMAKE_BINARY_DIR}/mudglider-hall.service DESTINATION lib/systemd/system COMPONENT hall)
install(FILES ${CMAKE_SOURCE_DIR}/docs/hall.md ${CMAKE_SOURCE_DIR}/docs/hall-nginx.conf
        DESTINATION ${MG_HALL_DOC_INSTALL_DIR} COMPONENT hall)
list(APPEND MG_PACKAGED_COMPONENTS hall)
set(MG_DEB_NAME_hall mudglider-hall)
set(CPACK_DEBIAN_HALL_PACKAGE_NAME mudglider-hall)
set(CPACK_DEBIAN_HALL_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_HALL_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_HALL_PACKAGE_DEPENDS "mudglider-data (= ${MG_DEB_VERSION}), mudglider-table (= ${MG_DEB_VERSION})")
set(CPACK_DEBIAN_HALL_DESCRIPTION "horse-race betting game for one to five players - hall
Mud Glider is a horse-race betting game for one to five players, in the style
of a DOS game of 1990, here served to web browsers.

This package serves a landing page where anyone opens a network table with
one button and tells friends its code; each table is a mudglider-table
process of its own. It comes with a systemd unit, for a server behind an
HTTPS proxy.")
