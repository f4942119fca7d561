#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Slurm recipe (deploy/slurm) run as a user runs it, on a one-node cluster started here
# (Debian's slurm-wlm and munge, a private key, config and ports), against one process.
# As root only; the daemons are stopped, and the packages and accounts the test added are
# removed again. Usage: slurm.sh CAPTURE ASSETS DEPLOY; status 77 when skipped.
set -euo pipefail
capture=$(realpath "$1")
assets=$(realpath "$2")
deploy=$(realpath "$3")
skip() {
  echo "skipped: $*"
  exit 77
}
((EUID == 0)) || skip "installing Slurm and starting its daemons needs root"
(($(nproc) >= 2)) || skip "a part asks for two CPUs; this machine has $(nproc)"
command -v ffmpeg >/dev/null || skip "no ffmpeg to decode the captures"

work=$(mktemp -d)
chmod 755 "$work"
added=
accounts_before=
groups_before=
daemons=()

cleanup() {
  set +e
  if ((${#daemons[@]})); then
    scancel --quiet --user=root 2>/dev/null
    kill "${daemons[@]}" 2>/dev/null
    for _ in $(seq 50); do
      kill -0 "${daemons[@]}" 2>/dev/null || break
      sleep 0.2
    done
    kill -9 "${daemons[@]}" 2>/dev/null
  fi
  if [[ -n $added ]]; then
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=600 $added \
      >>"$work/apt.log" 2>&1 || { echo "purging $added failed:"; tail -n 20 "$work/apt.log"; }
    for name in munge slurm; do
      [[ " $accounts_before " == *" $name "* ]] || userdel "$name" 2>/dev/null
      [[ " $groups_before " == *" $name "* ]] || groupdel "$name" 2>/dev/null
    done
  fi
  rm -rf "$work"
}
trap cleanup EXIT

packages=(slurm-wlm munge)
# What apt adds, as it names it before installing: only these are purged afterwards, so
# packages that were there before, or that others install meanwhile, stay.
if ! simulated=$(apt-get install -s --no-install-recommends "${packages[@]}" 2>&1); then
  tail -n 5 <<<"$simulated"
  skip "apt cannot install slurm-wlm and munge here (above)"
fi
added=$(awk '/^Inst / {print $2}' <<<"$simulated" | tr '\n' ' ')
accounts_before=$({ getent passwd munge slurm || true; } | cut -d: -f1 | tr '\n' ' ')
groups_before=$({ getent group munge slurm || true; } | cut -d: -f1 | tr '\n' ' ')

if [[ -n $added ]]; then
  echo "installing $added"
  if ! DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    -o DPkg::Lock::Timeout=600 "${packages[@]}" >"$work/apt.log" 2>&1; then
    tail -n 20 "$work/apt.log"
    skip "slurm-wlm and munge could not be installed (above)"
  fi
fi

# munged with a key of its own, on a socket of its own.
mkdir -m 700 "$work/munge"
head -c 1024 /dev/urandom >"$work/munge/key"
chmod 400 "$work/munge/key"
munged --force --key-file="$work/munge/key" --socket="$work/munge/socket" \
  --pid-file="$work/munge/pid" --log-file="$work/munge/log" --seed-file="$work/munge/seed"
daemons+=("$(cat "$work/munge/pid")")

# One node, this machine, with ports that no installed Slurm uses.
mkdir "$work/state" "$work/spool"
export SLURM_CONF=$work/slurm.conf
cat >"$SLURM_CONF" <<EOF
ClusterName=signalred
SlurmctldHost=localhost(127.0.0.1)
SlurmctldPort=46817
SlurmdPort=46818
SlurmUser=root
AuthType=auth/munge
AuthInfo=socket=$work/munge/socket
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
ReturnToService=2
NodeName=localhost NodeAddr=127.0.0.1 CPUs=$(nproc) RealMemory=$(free -m | awk '/^Mem:/ {print $2}') State=UNKNOWN
PartitionName=main Nodes=localhost Default=YES MaxTime=INFINITE State=UP
EOF
slurmctld -i
slurmd -N localhost
for pidfile in slurmctld.pid slurmd.pid; do
  for _ in $(seq 50); do
    [[ -s $work/$pidfile ]] && break
    sleep 0.2
  done
  daemons+=("$(cat "$work/$pidfile")")
done
for _ in $(seq 60); do
  [[ $(sinfo -h -o %T 2>/dev/null) == idle ]] && break
  sleep 1
done
[[ $(sinfo -h -o %T) == idle ]] || {
  sinfo
  tail -n 20 "$work"/slurm*.log
  echo "the node never became idle"
  exit 1
}
echo "one-node cluster up: $(sinfo -h -o '%N %c CPUs %m MB %T')"

# Waits for every job to leave the queue (at most 240 s).
wait_queue() {
  for _ in $(seq 240); do
    [[ -z $(squeue -h 2>/dev/null) ]] && return 0
    sleep 1
  done
  squeue
  echo "jobs still queued after 240 s"
  exit 1
}
# The state of job $1 (as long as slurmctld keeps finished jobs: MinJobAge, 300 s).
job_state() {
  scontrol show job "$1" | sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p' | head -n 1
}
submit() {
  "$deploy/slurm/submit" "$@" | tee "$work/submitted.txt"
  join_id=$(sed -n 's/.*the join as job \([0-9]*\).*/\1/p' "$work/submitted.txt")
  [[ -n $join_id ]] || { echo "submit printed no join job"; exit 1; }
}

# A stretch of about a second (20 to 20.2 units) at 30 frames a second, small, in 4 parts.
options="--size 160x120 --fps 30 --from 20 --to 20.2"
# shellcheck disable=SC2086
"$capture" --assets "$assets" $options --output "$work/one.mp4" 2>/dev/null
# shellcheck disable=SC2086
"$capture" --assets "$assets" $options --hashes "$work/one.txt" 2>/dev/null
# The same four parts in processes here: each part is its own H.264 stream, so the joined
# MP4's pictures are compared, decoded, with these.
# shellcheck disable=SC2086
"$capture" --assets "$assets" $options --jobs 4 --output "$work/jobs.mp4" 2>/dev/null

# Task 3 fails once, as a node that went away would leave it: the join still runs, names
# part 3, and running part 3 again with the join completes the capture.
cat >"$work/capture" <<EOF
#!/bin/sh
case "\$*" in
*"--part 3/4"*) if [ -e "$work/fail-once" ]; then rm "$work/fail-once"; echo "task 3 lost" >&2; exit 1; fi ;;
esac
exec "$capture" "\$@"
EOF
chmod 755 "$work/capture"
touch "$work/fail-once"
export SIGNALRED_SHARED=$work/shared SIGNALRED_CAPTURE=$work/capture SIGNALRED_ASSETS=$assets
export SIGNALRED_PARTS=4 SIGNALRED_OPTIONS=$options SIGNALRED_OUTPUT=$work/shared/show.mp4
# Parts that are not of this capture are refused before anything is submitted.
for bad in 0 5 x 2x; do
  status=0
  "$deploy/slurm/submit" "$bad" >"$work/bad.txt" 2>&1 || status=$?
  [[ $status == 2 && $(cat "$work/bad.txt") == "submit: no part '$bad' of 4" ]] ||
    { echo "submit $bad: status $status, $(cat "$work/bad.txt")"; exit 1; }
done
for bad in 0 1001 4x 99999999999999999999; do
  status=0
  SIGNALRED_PARTS=$bad "$deploy/slurm/submit" >"$work/bad.txt" 2>&1 || status=$?
  [[ $status == 2 && $(cat "$work/bad.txt") == "submit: SIGNALRED_PARTS must be 1 to 1000, not '$bad'" ]] ||
    { echo "SIGNALRED_PARTS=$bad: status $status, $(cat "$work/bad.txt")"; exit 1; }
done
[[ -z $(squeue -h) ]] || { squeue; echo "a refused submit left jobs"; exit 1; }
echo "submit 0, 5, x and 2x of 4 parts refused, and 0, 1001, 4x and 20 digits of parts, nothing submitted"
started=$(date +%s)
submit
wait_queue
state=$(job_state "$join_id")
[[ $state == FAILED ]] || { echo "the join without part 3 ended $state, not FAILED"; exit 1; }
said=$(cat "$work/shared/logs/join.log")
[[ $said == "join: parts missing from $work/shared/parts: 3 (of 4); run them again and join with: deploy/slurm/submit 3" ]] ||
  { echo "the join said: $said"; exit 1; }
[[ ! -e $work/shared/show.mp4 ]] || { echo "a failed join left show.mp4"; exit 1; }
echo "task 3 failed: the join ran all the same ($state) and said: $said"
# A whole capture again over these parts is refused: they belong to the one under way.
if "$deploy/slurm/submit" >"$work/refused.txt" 2>&1; then
  echo "a second whole capture over the parts was submitted"
  exit 1
fi
echo "a new whole capture over them is refused: $(cat "$work/refused.txt")"
submit 3
wait_queue
state=$(job_state "$join_id")
[[ $state == COMPLETED ]] || { echo "the join after part 3 ended $state"; cat "$work/shared/logs/join.log"; exit 1; }
echo "parts and join in $(($(date +%s) - started)) s, part 3 run twice"
logs=$(cd "$work/shared/logs" && echo *)
[[ $logs == "join.log part-1.log part-2.log part-3.log part-4.log" ]] || { echo "logs: $logs"; exit 1; }

# The joined file against one process: as many frames, the same sound sample for sample.
frames() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }
[[ $(frames "$work/shared/show.mp4") == "$(frames "$work/one.mp4")" ]] ||
  { echo "frames: $(frames "$work/shared/show.mp4") joined, $(frames "$work/one.mp4") in one process"; exit 1; }
ffmpeg -v error -i "$work/one.mp4" -map 0:a -f s16le - >"$work/one.pcm"
ffmpeg -v error -i "$work/shared/show.mp4" -map 0:a -f s16le - >"$work/joined.pcm"
[[ -s $work/one.pcm ]] || { echo "no sound decoded from one process's capture"; exit 1; }
cmp "$work/one.pcm" "$work/joined.pcm" || { echo "the joined sound differs from one process's"; exit 1; }
ffmpeg -v error -i "$work/jobs.mp4" -map 0:v -f framemd5 - | grep -v '^#' >"$work/jobs.md5"
ffmpeg -v error -i "$work/shared/show.mp4" -map 0:v -f framemd5 - | grep -v '^#' >"$work/joined.md5"
cmp "$work/jobs.md5" "$work/joined.md5" || { echo "the joined pictures differ from those of --jobs 4"; exit 1; }
echo "joined MP4: $(frames "$work/one.mp4") frames as in one process, decoded equal to --jobs 4's, sound equal sample for sample ($(stat -c %s "$work/one.pcm") bytes)"

# The frames drawn by the tasks, hash for hash: the same recipe making a hash file.
rm -rf "$work/shared"
export SIGNALRED_OUTPUT=$work/shared/show.txt SIGNALRED_CAPTURE=$capture
submit
wait_queue
state=$(job_state "$join_id")
[[ $state == COMPLETED ]] || { echo "the hash capture's join ended $state"; cat "$work/shared/logs/join.log"; exit 1; }
cmp "$work/one.txt" "$work/shared/show.txt" || { echo "the tasks' frames differ from one process's"; exit 1; }
echo "hash capture: $(wc -l <"$work/one.txt") frames, hash for hash those of one process"
