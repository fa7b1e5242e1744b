# Where an installed game keeps its programs and its README, fixed when the game is built (the
# programs find their images from their own folder). Included before the layers, whose core
# needs the programs' folder.
#
# For the distribution's own prefix (/usr, as the Debian packages are built) the programs go in
# games/, where Debian puts games, and the README in the data package's documentation folder,
# which every package of the game depends on. Under any other prefix (make install: /usr/local)
# they go in bin/: /usr/local/games is on the search path only of Debian's ordinary users (not of
# root or sudo, nor on Fedora, Arch and others), while /usr/local/bin is on every one.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(MG_DEFAULT_PROGRAM_DIR games)
  set(MG_DEFAULT_README_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/mudglider-data)
else()
  set(MG_DEFAULT_PROGRAM_DIR ${CMAKE_INSTALL_BINDIR})
  set(MG_DEFAULT_README_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/mudglider)
endif()
set(MG_PROGRAM_DIR ${MG_DEFAULT_PROGRAM_DIR} CACHE STRING
    "The installed programs' folder, under the prefix (games for /usr, else bin)")
set(MG_README_DIR ${MG_DEFAULT_README_DIR} CACHE STRING
    "The installed README's folder, under the prefix")
if(IS_ABSOLUTE "${MG_PROGRAM_DIR}")
  set(MG_PROGRAM_FULL_DIR ${MG_PROGRAM_DIR})
else()
  set(MG_PROGRAM_FULL_DIR ${CMAKE_INSTALL_PREFIX}/${MG_PROGRAM_DIR})
endif()
set(MG_DATA_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/games/mudglider)
set(MG_DATA_DIR ${CMAKE_INSTALL_FULL_DATADIR}/games/mudglider)
set(MG_README_FULL_DIR ${CMAKE_INSTALL_PREFIX}/${MG_README_DIR})
