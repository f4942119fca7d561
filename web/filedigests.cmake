# SPDX-License-Identifier: MIT
# Writes the site's files.json: the exact size and SHA-256 of the program and its data,
# which the page checks after download. Run with -DSITE=<the site folder>.
set(entries)
foreach(name signalred.wasm signalred.data)
  file(SIZE ${SITE}/${name} size)
  file(SHA256 ${SITE}/${name} digest)
  list(APPEND entries "  \"${name}\": { \"size\": ${size}, \"sha256\": \"${digest}\" }")
endforeach()
list(JOIN entries ",\n" body)
file(WRITE ${SITE}/files.json.new "{\n${body}\n}\n")
file(RENAME ${SITE}/files.json.new ${SITE}/files.json)
