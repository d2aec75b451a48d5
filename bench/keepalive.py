#!/usr/bin/env python3
"""Latency seen by one keep-alive client that sends its next request as soon as the
last answer has arrived, as a browser does for a page's parts.

Usage: keepalive.py NAME URL [N]   (N requests, 200 by default, after 5 unmeasured ones)
Prints one line: the name, the count, median, p90, p99 and max in ms, and any answer
that was not 200.
"""
import http.client
import sys
import time
import urllib.parse


def main():
    name, url = sys.argv[1], sys.argv[2]
    n = int(sys.argv[3]) if len(sys.argv) > 3 else 200
    u = urllib.parse.urlsplit(url)
    path = u.path + ("?" + u.query if u.query else "")
    con = http.client.HTTPConnection(u.hostname, u.port, timeout=10)
    times, bad = [], 0
    for i in range(n + 5):
        t0 = time.perf_counter()
        con.request("GET", path)
        rs = con.getresponse()
        rs.read()
        dt = (time.perf_counter() - t0) * 1000
        if rs.status != 200:
            bad += 1
        if i >= 5:
            times.append(dt)
    con.close()
    times.sort()

    def q(p):
        return times[min(len(times) - 1, int(p * len(times)))]

    print(f"{name:<34} n={len(times)} p50 {q(0.5):7.2f} ms  p90 {q(0.9):7.2f} ms"
          f"  p99 {q(0.99):7.2f} ms  max {times[-1]:7.2f} ms"
          + (f"  NOT 200: {bad}" if bad else ""))


if __name__ == "__main__":
    main()
