#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Debian package on a bare Debian 12: a minimal system made by debootstrap gets the
# package with its Depends alone, plays every unit of the show to its end under Xvfb from
# an empty folder, captures a stretch once ffmpeg is installed, and purges the package
# clean.
#
# usage: bare-system.sh SOURCE_DIR BUILD_DIR
# Needs root and the Debian mirror of this machine's apt sources; exits with 77 and the
# reason when either is missing. The system is made in a temporary folder and removed
# afterwards, whatever happened; BUILD_DIR/bare-system-cache keeps the system
# debootstrap made (untouched) and apt's downloads between runs.
set -euo pipefail
source_dir=$1
build=$2
skip() {
  echo "bare-system: skipped: $*"
  exit 77
}
say() { echo "bare-system: $*"; }
failures=0
fail() {
  echo "bare-system: FAILED: $*" >&2
  failures=$((failures + 1))
}

[[ $(id -u) -eq 0 ]] || skip "debootstrap, chroot and mounts need root"
for tool in debootstrap Xvfb findmnt python3; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (scripts/install-deps)"
done

# The mirror this machine's apt uses (deb822 sources first, then the one-line list).
mirror=$(grep -hoE '^URIs: *http[^ ]*debian/?$' /etc/apt/sources.list.d/*.sources 2>/dev/null |
  head -n1 | sed 's/^URIs: *//') || true
if [[ -z $mirror ]]; then
  mirror=$(grep -hoE '^deb +http[^ ]*debian/? +bookworm' /etc/apt/sources.list 2>/dev/null |
    head -n1 | awk '{print $2}') || true
fi
[[ -n $mirror ]] || skip "no Debian mirror in /etc/apt/sources.list.d/*.sources or sources.list"
python3 -c 'import sys, urllib.request; urllib.request.urlopen(sys.argv[1], timeout=20)' \
  "${mirror%/}/dists/bookworm/Release" >/dev/null 2>&1 ||
  skip "the Debian mirror $mirror cannot be reached"

say "building the package"
BUILD_DIR=$build "$source_dir/scripts/package" >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$(ls "$build/package/signalred_${version}"_*.deb)

cache=$build/bare-system-cache
mkdir -p "$cache/archives/partial"
work=$(mktemp -d /tmp/signalred-bare.XXXXXX)
system=$work/system
xvfb=""

# Everything mounted under the system is unmounted before it is removed; if anything is
# still mounted there, nothing is removed (the bind of /dev must never be emptied).
cleanup() {
  local status=$?
  [[ -n $xvfb ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  if [[ -d $system ]]; then
    for mount in $(findmnt -rn -o TARGET | grep "^$system/" | sort -r); do
      umount -l "$mount" 2>/dev/null || true
    done
  fi
  if findmnt -rn -o TARGET | grep -q "^$work"; then
    echo "bare-system: still mounted under $work; left in place" >&2
  else
    rm -rf --one-file-system "$work"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP

in_system() {
  chroot "$system" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin \
    HOME=/root LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"
}

# The system debootstrap makes is kept as it came (a tar of it, made before anything is
# mounted or installed) and a fresh copy unpacked each run: debootstrap's second stage
# takes minutes on two busy cores. Delete the cache to make it anew.
started=$SECONDS
made=$cache/bookworm-minbase-system.tar
if [[ ! -s $made ]]; then
  say "making a minimal Debian 12 system (debootstrap --variant=minbase) from $mirror"
  packages=()
  [[ -s $cache/bookworm-minbase.tgz ]] && packages=(--unpack-tarball="$cache/bookworm-minbase.tgz")
  debootstrap --variant=minbase "${packages[@]}" bookworm "$system" "$mirror" \
    >"$work/debootstrap.log" 2>&1 || {
    tail -n 20 "$work/debootstrap.log" >&2
    exit 1
  }
  tar -C "$system" --numeric-owner -cf "$made.part" . && mv "$made.part" "$made"
else
  say "unpacking a fresh copy of the minimal Debian 12 system debootstrap made"
  mkdir "$system"
  tar -C "$system" --numeric-owner -xpf "$made"
fi
say "system ready in $((SECONDS - started)) s"

cp /etc/resolv.conf "$system/etc/resolv.conf"
mount -t proc proc "$system/proc"
mount --bind /dev "$system/dev"
mkdir -p "$system/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$system/tmp/.X11-unix"
mount --bind "$cache/archives" "$system/var/cache/apt/archives"

started=$SECONDS
cp "$deb" "$system/root/"
in_system apt-get update -q >"$work/apt.log" 2>&1 || {
  tail -n 20 "$work/apt.log" >&2
  exit 1
}
say "installing $(basename "$deb") with its Depends alone (--no-install-recommends)"
in_system apt-get install -y -q --no-install-recommends "/root/$(basename "$deb")" \
  >>"$work/apt.log" 2>&1 || {
  tail -n 30 "$work/apt.log" >&2
  exit 1
}
say "installed in $((SECONDS - started)) s"
in_system dpkg-query -W -f='${Status}\n' ffmpeg 2>/dev/null | grep -q 'ok installed' &&
  fail "ffmpeg came with the package; it is only recommended"
[[ -s $system/usr/share/doc/signalred/copyright ]] || fail "no /usr/share/doc/signalred/copyright"
help=$(in_system signalred --help) || fail "signalred --help failed"
grep -q -- '-calm' <<<"$help" || fail "signalred --help names no -calm"

# Hashes need no ffmpeg; pictures are refused clearly without it.
in_system mkdir /root/empty /root/work
in_system /bin/sh -c "cd /root/work && signalred-capture --hashes h.txt --size 64x48 \
  --from 20 --to 20.2" >/dev/null 2>"$work/capture.err" ||
  fail "--hashes without ffmpeg: $(cat "$work/capture.err")"
set +e
in_system /bin/sh -c "cd /root/work && signalred-capture --output a.mp4 --to 0.1" \
  >/dev/null 2>"$work/capture.err"
status=$?
set -e
[[ $status -eq 2 ]] && grep -q ffmpeg "$work/capture.err" ||
  fail "an MP4 without ffmpeg: status $status, $(cat "$work/capture.err")"

# The show from an empty folder, full screen, to its own end.
Xvfb -displayfd 9 -screen 0 800x600x24 -nolisten tcp -noreset 9>"$work/display" \
  >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do
  [[ -s $work/display ]] && break
  sleep 0.2
done
display=:$(head -n1 "$work/display")
[[ $display != : ]] || {
  echo "bare-system: Xvfb did not start" >&2
  exit 1
}
say "playing the show on $display from an empty folder, every unit of it ('+' a unit)"
in_system /bin/sh -c "cd /root/empty && DISPLAY=$display SDL_AUDIODRIVER=dummy exec signalred" \
  >"$work/show.out" 2>"$work/show.err" &
show=$!
window=""
for _ in $(seq 240); do
  window=$(DISPLAY=$display xdotool search --onlyvisible --class SignalRed 2>/dev/null | head -n 1) || true
  [[ -n $window ]] && break
  kill -0 "$show" 2>/dev/null || break
  sleep 0.25
done
[[ -n $window ]] || fail "the show opened no window within a minute"
# Past the start-up (models, pictures, sound), then a third of a second of every unit up
# to the end: every scene and overlay is drawn with the libraries of the package's
# Depends alone. Its length in real time is the real-time tests' (a press lost to a busy
# machine only lets the show play on to its own end).
if [[ -n $window ]]; then
  sleep 3
  kill -0 "$show" 2>/dev/null || fail "the show ended before it was told to"
  # The window goes with the last presses (the show ends at 34 units).
  DISPLAY=$display xdotool windowfocus --sync "$window" key --delay 330 --repeat 34 plus \
    2>/dev/null || true
fi
show_status=0
wait "$show" || show_status=$?
say "the show ended with status $show_status"
[[ $show_status -eq 0 ]] || fail "the show ended with status $show_status: $(cat "$work/show.err")"
[[ ! -s $work/show.err && ! -s $work/show.out ]] ||
  fail "the show printed: $(cat "$work/show.out" "$work/show.err")"
[[ -z $(ls -A "$system/root/empty") ]] || fail "the show left files: $(ls -A "$system/root/empty")"
kill "$xvfb" && wait "$xvfb" 2>/dev/null || true
xvfb=""

# ffmpeg, recommended only, is installed as a user would after trying the show.
say "installing ffmpeg"
in_system apt-get install -y -q --no-install-recommends ffmpeg >>"$work/apt.log" 2>&1 ||
  fail "installing ffmpeg: $(tail -n 10 "$work/apt.log")"

say "capturing units 20 to 21 into an MP4"
in_system /bin/sh -c "cd /root/work && signalred-capture --output stretch.mp4 --size 320x240 \
  --from 20 --to 21" >/dev/null 2>"$work/capture.err" ||
  fail "capture: $(cat "$work/capture.err")"
streams=$(in_system ffprobe -v error -show_entries stream=codec_type,nb_frames \
  -of csv=p=0 /root/work/stretch.mp4 2>&1 | sort | tr '\n' ' ')
# One timeline unit is 960 / 184.1 s: 313 frames at 60 a second.
[[ $streams == "audio,"*" video,313 " ]] || fail "the captured stretch holds: $streams"

say "purging the package"
listed=$(in_system dpkg -L signalred)
in_system apt-get purge -y -q signalred >>"$work/apt.log" 2>&1 || fail "purge: $(tail -n 10 "$work/apt.log")"
state=$(in_system dpkg-query -W -f='${db:Status-Status}' signalred 2>/dev/null) || state=not-installed
[[ $state == not-installed ]] || fail "signalred is $state after the purge"
left=""
while read -r path; do
  [[ -f $system$path || -L $system$path ]] && left+="$path "
done <<<"$listed"
for folder in /usr/share/signalred /usr/share/doc/signalred; do
  [[ -e $system$folder ]] && left+="$folder "
done
[[ -z $left ]] || fail "left after the purge: $left"

if ((failures)); then
  exit 1
fi
say "passed: installed, played to its end, captured, purged"
