#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the independent checks need; skips what is present.
# With the argument "fuzz" it also installs what the libFuzzer build of fuzz/CMakeLists.txt needs (clang, its
# OpenMP library and libclang-rt-14-dev, which holds libFuzzer and clang's sanitizer runtimes); ./test and
# ./run never need them.
set -euo pipefail

extra=()
case "${1:-}" in
  "") ;;
  fuzz) extra=(clang libomp-dev libclang-rt-14-dev) ;;
  *) echo "Unknown argument: $1 (fuzz or none)" >&2; exit 2 ;;
esac

packages=(
  build-essential cmake ninja-build pkg-config
  libxml2-dev libpolyclipping-dev nlohmann-json3-dev zlib1g-dev
  libfreetype-dev libfontconfig-dev fonts-urw-base35 fonts-dejavu-core fonts-noto-cjk
  libpng-dev libjpeg-dev libtiff-dev libwebp-dev libgif-dev libheif-dev
  libjavascriptcoregtk-4.1-dev qt6-base-dev qt6-svg-dev libqt6opengl6-dev libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth libgl1-mesa-dri libglx-mesa0 libicu-dev qt6-translations-l10n
  libxml2-utils python3-shapely python3-ezdxf linuxcnc-uspace admesh librecad-data
  locales
  "${extra[@]}"
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The number-text tests switch to the Polish locale once; make sure it exists.
if ! locale -a 2>/dev/null | grep -qi '^pl_PL\.utf8$'; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  if [ -f /etc/locale.gen ]; then
    $sudo sed -i 's/^# *\(pl_PL.UTF-8 UTF-8\)/\1/' /etc/locale.gen
    grep -q '^pl_PL.UTF-8 UTF-8' /etc/locale.gen || echo 'pl_PL.UTF-8 UTF-8' | $sudo tee -a /etc/locale.gen >/dev/null
    $sudo locale-gen >/dev/null
  fi
fi
