#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing. ffmpeg (with
# ffprobe) is what F6 records with, and the recording tests check its videos. libpng is read
# directly by the tests, which compare the players' pictures with its own decode.
set -euo pipefail
pkgs=(build-essential cmake ninja-build pkg-config mold
      libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev
      liblodepng-dev libpng-dev libtoml11-dev libzip-dev zlib1g-dev
      libgtest-dev libgmock-dev libbenchmark-dev
      ffmpeg)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi
