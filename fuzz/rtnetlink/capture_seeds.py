#!/usr/bin/env python3
# Run as root: python3 fuzz/rtnetlink/capture_seeds.py fuzz/corpus/rtnetlink
# Captures real kernel datagrams (link and address dumps, notifications) as fuzz seeds.
import os, socket, struct, subprocess, sys
out = os.path.abspath(sys.argv[1])
if os.environ.get("QV_IN_NS") != "1":
    ns = "qv-seed-%d" % os.getpid()
    subprocess.run(["ip", "netns", "add", ns], check=True)
    try:
        def ip(*a): subprocess.run(["ip", "-n", ns, *a], check=True)
        ip("link", "set", "lo", "up")
        ip("link", "add", "qv0", "type", "veth", "peer", "name", "qv1")
        ip("link", "set", "qv1", "up"); ip("link", "set", "qv0", "up")
        ip("addr", "add", "10.77.0.1/24", "dev", "qv0")
        ip("-6", "addr", "add", "2001:db8::1/64", "dev", "qv0", "nodad")
        env = dict(os.environ, QV_IN_NS="1")
        subprocess.run(["ip", "netns", "exec", ns, sys.executable, __file__, out], check=True, env=env)
    finally:
        subprocess.run(["ip", "netns", "del", ns])
    raise SystemExit
s = socket.socket(socket.AF_NETLINK, socket.SOCK_RAW, 0)
s.bind((0, 1 | 0x10 | 0x100))
n = 0
for typ, body in ((18, b"\0" * 16), (22, b"\0" * 8)):  # RTM_GETLINK, RTM_GETADDR
    s.send(struct.pack("=IHHII", 16 + len(body), typ, 0x301, n + 1, 0) + body)
    while True:
        data = s.recv(65536)
        open(os.path.join(out, "dump_%d" % n), "wb").write(data); n += 1
        if struct.unpack_from("=IH", data)[1] == 3: break
for cmd in (["link", "set", "qv0", "down"], ["addr", "del", "10.77.0.1/24", "dev", "qv0"], ["link", "del", "qv0"]):
    subprocess.run(["ip", *cmd], check=True)
s.settimeout(0.5)
try:
    while True:
        data = s.recv(65536)
        open(os.path.join(out, "event_%d" % n), "wb").write(data); n += 1
except socket.timeout:
    pass
