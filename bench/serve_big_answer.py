#!/usr/bin/env python3
"""Answers every request on a Unix socket with one valid log-read answer of about SIZE bytes,
for measuring the tool from outside:

    bench/serve_big_answer.py /tmp/big.sock &
    QUILLSTEM_SOCKET_PATH=/tmp/big.sock /usr/bin/time -v quillstem --no-launch logs >/dev/null
    QUILLSTEM_SOCKET_PATH=/tmp/big.sock /usr/bin/time -v quillstem --no-launch ping >/dev/null

("Maximum resident set size" is the tool's peak.)

usage: serve_big_answer.py SOCKET [SIZE]   (SIZE defaults to 110000000)
"""
import os
import socket
import sys

path = sys.argv[1]
size = int(sys.argv[2]) if len(sys.argv) > 2 else 110_000_000
lines = []
total = 0
line = 0
while total < size:
    piece = b"CompileSwift normal arm64 /Users/me/SampleApp/Sources/View%d.swift (in target 'SampleApp')\\n" % line
    lines.append(piece)
    total += len(piece)
    line += 1
text = b"".join(lines)
del lines
answer = (b'{"invocationID":"B3D5C1A0-0000-4000-8000-000000000001","log":{"generation":'
          b'"B3D5C1A0-0000-4000-8000-000000000003","isComplete":true,"nextOffset":%d,'
          b'"offset":0,"text":"' % len(text)) + text + (
          b'"},"ok":true,"protocolVersion":4,"requestID":"B3D5C1A0-0000-4000-8000-000000000002"}\n')
del text
if os.path.exists(path):
    os.unlink(path)
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(path)
os.chmod(path, 0o600)
server.listen(4)
print("serving %d bytes at %s" % (len(answer), path), flush=True)
while True:
    connection, _ = server.accept()
    request = b""
    while not request.endswith(b"\n"):
        chunk = connection.recv(65536)
        if not chunk:
            break
        request += chunk
    try:
        connection.sendall(answer)
    except OSError:
        pass
    connection.close()
