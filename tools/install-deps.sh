#!/usr/bin/env bash
# Installs with apt-get whatever the build needs and this machine lacks: the compiler, CMake,
# ncursesw, GoogleTest, SDL2, zlib and the console font; with --test also tmux and the terminal
# descriptions the end-to-end tests run under, Xvfb, xdotool, ImageMagick and XTest for the window's,
# and groff for the man page; with --checked clang and its sanitizer and libFuzzer runtimes for
# the checked build (make sanitize, make fuzz); with --deb what CPack needs to build the Debian
# package (make deb), without GoogleTest. Does nothing when everything is there.
set -euo pipefail

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v make >/dev/null || need+=(make)
[ -e /usr/include/ncursesw/curses.h ] || [ -e /usr/include/curses.h ] || need+=(libncurses-dev)
# The package is built without the tests and the benchmarks.
if [ "${1:-}" != "--deb" ]; then
  [ -e /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
  [ -e /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
fi
# The window: SDL2 and zlib to build it, the system's console font (console-data) to run it.
[ -e /usr/include/SDL2/SDL.h ] || need+=(libsdl2-dev)
[ -e /usr/include/zlib.h ] || need+=(zlib1g-dev)
[ -e /usr/share/consolefonts/default8x16.psf.gz ] || need+=(console-data)
if [ "${1:-}" = "--test" ]; then
  command -v tmux >/dev/null || need+=(tmux)
  command -v infocmp >/dev/null || need+=(ncurses-bin)
  [ -e /usr/share/terminfo/t/tmux-256color ] || [ -e /lib/terminfo/t/tmux-256color ] ||
    [ -e /usr/share/terminfo/74/tmux-256color ] || need+=(ncurses-term)
  [ -e /usr/share/terminfo/s/screen ] || [ -e /lib/terminfo/s/screen ] || need+=(ncurses-base)
  # The window's end-to-end tests: a virtual X display, keys and clicks sent to it, screenshots.
  command -v Xvfb >/dev/null || need+=(xvfb)
  command -v xdotool >/dev/null || need+=(xdotool)
  command -v import >/dev/null || need+=(imagemagick)
  # The window's key-to-pixels measure presses keys through XTest and reads the window with Xlib.
  [ -e /usr/include/X11/extensions/XTest.h ] || need+=(libxtst-dev)
  # The man page is checked with groff.
  command -v groff >/dev/null || need+=(groff-base)
fi
if [ "${1:-}" = "--deb" ]; then
  command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
  command -v file >/dev/null || need+=(file)
fi
if [ "${1:-}" = "--checked" ]; then
  command -v clang++ >/dev/null || need+=(clang)
  ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
    ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a >/dev/null 2>&1 ||
    need+=(libclang-rt-dev)
fi
[ ${#need[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null; then
  SUDO="sudo"
else
  echo "The build needs these packages, missing here: ${need[*]}; please install them first." >&2
  exit 1
fi
echo "The build needs these packages, missing here: ${need[*]}; installing them with ${SUDO:+sudo }apt-get."
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
