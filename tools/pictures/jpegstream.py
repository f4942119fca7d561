# SPDX-License-Identifier: MIT
# JPEG stream assembly and checking for the built-in pictures: encodes through
# libjpeg's cjpeg, splices in the preview and colour-transform segments, verifies.
import io
import os
import struct
import subprocess
import tempfile

from PIL import Image

SOI, EOI, SOS = 0xD8, 0xD9, 0xDA
APP0, APP13, APP14 = 0xE0, 0xED, 0xEE
SOF0, DHT, DQT, DRI = 0xC0, 0xC4, 0xDB, 0xDD
# Every start-of-frame marker; only SOF0 (baseline) is allowed in the set.
SOF_MARKERS = {0xC0, 0xC1, 0xC2, 0xC3, 0xC5, 0xC6, 0xC7, 0xC9, 0xCA, 0xCB, 0xCD, 0xCE, 0xCF}
# Component ids that cjpeg gives Y, Cb and Cr.
COMPONENT_IDS = (1, 2, 3)


class StreamError(Exception):
    pass


def run_cjpeg(rgb_image, quality, sampling, restart=None):
    """Encodes an RGB PIL image as a baseline JFIF stream; returns its bytes.

    sampling is the luma factor (1 or 2, chroma always 1x1); restart is the
    restart interval in MCUs or None for no interval.
    """
    if rgb_image.mode != "RGB":
        raise StreamError("cjpeg input must be RGB")
    with tempfile.TemporaryDirectory() as tmp:
        ppm = os.path.join(tmp, "in.ppm")
        rgb_image.save(ppm)
        args = [
            "cjpeg", "-baseline", "-optimize", "-dct", "int",
            "-quality", str(quality),
            "-sample", "%dx%d,1x1,1x1" % (sampling, sampling),
        ]
        if restart is not None:
            args += ["-restart", "%dB" % restart]
        args.append(ppm)
        return subprocess.run(args, check=True, capture_output=True).stdout


def segments(stream):
    """Yields (marker, offset, payload) for each marker segment up to SOS.

    offset is the position of the 0xFF that starts the marker; payload
    excludes the two length bytes. SOI yields an empty payload. Stops after
    yielding SOS, whose payload is its header only.
    """
    if stream[:2] != b"\xff\xd8":
        raise StreamError("stream does not start with SOI")
    yield SOI, 0, b""
    pos = 2
    while True:
        if pos + 4 > len(stream) or stream[pos] != 0xFF:
            raise StreamError("marker expected at offset %d" % pos)
        marker = stream[pos + 1]
        (length,) = struct.unpack(">H", stream[pos + 2:pos + 4])
        if length < 2 or pos + 2 + length > len(stream):
            raise StreamError("bad segment length at offset %d" % pos)
        yield marker, pos, stream[pos + 4:pos + 2 + length]
        if marker == SOS:
            return
        pos += 2 + length


def marker_segment(marker, payload):
    if len(payload) + 2 > 0xFFFF:
        raise StreamError("segment payload too long: %d bytes" % len(payload))
    return bytes((0xFF, marker)) + struct.pack(">H", len(payload) + 2) + payload


# Adobe APP14: version 100, flags 0 and 0, colour transform 1 (YCbCr).
ADOBE_YCBCR = b"Adobe" + struct.pack(">HHHB", 100, 0, 0, 1)


def splice_segments(stream, preview):
    """Inserts APP13 (payload: the whole preview stream) and the Adobe APP14
    right after the JFIF APP0, which stays the first segment."""
    it = segments(stream)
    next(it)
    marker, offset, payload = next(it)
    if marker != APP0 or not payload.startswith(b"JFIF\0"):
        raise StreamError("encoder did not write JFIF APP0 first")
    end = offset + 4 + len(payload)
    extra = marker_segment(APP13, preview) + marker_segment(APP14, ADOBE_YCBCR)
    return stream[:end] + extra + stream[end:]


def decode(stream):
    """Decodes a stream through libjpeg (PIL); returns the RGB image."""
    img = Image.open(io.BytesIO(stream))
    img.load()
    return img.convert("RGB")


def check_stream(stream, width, height, luma_sampling, restart_mcus):
    """Raises StreamError unless the stream is a picture of the set.

    Checks: SOI then JFIF APP0 first; one APP13 whose payload is a complete
    baseline JPEG that decodes (for the outer stream); an Adobe APP14 with
    transform 1; SOF0 only, 8-bit, the size, three components Y/Cb/Cr with
    the luma sampling, chroma 1x1, quant table 0 for Y and 1 for Cb/Cr; a
    DRI of restart_mcus equal to one MCU row; the restart markers in the scan
    in order; EOI as the last two bytes; and a full decode at the size.
    Returns a dict of facts for the report.
    """
    facts = {"length": len(stream)}
    seen = []
    frame = None
    dri = None
    preview = None
    adobe = None
    sos_end = None
    for marker, offset, payload in segments(stream):
        seen.append(marker)
        if marker in SOF_MARKERS:
            if marker != SOF0:
                raise StreamError("frame marker 0x%02X is not baseline SOF0" % marker)
            frame = payload
        elif marker == DRI:
            (dri,) = struct.unpack(">H", payload)
        elif marker == APP13:
            if preview is not None:
                raise StreamError("more than one APP13 segment")
            preview = payload
        elif marker == APP14:
            adobe = payload
        elif marker == SOS:
            sos_end = offset + 4 + len(payload)
    if len(seen) < 2 or seen[1] != APP0:
        raise StreamError("JFIF APP0 is not the first segment")
    if frame is None:
        raise StreamError("no SOF0 frame header")
    precision, h, w, ncomp = struct.unpack(">BHHB", frame[:6])
    if precision != 8 or (w, h) != (width, height) or ncomp != 3:
        raise StreamError("frame is %d-bit %dx%d with %d components" % (precision, w, h, ncomp))
    comps = [frame[6 + 3 * i:9 + 3 * i] for i in range(3)]
    for i, (cid, hv, tq) in enumerate(comps):
        expect_hv = (luma_sampling << 4 | luma_sampling) if i == 0 else 0x11
        expect_tq = 0 if i == 0 else 1
        if cid != COMPONENT_IDS[i] or hv != expect_hv or tq != expect_tq:
            raise StreamError("component %d: id %d sampling 0x%02X table %d" % (i, cid, hv, tq))
    mcu = 8 * luma_sampling
    mcus_per_row = (width + mcu - 1) // mcu
    mcu_rows = (height + mcu - 1) // mcu
    if dri != restart_mcus or dri != mcus_per_row:
        raise StreamError("restart interval %r, one MCU row is %d" % (dri, mcus_per_row))
    if adobe is None or adobe[:5] != b"Adobe" or len(adobe) < 12 or adobe[11] != 1:
        raise StreamError("no Adobe APP14 segment with colour transform 1")
    if preview is None:
        raise StreamError("no APP13 preview segment")
    if preview[:2] != b"\xff\xd8" or preview[-2:] != b"\xff\xd9":
        raise StreamError("APP13 payload is not a complete JPEG stream")
    pimg = decode(preview)
    if not any(m == SOF0 for m, _, _ in segments(preview)):
        raise StreamError("APP13 preview is not baseline")
    facts["preview"] = "%dx%d, %d bytes" % (pimg.width, pimg.height, len(preview))
    # Restart markers: RST0..RST7 cycling, one between consecutive MCU rows.
    rst = []
    data = stream[sos_end:]
    i = 0
    while i < len(data) - 1:
        if data[i] == 0xFF and data[i + 1] != 0x00:
            m = data[i + 1]
            if 0xD0 <= m <= 0xD7:
                rst.append(m - 0xD0)
            elif m == EOI:
                if i + 2 != len(data):
                    raise StreamError("bytes after EOI")
                break
            elif m != 0xFF:
                raise StreamError("unexpected marker 0x%02X in scan" % m)
        i += 1
    else:
        raise StreamError("no EOI")
    if rst != [k % 8 for k in range(mcu_rows - 1)]:
        raise StreamError("restart markers missing or out of order: %r" % rst)
    img = decode(stream)
    if img.size != (width, height):
        raise StreamError("decoded size %r" % (img.size,))
    facts["restarts"] = len(rst)
    return facts
