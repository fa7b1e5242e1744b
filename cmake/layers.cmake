# The game's layers, each a library, shared by every build (the host's and the browser's):
# console over the platform seam, core over console, screens over core; the pure code every
# back end shares; the headless back end the tests run on. A back end is chosen when a program
# is linked. Before including this file a build sets MG_CORE_PLACES, the game folder's places
# fixed at build time (preprocessor definitions for core/game_folder.cpp).
file(GLOB CONSOLE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/console/*.cpp)
file(GLOB CORE_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/core/*.cpp)
file(GLOB SCREEN_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/screens/*.cpp)

add_library(mg_console STATIC ${CONSOLE_SOURCES})
target_include_directories(mg_console PUBLIC ${CMAKE_SOURCE_DIR})
add_library(mg_core STATIC ${CORE_SOURCES})
target_link_libraries(mg_core PUBLIC mg_console)
target_compile_definitions(mg_core PRIVATE ${MG_CORE_PLACES})
add_library(mg_screens STATIC ${SCREEN_SOURCES})
target_link_libraries(mg_screens PUBLIC mg_core)

# What several back ends share, pure code: the VGA text picture and the pixel back ends' cell
# looks, console fonts, the pointer rules, the system's clocks; and every program's version text,
# which the terminal test card prints as the game does.
add_library(mg_platform_shared STATIC
  platform/raster.cpp
  platform/cell_look.cpp
  platform/system_clock.cpp
  platform/psf_font.cpp
  platform/pointer_tracker.cpp
  platform/program_text.cpp)
target_include_directories(mg_platform_shared PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(mg_platform_shared PRIVATE MG_PROJECT_NAME="${PROJECT_NAME}"
                           MG_VERSION="${PROJECT_VERSION}")

# The scripted back end of the unit and scenario tests.
add_library(mg_headless STATIC platform/headless/headless.cpp)
target_link_libraries(mg_headless PUBLIC mg_platform_shared)

# The layer rule, checked by the linker as the build goes: each layer linked alone with only the
# layers below it, every one of its files taken in (a whole archive), the headless back end
# standing for the platform under the game's layers. A call upward (console into core or screens,
# core into screens, the platform's shared code or the headless back end into the game) leaves
# a symbol undefined, and the build fails there.
if(NOT EMSCRIPTEN)
  set(MG_LAYER_CHECK_MAIN ${CMAKE_BINARY_DIR}/generated/layer_check_main.cpp)
  file(CONFIGURE OUTPUT ${MG_LAYER_CHECK_MAIN} CONTENT "int main() { return 0; }\n")
  function(mg_layer_check layer)
    add_executable(${layer}_alone ${MG_LAYER_CHECK_MAIN})
    target_link_libraries(${layer}_alone PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${layer}>" ${ARGN})
  endfunction()
  mg_layer_check(mg_platform_shared)
  mg_layer_check(mg_headless mg_platform_shared)
  mg_layer_check(mg_console mg_headless)
  mg_layer_check(mg_core mg_console mg_headless)
  mg_layer_check(mg_screens mg_core mg_console mg_headless)
endif()
