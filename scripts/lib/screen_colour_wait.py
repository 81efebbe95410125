#!/usr/bin/env python3
"""Waits until at least MIN pixels of the X screen have the colour RRGGBB, then prints the
wall clock in nanoseconds (as first-frame-realtime-ns: N). Exits 1 after TIMEOUT seconds.
With "gone", waits instead until fewer than MIN pixels have it, and prints nothing. With
"run PROGRAM ARGS...", starts the program itself once the display is open (so that its own
start-up does not count), waits, prints "start-ns S first-frame-ns F rss-kib R" (the
program's resident memory at that moment), then ends the program and waits until its window
is gone.

    screen_colour_wait.py RRGGBB MIN TIMEOUT [gone | run PROGRAM ARGS...]   (on $DISPLAY)

Reads a band of rows across the middle of the screen (a window placed anywhere covers it) about
every 10 ms, through Xlib: the figure it gives is the moment the frame reached the screen,
late by at most one read (about a millisecond; the whole screen would take up to 100 ms).
"""
import ctypes
import ctypes.util
import subprocess
import sys
import time

BAND = 8  # rows


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


def main():
    mode = sys.argv[4:5]
    if len(sys.argv) < 4 or mode not in ([], ["gone"], ["run"]) or (mode == ["gone"]) != (
            len(sys.argv) == 5) or (mode == ["run"] and len(sys.argv) < 6):
        sys.exit("usage: screen_colour_wait.py RRGGBB MIN TIMEOUT [gone | run PROGRAM ARGS...]")
    gone = mode == ["gone"]
    rgb, least, timeout = int(sys.argv[1], 16), int(sys.argv[2]), float(sys.argv[3])
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XGetImage.restype = ctypes.POINTER(XImage)
    x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                            ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XFree.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    if not display:
        sys.exit("screen_colour_wait: cannot open the display")
    root = x.XDefaultRootWindow(display)
    width, height = x.XDisplayWidth(display, 0), x.XDisplayHeight(display, 0)
    # 32 bits per pixel, little-endian BGRX: the colour as four bytes, aligned by the scan.
    pattern = bytes([rgb & 0xFF, (rgb >> 8) & 0xFF, rgb >> 16])
    child, start = None, 0
    if mode == ["run"]:
        start = time.time_ns()
        child = subprocess.Popen(sys.argv[5:], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
    try:
        shown = wait(x, display, root, width, height, pattern, least, gone, timeout)
    finally:
        if child is not None and not shown:
            child.kill()
            child.wait()
    if not shown:
        sys.exit(1)
    if child is None:
        if not gone:
            print(f"first-frame-realtime-ns: {shown}", flush=True)
        return
    with open(f"/proc/{child.pid}/status") as status:
        rss = next(line.split()[1] for line in status if line.startswith("VmRSS:"))
    child.terminate()
    child.wait()
    print(f"start-ns {start} first-frame-ns {shown} rss-kib {rss}", flush=True)
    wait(x, display, root, width, height, pattern, least, True, 10)


def wait(x, display, root, width, height, pattern, least, gone, timeout):
    """The wall clock in ns once the screen is as asked, or 0 after the timeout."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        image = x.XGetImage(display, root, 0, height // 2 - BAND // 2, width, BAND, 0xFFFFFFFF,
                            2)  # ZPixmap
        if image:
            img = image.contents
            if img.bits_per_pixel != 32 or img.byte_order != 0:
                sys.exit("screen_colour_wait: only 32-bit little-endian screens")
            data = ctypes.string_at(img.data, img.bytes_per_line * img.height)
            count = _count_up_to(data, pattern, least)
            x.XFree(img.data)
            x.XFree(ctypes.cast(image, ctypes.c_void_p))
            if (count < least) if gone else (count >= least):
                return time.time_ns()
        time.sleep(0.01)
    return 0


def _count_up_to(data, pattern, least):
    """Pixels of the colour, counted only up to `least`: a full screen of it stays quick."""
    count, at = 0, data.find(pattern)
    while at >= 0 and count < least:
        count += at % 4 == 0
        at = data.find(pattern, at + 1)
    return count


if __name__ == "__main__":
    main()
