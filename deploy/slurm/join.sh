#!/bin/sh
# SPDX-License-Identifier: MIT
# The join that deploy/slurm/submit starts after the array, however it ended: with every
# part in $SIGNALRED_SHARED/parts it joins them into $SIGNALRED_OUTPUT; else it names the
# missing parts and the command that runs them again, and fails (status 1).
#SBATCH --job-name=signalred-join
#SBATCH --cpus-per-task=1
set -eu
: "${SIGNALRED_SHARED:?set by deploy/slurm/submit}"
parts=$SIGNALRED_SHARED/parts
output=${SIGNALRED_OUTPUT:-$SIGNALRED_SHARED/show.mp4}
case $output in
*.txt) kind=txt ;;
*) kind=mp4 ;;
esac
missing=
set -- --join
if [ -n "${SIGNALRED_ASSETS:-}" ]; then set -- --assets "$SIGNALRED_ASSETS" "$@"; fi
k=1
while [ "$k" -le "$SIGNALRED_PARTS" ]; do
  if [ -f "$parts/$k.$kind" ]; then
    set -- "$@" "$parts/$k.$kind"
  else
    missing="$missing $k"
  fi
  k=$((k + 1))
done
if [ -n "$missing" ]; then
  echo "join: parts missing from $parts:$missing (of $SIGNALRED_PARTS); run them again and join with: deploy/slurm/submit$missing" >&2
  exit 1
fi
if [ $kind = txt ]; then set -- "$@" --hashes "$output"; else set -- "$@" --output "$output"; fi
exec "${SIGNALRED_CAPTURE:-signalred-capture}" "$@"
