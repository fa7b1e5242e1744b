# Files of the page made at build time, run as cmake -P with -DWHAT=...:
#   WHAT=sw        sw.js from its template (TEMPLATE), OUT, and the files it keeps (FILES, a
#                  list separated by "|", in OUT's folder): the version is the SHA-256 of those
#                  files, so that every change to any of them makes a new worker and cache.
#   WHAT=licences  licences.txt (OUT): the game's licence (LICENSE), and the console font's
#                  notice: console-data's copyright file (FONT_COPYRIGHT) and the GPL-2 (GPL).
cmake_minimum_required(VERSION 3.16)
string(REPLACE "|" ";" FILES "${FILES}")
get_filename_component(folder "${OUT}" DIRECTORY)
if(WHAT STREQUAL "sw")
  set(all "")
  set(names "")
  foreach(name ${FILES})
    file(SHA256 "${folder}/${name}" sum)
    string(APPEND all "${name} ${sum}\n")
    string(APPEND names "\"${name}\", ")
  endforeach()
  string(SHA256 version "${all}")
  string(SUBSTRING "${version}" 0 16 version)
  string(REGEX REPLACE ", $" "" names "${names}")
  file(READ "${TEMPLATE}" text)
  string(REPLACE "@VERSION@" "${version}" text "${text}")
  string(REPLACE "@FILES@" "${names}" text "${text}")
  file(WRITE "${OUT}.part" "${text}")
  file(RENAME "${OUT}.part" "${OUT}")
elseif(WHAT STREQUAL "licences")
  file(READ "${LICENSE}" game)
  set(text "Mud Glider\n==========\n\nThe game's own code and artwork are under the MIT licence:\n\n${game}\n\n")
  string(APPEND text "The console font\n================\n\n"
    "The page draws its screen with the 8 x 16 code-page-437 console font default8x16.psf,\n"
    "taken unchanged from Debian's console-data package into the page's data file\n"
    "(mudglider.data). It is not the game's own work: it is under the GNU General Public\n"
    "License, version 2. Its source is the console-data package:\n"
    "https://sources.debian.org/src/console-data/ (the Debian source package, `apt-get source\n"
    "console-data`), from the Linux Console Tools' data (https://lct.sourceforge.net/).\n"
    "console-data's copyright file follows, then the licence itself.\n\n")
  if(EXISTS "${FONT_COPYRIGHT}")
    file(READ "${FONT_COPYRIGHT}" notice)
    string(APPEND text "${notice}\n\n")
  endif()
  if(EXISTS "${GPL}")
    file(READ "${GPL}" gpl)
    string(APPEND text "${gpl}")
  else()
    string(APPEND text "The GNU General Public License, version 2: https://www.gnu.org/licenses/old-licenses/gpl-2.0.txt\n")
  endif()
  file(WRITE "${OUT}.part" "${text}")
  file(RENAME "${OUT}.part" "${OUT}")
endif()
