# Sourced: how a program's first frame is told from outside, for a flavour that prints nothing.
# Run without a network (a namespace of its own), the program's first frame is the offline
# overlay, which is white; a fresh virtual display's root is black.
QV_FIRST_FRAME_COLOUR=ffffff
QV_FIRST_FRAME_MIN_PIXELS=1000

# qv_wait_first_frame TIMEOUT: on $DISPLAY, prints "first-frame-realtime-ns: N" once the first
# frame is on the screen; fails after TIMEOUT seconds.
qv_wait_first_frame() {
  python3 "$(dirname "${BASH_SOURCE[0]}")/screen_colour_wait.py" "$QV_FIRST_FRAME_COLOUR" \
    "$QV_FIRST_FRAME_MIN_PIXELS" "$1"
}

# qv_wait_frame_gone TIMEOUT: waits until no such frame is on the screen.
qv_wait_frame_gone() {
  python3 "$(dirname "${BASH_SOURCE[0]}")/screen_colour_wait.py" "$QV_FIRST_FRAME_COLOUR" \
    "$QV_FIRST_FRAME_MIN_PIXELS" "$1" gone
}
