#!/usr/bin/env python3
"""Stand-in DNS resolvers for the benchmarks: one UDP socket on port 53 per address, each
answering every query after a fixed hold (the question echoed back with no records, rcode 0),
at once with REFUSED ("refused"), or never ("silent"). Runs until killed.

    dns_stub.py ADDRESS=HOLD_MS|refused|silent ...
"""
import socket
import sys
import threading
import time


def serve(address, hold, refuse=False):
    s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    s.bind((address, 53))
    while True:
        query, peer = s.recvfrom(512)
        arrived = time.monotonic()
        if hold is None or len(query) < 12:
            continue
        # Queries to one address come one at a time, so holding on this thread is enough.
        time.sleep(max(0.0, arrived + hold - time.monotonic()))
        flags = b"\x81\x85" if refuse else b"\x81\x80"
        s.sendto(query[:2] + flags + query[4:], peer)


def main():
    threads = []
    for arg in sys.argv[1:]:
        address, _, hold = arg.partition("=")
        refuse = hold == "refused"
        hold_s = None if hold == "silent" else 0.0 if refuse else float(hold) / 1000
        threads.append(threading.Thread(target=serve, args=(address, hold_s, refuse), daemon=True))
    for t in threads:
        t.start()
    for t in threads:
        t.join()


if __name__ == "__main__":
    main()
