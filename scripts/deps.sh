#!/usr/bin/env bash
# Installs every Debian package the build, the game and the tests need (python3 and openssl run the web tests'
# local HTTPS server), then builds the thread-safe Bullet (scripts/bullet.sh). Quiet and quick when all is there.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libbullet-dev libsdl2-dev libsdl2-mixer-dev libepoxy-dev libglm-dev nlohmann-json3-dev libpugixml-dev
  libssl-dev libsqlite3-dev libpng-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core fonts-droid-fallback
  libfmt-dev libcurl4-openssl-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth libgl1-mesa-dri
  python3 openssl xz-utils patch
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Without it the project still builds, on the system's libbullet (bullet.sh said why).
"$(dirname "$0")/bullet.sh" || true
