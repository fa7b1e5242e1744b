# Installing and packaging: what `cmake --install` (make install) puts in place, and the Debian
# packages CPack makes of it (make deb). Included from CMakeLists.txt after every program's
# target, so that each program present in this build is installed and packaged.
#
# Every file belongs to one component, and each component is one Debian package:
#   terminal  mudglider         the game in a terminal and its test card (ncursesw)
#   window    mudglider-window  the game in its own window (SDL2, the console font), with the
#                               desktop entry, the AppStream metainfo and the icons
#   table     mudglider-table   the network table, when this build has it
#   data      mudglider-data    the screen images, the default GLID.CFG and the README, which
#                               every program reads (architecture-independent)
# Files for the packages alone (each package's copyright and changelog) are left out of a plain
# install (EXCLUDE_FROM_ALL); the licence goes into a plain install only, as the packages carry
# it in their copyright files.

# The packager: the Debian packages' Maintainer. By default the one who signed the newest entry
# of the package's changelog; a packager who builds the packages sets MG_MAINTAINER.
set(MG_CHANGELOG ${CMAKE_SOURCE_DIR}/tools/debian/changelog)
file(STRINGS ${MG_CHANGELOG} MG_CHANGELOG_LINES)
list(GET MG_CHANGELOG_LINES 0 MG_CHANGELOG_TOP)
if(NOT MG_CHANGELOG_TOP MATCHES "^mudglider \\(([^)-]+)-([^)]+)\\) ")
  message(FATAL_ERROR "${MG_CHANGELOG}: the first line does not name a version of mudglider")
endif()
set(MG_DEB_UPSTREAM_VERSION ${CMAKE_MATCH_1})
set(MG_DEB_REVISION ${CMAKE_MATCH_2})
if(NOT MG_DEB_UPSTREAM_VERSION STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "${MG_CHANGELOG} begins with version ${MG_DEB_UPSTREAM_VERSION}, "
                      "the project is ${PROJECT_VERSION}: add an entry for this version")
endif()
set(MG_DEB_VERSION ${MG_DEB_UPSTREAM_VERSION}-${MG_DEB_REVISION})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${MG_CHANGELOG})
# The newest entry's signature line: " -- NAME <ADDRESS>  DAY, DD Mon YYYY HH:MM:SS +ZZZZ".
foreach(line IN LISTS MG_CHANGELOG_LINES)
  if(line MATCHES "^ -- (.+ <[^>]+>)  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9][0-9]:[0-9][0-9]:[0-9][0-9]) ([-+])([0-9][0-9][0-9][0-9])$")
    set(MG_CHANGELOG_SIGNER "${CMAKE_MATCH_1}")
    set(MG_RELEASE_DAY ${CMAKE_MATCH_2})
    set(MG_RELEASE_MONTH ${CMAKE_MATCH_3})
    set(MG_RELEASE_YEAR ${CMAKE_MATCH_4})
    set(release_time ${CMAKE_MATCH_5})
    set(release_zone ${CMAKE_MATCH_6}1 ${CMAKE_MATCH_7})
    break()
  endif()
endforeach()
if(NOT MG_CHANGELOG_SIGNER)
  message(FATAL_ERROR "${MG_CHANGELOG}: the newest entry has no signature line "
                      "(\" -- NAME <ADDRESS>  Sat, 26 Dec 2026 09:00:00 +0000\")")
endif()
set(MG_MAINTAINER "" CACHE STRING
    "The Debian packages' Maintainer, \"Name <address>\" (empty: the changelog's signer)")
set(MG_DEB_MAINTAINER "${MG_MAINTAINER}")
if(NOT MG_DEB_MAINTAINER)
  set(MG_DEB_MAINTAINER "${MG_CHANGELOG_SIGNER}")
endif()
# The release's date for the AppStream metainfo, as YYYY-MM-DD.
set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND months ${MG_RELEASE_MONTH} month)
math(EXPR month "${month} + 1")
string(REGEX REPLACE "^([0-9])$" "0\\1" month ${month})
string(REGEX REPLACE "^([0-9])$" "0\\1" MG_RELEASE_DAY ${MG_RELEASE_DAY})
set(MG_RELEASE_DATE ${MG_RELEASE_YEAR}-${month}-${MG_RELEASE_DAY})
# The release's time as seconds since 1970 (UTC): every file time in the packages is at most
# this, so that the same sources make the same packages (SOURCE_DATE_EPOCH, as a distribution's
# build gives it, wins). Days from the civil date by the era arithmetic of the proleptic
# Gregorian calendar.
if(DEFINED ENV{SOURCE_DATE_EPOCH} AND "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  set(MG_SOURCE_DATE_EPOCH $ENV{SOURCE_DATE_EPOCH})
else()
  # Each two-digit field as 1NN % 100: math() would read a leading 0 as octal.
  string(REPLACE ":" ";" release_time ${release_time})
  list(GET release_time 0 hours)
  list(GET release_time 1 minutes)
  list(GET release_time 2 seconds)
  list(GET release_zone 0 zone_sign)
  list(GET release_zone 1 zone)
  string(SUBSTRING ${zone} 0 2 zone_hours)
  string(SUBSTRING ${zone} 2 2 zone_minutes)
  math(EXPR month "1${month} % 100")
  math(EXPR day "1${MG_RELEASE_DAY} % 100")
  set(year ${MG_RELEASE_YEAR})
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR month_from_march "(${month} + 9) % 12")
  math(EXPR day_of_year "(153 * ${month_from_march} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  math(EXPR MG_SOURCE_DATE_EPOCH "${days} * 86400 + (1${hours} % 100) * 3600 + (1${minutes} % 100) * 60
                                  + 1${seconds} % 100
                                  - ${zone_sign} * ((1${zone_hours} % 100) * 3600 + (1${zone_minutes} % 100) * 60)")
endif()

# Where the project lives on the web, for the packages' Homepage and the software centre; and
# the address the main menu's screenshot (docs/window-main-menu.png) is served at. Neither is
# published yet: empty, they are left out.
set(MG_HOMEPAGE "" CACHE STRING "The project's web page (Homepage, AppStream url)")
set(MG_SCREENSHOT_URL "" CACHE STRING
    "The web address of docs/window-main-menu.png, for the software centre")
# The software centre's name for the game: its AppStream id and desktop entry.
set(MG_APP_ID io.github.mudglider.mudglider)

# ---- Manual pages, written by hand in docs/ (the build fills in the version and the folders),
# each installed gzipped as Debian keeps them. mudglider-window's page is the game's page
# under its own name (not a .so link: mudglider-window does not need the package holding
# mudglider.6).
set(MG_MAN_PAGES)
function(mg_man_page name source)
  set(MG_MAN_TITLE ${name})
  string(TOUPPER ${MG_MAN_TITLE} MG_MAN_TITLE)
  configure_file(${source} ${CMAKE_BINARY_DIR}/${name}.6 @ONLY)
  set(packed ${CMAKE_BINARY_DIR}/man/${name}.6.gz)
  add_custom_command(OUTPUT ${packed}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_BINARY_DIR}/${name}.6 ${CMAKE_BINARY_DIR}/man/${name}.6
    COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/man/${name}.6
    DEPENDS ${CMAKE_BINARY_DIR}/${name}.6
    COMMENT "Compressing the manual page ${name}.6" VERBATIM)
  set(MG_MAN_PAGES ${MG_MAN_PAGES} ${packed} PARENT_SCOPE)
  set(MG_MAN_PAGE_${name} ${packed} PARENT_SCOPE)
endfunction()
set(MG_DOC_DIR ${MG_README_FULL_DIR})
mg_man_page(mudglider ${CMAKE_SOURCE_DIR}/docs/mudglider.6.in)
mg_man_page(mudglider-termcheck ${CMAKE_SOURCE_DIR}/docs/mudglider-termcheck.6.in)
if(TARGET mudglider-window)
  mg_man_page(mudglider-window ${CMAKE_SOURCE_DIR}/docs/mudglider.6.in)
endif()
if(TARGET mudglider-table AND EXISTS ${CMAKE_SOURCE_DIR}/docs/mudglider-table.6.in)
  mg_man_page(mudglider-table ${CMAKE_SOURCE_DIR}/docs/mudglider-table.6.in)
endif()

# The README, gzipped where it goes under the distribution's own prefix, as Debian keeps any
# document over 4 kB; under any other prefix as it is.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(MG_README ${CMAKE_BINARY_DIR}/debian/README.md.gz)
  add_custom_command(OUTPUT ${MG_README}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_BINARY_DIR}/debian/README.md
    COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/debian/README.md
    DEPENDS ${CMAKE_SOURCE_DIR}/README.md
    COMMENT "Compressing the README" VERBATIM)
else()
  set(MG_README ${CMAKE_SOURCE_DIR}/README.md)
endif()

# The changelog, gzipped for each package's documentation.
set(MG_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/debian/changelog.Debian.gz)
add_custom_command(OUTPUT ${MG_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E copy ${MG_CHANGELOG} ${CMAKE_BINARY_DIR}/debian/changelog.Debian
  COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/debian/changelog.Debian
  DEPENDS ${MG_CHANGELOG}
  COMMENT "Compressing the package's changelog" VERBATIM)

# ---- The icons: the main menu's trophy cut from its image, as SVG and as PNG in the sizes the
# menus use, all drawn by the icon tool from the same cells.
add_executable(scnicon tools/scnicon.cpp)
target_include_directories(scnicon PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(scnicon PRIVATE ZLIB::ZLIB)
set(MG_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(MG_ICON ${MG_ICON_DIR}/scalable/mudglider.svg)
set(MG_ICON_SIZES 16 22 24 32 48 64 128 256)
set(icon_arguments)
set(icon_folders ${MG_ICON_DIR}/scalable)
set(MG_ICON_PNGS)
foreach(size ${MG_ICON_SIZES})
  list(APPEND icon_arguments ${size} ${MG_ICON_DIR}/${size}x${size}/mudglider.png)
  list(APPEND icon_folders ${MG_ICON_DIR}/${size}x${size})
  list(APPEND MG_ICON_PNGS ${MG_ICON_DIR}/${size}x${size}/mudglider.png)
endforeach()
add_custom_command(OUTPUT ${MG_ICON} ${MG_ICON_PNGS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_folders}
  COMMAND scnicon ${RUN_DIR}/GLID3.SCN 8 70 5 9 ${MG_ICON} ${icon_arguments}
  DEPENDS scnicon ${RUN_DIR}/GLID3.SCN
  COMMENT "Drawing the icons")
add_custom_target(icon ALL DEPENDS ${MG_ICON} ${MG_ICON_PNGS})

# The software centre's entry, and the desktop entry under the same id.
set(MG_METAINFO_WEB "")
if(MG_HOMEPAGE)
  string(APPEND MG_METAINFO_WEB "  <url type=\"homepage\">${MG_HOMEPAGE}</url>\n")
endif()
if(MG_SCREENSHOT_URL)
  string(APPEND MG_METAINFO_WEB "  <screenshots>\n    <screenshot type=\"default\">\n"
         "      <caption>The main menu</caption>\n"
         "      <image type=\"source\" width=\"960\" height=\"720\">${MG_SCREENSHOT_URL}</image>\n"
         "    </screenshot>\n  </screenshots>\n")
endif()
configure_file(tools/mudglider.metainfo.xml.in ${CMAKE_BINARY_DIR}/${MG_APP_ID}.metainfo.xml @ONLY)

add_custom_target(packaged_files ALL DEPENDS ${MG_MAN_PAGES} ${MG_CHANGELOG_GZ} ${MG_README})

# ---- The install rules. The folders they make are 755 whatever the umask, in the packages too.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
install(TARGETS mudglider mudglider-termcheck RUNTIME DESTINATION ${MG_PROGRAM_DIR}
        COMPONENT terminal)
install(FILES ${MG_MAN_PAGE_mudglider} ${MG_MAN_PAGE_mudglider-termcheck}
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT terminal)
install(FILES ${IMAGE_FILES} data/GLID.CFG DESTINATION ${MG_DATA_INSTALL_DIR} COMPONENT data)
install(FILES ${MG_README} DESTINATION ${MG_README_DIR} COMPONENT data)
install(FILES LICENSE DESTINATION ${MG_README_DIR} COMPONENT unpackaged)
# What `cmake --install` takes, built without the tests (make install).
add_custom_target(installed_files)
add_dependencies(installed_files mudglider mudglider-termcheck run_folder icon packaged_files)
set(MG_PACKAGED_COMPONENTS terminal data)
if(TARGET mudglider-window)
  add_dependencies(installed_files mudglider-window)
  install(TARGETS mudglider-window RUNTIME DESTINATION ${MG_PROGRAM_DIR} COMPONENT window)
  install(FILES ${MG_MAN_PAGE_mudglider-window} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6
          COMPONENT window)
  install(FILES tools/mudglider.desktop DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications
          RENAME ${MG_APP_ID}.desktop COMPONENT window)
  install(FILES ${CMAKE_BINARY_DIR}/${MG_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/metainfo COMPONENT window)
  install(FILES ${MG_ICON} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps
          COMPONENT window)
  foreach(size ${MG_ICON_SIZES})
    install(FILES ${MG_ICON_DIR}/${size}x${size}/mudglider.png
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/${size}x${size}/apps
            COMPONENT window)
  endforeach()
  list(APPEND MG_PACKAGED_COMPONENTS window)
endif()
# The network table: its program and page; files of its own that it installs join the package
# when installed with COMPONENT table. Packages it needs at run time beside the libraries it
# links (found by dpkg-shlibdeps) go in MG_TABLE_RUN_DEPENDS before this file is included.
if(TARGET mudglider-table)
  add_dependencies(installed_files mudglider-table)
  install(TARGETS mudglider-table RUNTIME DESTINATION ${MG_PROGRAM_DIR} COMPONENT table)
  if(MG_MAN_PAGE_mudglider-table)
    install(FILES ${MG_MAN_PAGE_mudglider-table} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6
            COMPONENT table)
  endif()
  list(APPEND MG_PACKAGED_COMPONENTS table)
endif()
if(TARGET mudglider-hall)
  include(${CMAKE_SOURCE_DIR}/platform/hall/hall_install.cmake)
endif()

# ---- The Debian packages (make deb), one per component, each with its copyright file and the
# changelog in its own documentation folder, and lintian's note of the one tag that does not
# apply to a package built outside Debian's archive.
set(MG_DEB_NAME_terminal mudglider)
set(MG_DEB_NAME_window mudglider-window)
set(MG_DEB_NAME_table mudglider-table)
set(MG_DEB_NAME_data mudglider-data)
foreach(component ${MG_PACKAGED_COMPONENTS})
  install(FILES tools/debian/copyright ${MG_CHANGELOG_GZ}
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${MG_DEB_NAME_${component}}
          COMPONENT ${component} EXCLUDE_FROM_ALL)
  install(FILES tools/debian/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
          RENAME ${MG_DEB_NAME_${component}} COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mudglider)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# Each package's description begins with its own summary (below); an empty common summary keeps
# CPack from putting the project's in front of it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${MG_PACKAGED_COMPONENTS})
set(CPACK_COMPONENTS_GROUPING IGNORE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION ${MG_DEB_UPSTREAM_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${MG_DEB_REVISION})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MG_DEB_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(MG_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${MG_HOMEPAGE}")
endif()
# The programs are stripped as Debian's own tools strip them (below), not by CPack.
set(CPACK_STRIP_FILES OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/tools/debian/strip.cmake)
# Each package built again by dpkg-deb, with the fields below, its size counted as dpkg counts
# it and its file times no later than the release's.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/tools/debian/finish.cmake)
set(CPACK_MG_SOURCE_DATE_EPOCH ${MG_SOURCE_DATE_EPOCH})

set(data_depends "mudglider-data (= ${MG_DEB_VERSION})")
foreach(component terminal window table data)
  string(TOUPPER ${component} COMPONENT)
  set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_NAME ${MG_DEB_NAME_${component}})
  set(CPACK_DEBIAN_${COMPONENT}_FILE_NAME DEB-DEFAULT)
  if(NOT component STREQUAL data)
    set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_DEPENDS "${data_depends}")
  endif()
endforeach()
# The data is the same for every architecture and serves a program of any, and is of use only
# with one of the programs: each is suggested, as Debian's game data packages suggest their game.
set(CPACK_DEBIAN_DATA_PACKAGE_ARCHITECTURE all)
set(CPACK_MG_DEB_FIELDS_mudglider-data "Multi-Arch: foreign")
set(front_ends)
foreach(component ${MG_PACKAGED_COMPONENTS})
  if(NOT component STREQUAL data)
    list(APPEND front_ends ${MG_DEB_NAME_${component}})
  endif()
endforeach()
string(JOIN ", " CPACK_DEBIAN_DATA_PACKAGE_SUGGESTS ${front_ends})
# The window reads the system's console font.
set(CPACK_DEBIAN_WINDOW_PACKAGE_DEPENDS "${data_depends}, console-data")
if(MG_TABLE_RUN_DEPENDS)
  string(JOIN ", " table_depends "${data_depends}" ${MG_TABLE_RUN_DEPENDS})
  set(CPACK_DEBIAN_TABLE_PACKAGE_DEPENDS "${table_depends}")
endif()

# The descriptions: a summary, then a paragraph about the game that all share, then what the
# package holds.
set(about_game "Mud Glider is a horse-race betting game for one to five players who share
one screen, in the style of a DOS game of 1990. Nine horses run every race;
before it the game posts odds of 8 to 11, each player in turn backs a horse
with a wager of at least $50, and the race runs across a colour text screen.
Backers of the winner collect the stake times the odds.")
set(CPACK_DEBIAN_TERMINAL_DESCRIPTION "horse-race betting game for one to five players
${about_game}

This package plays the game full-screen in a terminal of at least 80 x 25
cells, with keyboard and mouse, and holds its terminal test card.")
set(CPACK_DEBIAN_WINDOW_DESCRIPTION "horse-race betting game for one to five players - window
${about_game}

This package plays the game in a window of its own, drawn as the PC's VGA
text screen with the system's console font, with a desktop menu entry.")
set(CPACK_DEBIAN_TABLE_DESCRIPTION "horse-race betting game for one to five players - network table
${about_game}

This package serves one game to players who join from the web browsers of
their own phones and computers, each betting from their own screen.")
set(CPACK_DEBIAN_DATA_DESCRIPTION "horse-race betting game for one to five players - data
${about_game}

This package holds the game's screen images and default settings, which
every program of the game reads.")
include(CPack)
