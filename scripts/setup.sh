#!/bin/sh
# Installs what OvraDeck needs to build, run and test on Debian 12, then the
# pinned page libraries. Safe to run again: it installs only what is missing.
set -eu
cd "$(dirname "$0")/.."

PACKAGES="build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libzip-dev zlib1g-dev nlohmann-json3-dev libgumbo-dev libcurl4-openssl-dev libssl-dev
  libqpdf-dev libpng-dev libjpeg-dev libcpp-httplib-dev libbrotli-dev
  libglib2.0-dev libgtk-3-dev libwebkit2gtk-4.1-dev libsecret-1-dev
  libx11-dev libxrandr-dev libxcomposite-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  xvfb xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils xauth x11-utils xdotool xclip webkit2gtk-driver chromium openbox xsettingsd desktop-file-utils
  dbus dbus-x11 gnome-keyring curl
  fonts-symbola zip unzip ca-certificates hunspell-en-us
  clang libclang-rt-14-dev libicu-dev fonts-crosextra-carlito fonts-crosextra-caladea fonts-liberation2 fonts-croscore
  fonts-dejavu-core qpdf poppler-utils libreoffice-impress libxml2-utils"

missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
command -v node >/dev/null 2>&1 || missing="$missing nodejs"
command -v npm >/dev/null 2>&1 || missing="$missing npm"

if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "setup: installing$missing"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing >/dev/null
fi

# A node_modules that is a link belongs to another checkout: `npm ci` would
# empty the folder it leads to, so only a real folder is installed into.
if [ -L node_modules ]; then
  :
elif [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  echo "setup: npm ci"
  npm ci --no-audit --no-fund --loglevel=error
fi
