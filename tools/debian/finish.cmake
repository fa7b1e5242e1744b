# Run by CPack on each package it made, before it copies them out: what CPack's own control
# file cannot say is put in, and the package is built again by dpkg-deb, so that the same
# sources give the same bytes.
# - Installed-Size as dpkg-gencontrol counts it: each regular file and symbolic link in whole
#   KiB rounded up, and 1 for each folder (the top one too); CPack rounds the sum only once.
# - Fields CPack does not know (Multi-Arch), from CPACK_MG_DEB_FIELDS_<package>.
# - Every folder 755: CPack's staging makes them under the builder's umask.
# - Every file time at most the release's (SOURCE_DATE_EPOCH, from the changelog), owner and
#   group root, the files in the order of their names: dpkg-deb's own way of building.
find_program(MG_DPKG_DEB dpkg-deb REQUIRED)

foreach(deb ${CPACK_PACKAGE_FILES})
  get_filename_component(name "${deb}" NAME)
  string(REGEX REPLACE "_.*" "" package "${name}")
  set(tree "${deb}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND ${MG_DPKG_DEB} --raw-extract "${deb}" "${tree}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb could not unpack ${deb}")
  endif()

  set(kibibytes 1)  # the top folder
  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${tree}" "${tree}/*")
  foreach(entry ${entries})
    if(entry MATCHES "^DEBIAN(/|$)")
      continue()
    endif()
    if(IS_SYMLINK "${tree}/${entry}")
      file(READ_SYMLINK "${tree}/${entry}" target)
      string(LENGTH "${target}" bytes)
    elseif(IS_DIRECTORY "${tree}/${entry}")
      math(EXPR kibibytes "${kibibytes} + 1")
      continue()
    else()
      file(SIZE "${tree}/${entry}" bytes)
    endif()
    math(EXPR kibibytes "${kibibytes} + (${bytes} + 1023) / 1024")
  endforeach()

  file(READ "${tree}/DEBIAN/control" control)
  string(REGEX REPLACE "\nInstalled-Size: [0-9]*\n" "\n" control "${control}")
  string(STRIP "${control}" control)
  string(APPEND control "\nInstalled-Size: ${kibibytes}\n")
  foreach(field ${CPACK_MG_DEB_FIELDS_${package}})
    string(APPEND control "${field}\n")
  endforeach()
  file(WRITE "${tree}/DEBIAN/control" "${control}")
  set(folder_mode OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  file(CHMOD_RECURSE "${tree}" DIRECTORY_PERMISSIONS ${folder_mode})
  file(CHMOD_RECURSE "${tree}/DEBIAN" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

  file(REMOVE "${deb}")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${CPACK_MG_SOURCE_DATE_EPOCH}
            ${MG_DPKG_DEB} --root-owner-group -Zxz --build "${tree}" "${deb}"
    OUTPUT_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb could not build ${deb} again")
  endif()
  file(REMOVE_RECURSE "${tree}")
endforeach()
