#!/usr/bin/env python3
"""A resolver for hostnames_sealed.sh: answers the PTR questions for the given addresses with the
given names at once and leaves every other question unanswered. Runs until killed.

    ptr_stub.py LISTEN_ADDRESS IP=NAME ...
"""
import socket
import struct
import sys


def question(query):
    labels, i = [], 12
    while i < len(query) and query[i] != 0:
        n = query[i]
        labels.append(query[i + 1:i + 1 + n].decode("ascii", "replace"))
        i += 1 + n
    return ".".join(labels).lower(), i + 5  # the end of QNAME, QTYPE and QCLASS


def main():
    names = {}
    for arg in sys.argv[2:]:
        ip, _, name = arg.partition("=")
        names[".".join(reversed(ip.split("."))) + ".in-addr.arpa"] = name
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    # Thousands of questions arrive at once; the default buffer would drop most of them.
    s.setsockopt(socket.SOL_SOCKET, getattr(socket, "SO_RCVBUFFORCE", 33), 64 << 20)
    s.bind((sys.argv[1], 53))
    while True:
        query, peer = s.recvfrom(512)
        if len(query) < 17:
            continue
        qname, end = question(query)
        qtype = struct.unpack("!H", query[end - 4:end - 2])[0]
        name = names.get(qname)
        if qtype != 12 or name is None:
            continue  # silent
        rdata = b"".join(bytes([len(p)]) + p.encode() for p in name.rstrip(".").split(".")) + b"\0"
        answer = b"\xc0\x0c" + struct.pack("!HHIH", 12, 1, 60, len(rdata)) + rdata
        header = query[:2] + b"\x81\x80" + struct.pack("!HHHH", 1, 1, 0, 0)
        s.sendto(header + query[12:end] + answer, peer)


if __name__ == "__main__":
    main()
