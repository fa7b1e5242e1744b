#!/usr/bin/env bash
# Installs with apt-get whatever the build needs and this machine lacks: the compiler, CMake,
# ncursesw and GoogleTest; with --test also tmux and the terminal descriptions the end-to-end
# tests run under; with --checked clang and its sanitizer and libFuzzer runtimes for the checked
# build (make sanitize, make fuzz); with --web what the browser build needs (emscripten, the
# console font, GoogleTest's sources), and with --web-test also Chromium and the browser driver
# pinned in tests/web/package-lock.json (npm). Does nothing when everything is there.
set -euo pipefail

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v make >/dev/null || need+=(make)
[ -e /usr/include/ncursesw/curses.h ] || [ -e /usr/include/curses.h ] || need+=(libncurses-dev)
[ -e /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -e /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
if [ "${1:-}" = "--test" ]; then
  command -v tmux >/dev/null || need+=(tmux)
  command -v infocmp >/dev/null || need+=(ncurses-bin)
  [ -e /usr/share/terminfo/t/tmux-256color ] || [ -e /lib/terminfo/t/tmux-256color ] ||
    [ -e /usr/share/terminfo/74/tmux-256color ] || need+=(ncurses-term)
  [ -e /usr/share/terminfo/s/screen ] || [ -e /lib/terminfo/s/screen ] || need+=(ncurses-base)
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
