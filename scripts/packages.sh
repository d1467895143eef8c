# shellcheck shell=bash
# Sourced by the scripts: installs Debian packages that are missing (apt-get, as root or
# through sudo). Nothing is installed when every package is there already.
ensure_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if ! command -v apt-get >/dev/null 2>&1; then
    echo "missing packages: ${missing[*]} (and no apt-get to install them)" >&2
    return 1
  fi
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then
      sudo=(sudo)
    else
      echo "missing packages: ${missing[*]}; run as root or install sudo" >&2
      return 1
    fi
  fi
  echo "installing: ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
    "${missing[@]}"
}

# The packages of the build: compiler and tools, the PNG dumps, the window front end (SDL2 and
# the Unifont glyphs), the terminal front end (ncursesw), the virtual plotter (cairo and
# libdeflate) and the glyph engine (FreeType and the IPAex Gothic font it reads at run time).
build_packages() {
  echo cmake ninja-build g++ pkg-config libpng-dev libsdl2-dev unifont libncurses-dev \
    libcairo2-dev libdeflate-dev libfreetype-dev fonts-ipaexfont-gothic
}

# What the tests need besides the build: GoogleTest, tmux (the terminal front end's end-to-end
# tests), hp2xx (the plotter's HP-GL comparison), clang-format (the sources' style), shellcheck
# (the scripts'), dpkg-dev (the Debian package's dependencies), faketime and tzdata (the tests
# run again at other dates and in other time zones), parallel (GNU parallel, mizaro-batch's
# recipe for several machines run on this one).
test_packages() {
  echo libgtest-dev tmux hp2xx clang-format shellcheck dpkg-dev faketime tzdata parallel
}
