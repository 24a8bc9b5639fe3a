#!/bin/sh
# armhf-sysroot.sh DIR PKG... : unpack the armhf Debian packages PKG and their dependencies into
# DIR/sysroot. apt resolves them in a private state under DIR/apt, reusing the host's sources and
# keys, so the host's dpkg architectures stay untouched; nothing runs the packages' scripts.
set -eu
mkdir -p "$1"; W=$(cd "$1" && pwd); shift
R=$W/apt; S=$W/sysroot
rm -rf "$R" "$S"
mkdir -p "$R/etc/apt/sources.list.d" "$R/etc/apt/preferences.d" "$R/etc/apt/apt.conf.d" \
         "$R/var/lib/apt/lists/partial" "$R/var/cache/apt/archives/partial" "$R/var/lib/dpkg" "$S"
: > "$R/var/lib/dpkg/status"
for f in /etc/apt/sources.list.d/*.sources /etc/apt/sources.list.d/*.list; do
  if [ -f "$f" ]; then cp "$f" "$R/etc/apt/sources.list.d/"; fi
done
if [ -f /etc/apt/sources.list ]; then cp /etc/apt/sources.list "$R/etc/apt/"; fi
cat > "$R/apt.conf" <<EOC
Dir "$R/";
Dir::State::status "$R/var/lib/dpkg/status";
Dir::Etc::trusted "/etc/apt/trusted.gpg";
Dir::Etc::trustedparts "/etc/apt/trusted.gpg.d";
APT::Architecture "armhf";
APT::Architectures { "armhf"; };
APT::Install-Recommends "false";
EOC
export APT_CONFIG="$R/apt.conf"
apt-get -q update >/dev/null
apt-get -q install -y --download-only "$@" >/dev/null
for d in "$R"/var/cache/apt/archives/*.deb; do dpkg -x "$d" "$S"; done
rm -rf "$R"   # lists, cache and .debs: about 190 MB that nothing reads again
