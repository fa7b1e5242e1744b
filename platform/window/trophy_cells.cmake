# Writes the cells of a block of a compiled screen image (character and attribute bytes, row by
# row) as a C++ header, for the window's icon:
#   cmake -DIMAGE=GLID3.SCN -DCELLS=row,column,rows,columns -DOUT=header.h -P trophy_cells.cmake
# An image file is a 7-byte header and then the 80 x 25 cells, two bytes each.
string(REPLACE "," ";" CELLS "${CELLS}")
list(GET CELLS 0 row)
list(GET CELLS 1 column)
list(GET CELLS 2 rows)
list(GET CELLS 3 columns)
file(READ ${IMAGE} hex HEX)
string(LENGTH "${hex}" length)
if(NOT length EQUAL 8014)
  message(FATAL_ERROR "${IMAGE} is not a whole screen image")
endif()
set(body "")
math(EXPR last "${row} + ${rows} - 1")
math(EXPR digits "${columns} * 4")
foreach(r RANGE ${row} ${last})
  math(EXPR at "(7 + ((${r} - 1) * 80 + ${column} - 1) * 2) * 2")
  string(SUBSTRING "${hex}" ${at} ${digits} line)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," line "${line}")
  string(APPEND body "    ${line}\n")
endforeach()
file(WRITE ${OUT}.part "// Made at build time from ${IMAGE}: the trophy of the main menu, the window's icon.
#pragma once

#include <cstdint>

namespace window {

inline constexpr int kTrophyRows = ${rows};
inline constexpr int kTrophyColumns = ${columns};
inline constexpr std::uint8_t kTrophyCells[] = {
${body}};

}  // namespace window
")
file(RENAME ${OUT}.part ${OUT})
