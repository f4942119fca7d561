#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Kubernetes recipe (deploy/kubernetes) without a cluster: its objects against the API
# schema of npm's kubernetes-models (pinned in kubernetes-schema/, installed into BUILD),
# then the pods' own scripts run here as the pods run them: the parts with one missing, the
# join against a stand-in for the API server (HTTPS on loopback), then again completed.
# Usage: kubernetes-manifests.sh CAPTURE ASSETS DEPLOY BUILD; status 77 when skipped.
set -euo pipefail
capture=$(realpath "$1")
assets=$(realpath "$2")
deploy=$(realpath "$3")
build=$4
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
skip() {
  echo "skipped: $*"
  exit 77
}
for tool in node npm curl openssl python3 ffmpeg; do
  command -v $tool >/dev/null || skip "no $tool"
done

# The schema's packages, as the lock file pins them; installed again when it changes.
schema=$build/kubernetes-schema
mkdir -p "$schema"
if ! cmp -s "$here/kubernetes-schema/package-lock.json" "$schema/package-lock.json" ||
  [[ ! -d $schema/node_modules/kubernetes-models ]]; then
  cp "$here/kubernetes-schema/package.json" "$here/kubernetes-schema/package-lock.json" "$schema/"
  if ! (cd "$schema" && timeout 300 npm ci --no-audit --no-fund --loglevel=error >npm.log 2>&1); then
    tail -n 20 "$schema/npm.log"
    rm -f "$schema/package-lock.json"
    skip "the schema's npm packages could not be installed (above)"
  fi
fi

work=$(mktemp -d)
api=
cleanup() {
  [[ -z $api ]] || kill "$api" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
node "$here/kubernetes-manifests.mjs" "$schema" "$deploy/kubernetes" "$work/pods"

# The image's packages are Debian's (as apt here knows them, where its lists are), and its
# package file is named as scripts/package names it.
containerfile=$deploy/kubernetes/Containerfile
grep -q '^FROM debian:bookworm' "$containerfile" || { echo "the image is not built on Debian 12"; exit 1; }
grep -q 'COPY signalred_\*\.deb ' "$containerfile" || { echo "the image takes no signalred_*.deb"; exit 1; }
if apt-cache show debianutils >/dev/null 2>&1; then
  for package in $(sed -n '/apt-get install/,/&& rm/p' "$containerfile" | tr -s '\\ ' '\n' |
    grep -E '^[a-z0-9][a-z0-9.+-]+$' | grep -v -x -e apt-get -e install -e rm); do
    apt-cache show --no-all-versions "$package" >/dev/null 2>&1 || { echo "the image's package $package is not in Debian"; exit 1; }
  done
  echo "the image's packages are Debian's"
fi

# The pods' scripts with the volume's mount point in this folder, the image's program on
# PATH, a small capture of about a second in 4 parts.
mkdir "$work/bin" "$work/shared"
ln -s "$capture" "$work/bin/signalred-capture"
for job in parts join; do
  sed "s#/shared#$work/shared#g" "$work/pods/signalred-$job.sh" >"$work/$job.sh"
done
options="--size 160x120 --fps 30 --from 20 --to 20.2"
export PATH=$work/bin:$PATH PARTS=4 OPTIONS="--assets $assets $options"
# shellcheck disable=SC2086
"$capture" --assets "$assets" $options --output "$work/one.mp4" 2>/dev/null
run_part() {
  JOB_COMPLETION_INDEX=$1 sh "$work/parts.sh" >"$work/part.log" 2>&1 ||
    { cat "$work/part.log"; echo "index $1 failed"; exit 1; }
}
# Index 2 (part 3) fails for good.
for index in 0 1 3; do run_part $index; done
echo "parts made with index 2 failing: $(cd "$work/shared/parts" && echo *)"

# The API server's stand-in: the Job signalred-parts in the state that the file state
# names, for the join's account only (its token, its namespace), as compact JSON.
mkdir "$work/account"
openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=kubernetes \
  -addext subjectAltName=IP:127.0.0.1 -keyout "$work/api.key" -out "$work/account/ca.crt" 2>/dev/null
echo render >"$work/account/namespace"
echo secret-token >"$work/account/token"
cat >"$work/api.py" <<'EOF'
import http.server, json, ssl, sys
work = sys.argv[1]
conditions = {
    "running": [],
    "failed": [{"type": "FailureTarget", "status": "True"},
               {"type": "Failed", "status": "True", "reason": "FailedIndexes"}],
    "complete": [{"type": "SuccessCriteriaMet", "status": "True"},
                 {"type": "Complete", "status": "True"}],
}
class Api(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        state = open(work + "/state").read().strip()
        with open(work + "/requests", "a") as log:
            log.write(state + "\n")
        if self.headers.get("Authorization") != "Bearer secret-token":
            return self.answer(401, {"kind": "Status", "code": 401})
        if state == "absent" or self.path != "/apis/batch/v1/namespaces/render/jobs/signalred-parts":
            return self.answer(404, {"kind": "Status", "code": 404})
        self.answer(200, {"kind": "Job", "apiVersion": "batch/v1",
                          "metadata": {"name": "signalred-parts", "namespace": "render"},
                          "status": {"conditions": conditions[state]}})
    def answer(self, code, body):
        data = json.dumps(body, separators=(",", ":")).encode()
        self.send_response(code)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Api)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(work + "/account/ca.crt", work + "/api.key")
server.socket = context.wrap_socket(server.socket, server_side=True)
open(work + "/port.tmp", "w").write(str(server.server_address[1]))
__import__("os").rename(work + "/port.tmp", work + "/port")
server.serve_forever()
EOF
echo running >"$work/state"
python3 "$work/api.py" "$work" &
api=$!
for _ in $(seq 50); do
  [[ -s $work/port ]] && break
  sleep 0.1
done
[[ -s $work/port ]] || { echo "the API's stand-in did not start"; exit 1; }
run_join() {
  (cd "$assets" && KUBERNETES_SERVICE_HOST=127.0.0.1 KUBERNETES_SERVICE_PORT=$(cat "$work/port") \
    SERVICE_ACCOUNT=$work/account timeout 120 sh "$work/join.sh") >"$work/join.log" 2>&1
}

# With no Job signalred-parts (the join applied alone, or the parts' Job deleted) the
# join goes on at once with the parts there are.
echo absent >"$work/state"
if run_join || ! grep -q "no Job signalred-parts" "$work/join.log" ||
  ! grep -q "parts missing from $work/shared/parts: 3 (of 4)" "$work/join.log"; then
  cat "$work/join.log"
  echo "the join without the parts' Job did not name part 3"
  exit 1
fi
echo "without the parts' Job the join looked once and said: $(tail -n 1 "$work/join.log" | cut -c1-60)..."
: >"$work/requests"

# While the parts' Job runs the join waits; once it has failed, the join names part 3.
echo running >"$work/state"
(sleep 4 && echo failed >"$work/state") &
if run_join; then
  cat "$work/join.log"
  echo "the join succeeded without part 3"
  exit 1
fi
grep -q "parts missing from $work/shared/parts: 3 (of 4)" "$work/join.log" ||
  { cat "$work/join.log"; echo "the join did not name part 3"; exit 1; }
grep -qx running "$work/requests" || { echo "the join never saw the Job running"; exit 1; }
[[ ! -e $work/shared/show.mp4 ]] || { echo "a failed join left show.mp4"; exit 1; }
echo "with part 3 missing the join waited for the Job ($(wc -l <"$work/requests") looks) and said: $(tail -n 1 "$work/join.log")"

# The Job applied again: the parts there are kept, part 3 is made; the join completes.
: >"$work/requests"
echo complete >"$work/state"
for index in 0 1 2 3; do run_part $index; done
grep -q "part 4 of 4 is there already" "$work/part.log" || { cat "$work/part.log"; echo "part 4 made again"; exit 1; }
run_join || { cat "$work/join.log"; echo "the join failed with every part there"; exit 1; }
frames() { ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"; }
[[ $(frames "$work/shared/show.mp4") == "$(frames "$work/one.mp4")" ]] ||
  { echo "frames: $(frames "$work/shared/show.mp4") joined, $(frames "$work/one.mp4") in one process"; exit 1; }
ffmpeg -v error -i "$work/one.mp4" -map 0:a -f s16le - >"$work/one.pcm"
ffmpeg -v error -i "$work/shared/show.mp4" -map 0:a -f s16le - >"$work/joined.pcm"
if [[ ! -s $work/one.pcm ]] || ! cmp -s "$work/one.pcm" "$work/joined.pcm"; then
  echo "the joined sound differs from one process's"
  exit 1
fi
echo "applied again: the 3 parts there kept, part 3 made, joined: $(frames "$work/one.mp4") frames and the sound of one process"
