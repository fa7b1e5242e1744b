#!/usr/bin/env bash
# Installs with apt-get whatever the build needs and this machine lacks: the compiler, CMake,
# ncursesw, GoogleTest, SDL2, zlib, the console font, and for the network table Boost (Beast,
# Asio) and libqrencode; with --test also tmux, GNU screen and the terminal descriptions the
# end-to-end tests run under, Xvfb, xdotool, ImageMagick, XTest and a window manager (openbox)
# for the window's, groff for the man page and clang-format for the C++ layout; with --checked
# clang and its sanitizer and libFuzzer runtimes for the checked build (make sanitize, make
# fuzz); with --deb what CPack needs to build the Debian
# packages (make deb), without GoogleTest, and lintian and appstreamcli to check them; with --web
# what the browser build needs (emscripten, the console font, GoogleTest's sources), and with
# --web-test also Chromium, the browser driver pinned in tests/web/package-lock.json (npm), and
# nginx and openssl for the table behind a proxy. Does nothing when everything is there.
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
# The window: SDL2, zlib and Xlib to build it, the system's console font (console-data) to run it.
[ -e /usr/include/SDL2/SDL.h ] || need+=(libsdl2-dev)
[ -e /usr/include/zlib.h ] || need+=(zlib1g-dev)
[ -e /usr/include/X11/Xlib.h ] || need+=(libx11-dev)
[ -e /usr/share/consolefonts/default8x16.psf.gz ] || need+=(console-data)
# The network table: Boost.Beast and Asio (headers), libqrencode for the host's QR code.
[ -e /usr/include/boost/beast.hpp ] || need+=(libboost-dev)
[ -e /usr/include/qrencode.h ] || need+=(libqrencode-dev)
command -v pkg-config >/dev/null || need+=(pkg-config)
if [ "${1:-}" = "--test" ]; then
  command -v tmux >/dev/null || need+=(tmux)
  command -v infocmp >/dev/null || need+=(ncurses-bin)
  [ -e /usr/share/terminfo/t/tmux-256color ] || [ -e /lib/terminfo/t/tmux-256color ] ||
    [ -e /usr/share/terminfo/74/tmux-256color ] || need+=(ncurses-term)
  [ -e /usr/share/terminfo/s/screen ] || [ -e /lib/terminfo/s/screen ] || need+=(ncurses-base)
  # GNU screen itself, which the game is played inside in one of them.
  command -v screen >/dev/null || need+=(screen)
  # The window's end-to-end tests: a virtual X display, keys and clicks sent to it, screenshots.
  command -v Xvfb >/dev/null || need+=(xvfb)
  command -v xdotool >/dev/null || need+=(xdotool)
  command -v import >/dev/null || need+=(imagemagick)
  # The window's icon read back, and a high-DPI desktop's resources set.
  command -v xprop >/dev/null || need+=(x11-utils)
  command -v xrdb >/dev/null || need+=(x11-xserver-utils)
  # A window manager, which frames the window: its place is kept under one.
  command -v openbox >/dev/null || need+=(openbox)
  # The window's key-to-pixels measure presses keys through XTest and reads the window with Xlib.
  [ -e /usr/include/X11/extensions/XTest.h ] || need+=(libxtst-dev)
  # The man page is checked with groff.
  command -v groff >/dev/null || need+=(groff-base)
  # The C++ layout is checked with clang-format (tools/check-format.sh).
  command -v clang-format >/dev/null || need+=(clang-format)
fi
if [ "${1:-}" = "--deb" ]; then
  command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
  command -v file >/dev/null || need+=(file)
  # The packages' check (tests/deb_check.sh).
  command -v lintian >/dev/null || need+=(lintian)
  command -v appstreamcli >/dev/null || need+=(appstream)
fi
if [ "${1:-}" = "--checked" ]; then
  command -v clang++ >/dev/null || need+=(clang)
  ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 ||
    ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-*.a >/dev/null 2>&1 ||
    need+=(libclang-rt-dev)
fi
if [ "${1:-}" = "--web" ] || [ "${1:-}" = "--web-test" ]; then
  command -v emcc >/dev/null || need+=(emscripten)
  command -v gzip >/dev/null || need+=(gzip)
  [ -e /usr/share/consolefonts/default8x16.psf.gz ] || need+=(console-data)
  [ -e /usr/src/googletest/googletest/src/gtest-all.cc ] || need+=(googletest)
fi
if [ "${1:-}" = "--web-test" ]; then
  command -v chromium >/dev/null || need+=(chromium)
  # The network table behind an HTTPS reverse proxy (docs/table-nginx.conf), with a test
  # certificate.
  [ -x /usr/sbin/nginx ] || need+=(nginx-light)
  command -v openssl >/dev/null || need+=(openssl)
  web_tests="$(cd "$(dirname "$0")/../tests/web" && pwd)"
  if [ ! -e "$web_tests/node_modules/.package-lock.json" ] ||
     [ "$web_tests/package-lock.json" -nt "$web_tests/node_modules/.package-lock.json" ]; then
    command -v npm >/dev/null || { echo "The browser tests need npm (with Node.js 20 or later)." >&2; exit 1; }
    echo "Installing the browser tests' npm packages from tests/web/package-lock.json."
    (cd "$web_tests" && npm ci --no-audit --no-fund --loglevel=error)
  fi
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
