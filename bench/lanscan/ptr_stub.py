#!/usr/bin/env python3
"""A resolver for hostnames_sealed.sh: answers the PTR questions for the given addresses with the
given names at once and leaves every other question unanswered. Runs until killed.
"*=SUFFIX" answers every PTR question, with "h-A-B-C-D" + SUFFIX for address A.B.C.D.
"delay=MS" holds each answer that long, as a resolver on the internet would.
"mute=MS" leaves every question unanswered that arrives within MS of the first: an upstream
that is not reachable yet.
"norecurse" answers every question at once with NOERROR and no record, recursion not offered
and not authoritative: a server that does not look names up for others.

    ptr_stub.py LISTEN_ADDRESS[:PORT] [delay=MS] [mute=MS] [norecurse] IP=NAME ...
"""
import collections
import select
import socket
import struct
import sys
import time


def question(query):
    labels, i = [], 12
    while i < len(query) and query[i] != 0:
        n = query[i]
        labels.append(query[i + 1:i + 1 + n].decode("ascii", "replace"))
        i += 1 + n
    return ".".join(labels).lower(), i + 5  # the end of QNAME, QTYPE and QCLASS


def main():
    names = {}
    every = None
    delay = 0.0
    mute = 0.0
    first = None
    norecurse = False
    for arg in sys.argv[2:]:
        if arg == "norecurse":
            norecurse = True
            continue
        ip, _, name = arg.partition("=")
        if ip == "delay":
            delay = float(name) / 1000
        elif ip == "mute":
            mute = float(name) / 1000
        elif ip == "*":
            every = name
        else:
            names[".".join(reversed(ip.split("."))) + ".in-addr.arpa"] = name
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    # Thousands of questions arrive at once; the default buffer would drop most of them.
    s.setsockopt(socket.SOL_SOCKET, getattr(socket, "SO_RCVBUFFORCE", 33), 64 << 20)
    host, _, port = sys.argv[1].partition(":")
    s.bind((host, int(port or 53)))
    held = collections.deque()  # (due, reply, peer), in the order they fall due
    while True:
        while held and held[0][0] <= time.monotonic():
            _, reply, to = held.popleft()
            s.sendto(reply, to)
        wait = max(0.0, held[0][0] - time.monotonic()) if held else None
        if not select.select([s], [], [], wait)[0]:
            continue
        query, peer = s.recvfrom(512)
        if first is None:
            first = time.monotonic()
        if time.monotonic() - first < mute:
            continue
        if len(query) < 17:
            continue
        qname, end = question(query)
        if norecurse:
            # QR, the question's RD echoed; AA and RA clear; NOERROR; no records.
            flags = bytes([0x80 | (query[2] & 0x01), 0x00])
            s.sendto(query[:2] + flags + struct.pack("!HHHH", 1, 0, 0, 0) + query[12:end], peer)
            continue
        qtype = struct.unpack("!H", query[end - 4:end - 2])[0]
        name = names.get(qname)
        if name is None and every is not None and qname.endswith(".in-addr.arpa"):
            name = "h-" + "-".join(reversed(qname.split(".")[:-2])) + every
        if qtype != 12 or name is None:
            continue  # silent
        rdata = b"".join(bytes([len(p)]) + p.encode() for p in name.rstrip(".").split(".")) + b"\0"
        answer = b"\xc0\x0c" + struct.pack("!HHIH", 12, 1, 60, len(rdata)) + rdata
        header = query[:2] + b"\x81\x80" + struct.pack("!HHHH", 1, 1, 0, 0)
        held.append((time.monotonic() + delay, header + query[12:end] + answer, peer))


if __name__ == "__main__":
    main()
