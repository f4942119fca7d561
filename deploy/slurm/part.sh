#!/bin/sh
# SPDX-License-Identifier: MIT
# One task of the array that deploy/slurm/submit starts: task K renders part K of
# $SIGNALRED_PARTS into $SIGNALRED_SHARED/parts/K.mp4, renamed into place only when complete.
#SBATCH --job-name=signalred-part
#SBATCH --cpus-per-task=2
set -eu
: "${SLURM_ARRAY_TASK_ID:?run as a task of an array: deploy/slurm/submit}"
: "${SIGNALRED_SHARED:?set by deploy/slurm/submit}"
k=$SLURM_ARRAY_TASK_ID
mkdir -p "$SIGNALRED_SHARED/parts"
# An output named *.txt is a capture of the frames' hashes (parts K.txt), else an MP4.
case ${SIGNALRED_OUTPUT:-show.mp4} in
*.txt) set -- --hashes "$SIGNALRED_SHARED/parts/$k.txt" ;;
*) set -- --output "$SIGNALRED_SHARED/parts/$k.mp4" ;;
esac
# The options are words: a path in them holds no space.
# shellcheck disable=SC2086
set -- ${SIGNALRED_OPTIONS:-} "$@"
if [ -n "${SIGNALRED_ASSETS:-}" ]; then set -- --assets "$SIGNALRED_ASSETS" "$@"; fi
exec "${SIGNALRED_CAPTURE:-signalred-capture}" "$@" --part "$k/$SIGNALRED_PARTS"
