# cmake -DSOURCE=from -DTARGET=to -P copy-if-missing.cmake: copies a file only where there is
# none yet, so the copy a player has changed is kept.
if(NOT EXISTS "${TARGET}")
  get_filename_component(folder "${TARGET}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  file(COPY_FILE "${SOURCE}" "${TARGET}")
endif()
