#!/usr/bin/python3
"""close_window.py WINDOW_ID [--print-time]: asks an X window to close, as a window manager's
close button does (the WM_DELETE_WINDOW message), and returns once the X server has delivered
the message. With --print-time it then prints the time by which it was delivered, in
microseconds since the epoch.

The round trip before leaving matters: an X server that finds a client's last request and its
hang-up waiting together closes the client without reading the request. On a loaded machine,
25 of 70 closes sent without it never reached the program in one series of runs, and each such
program waited, idle, with its window open."""
import sys
import time

from Xlib import X, display, protocol


def main():
    screen = display.Display()
    window = screen.create_resource_object("window", int(sys.argv[1], 0))
    protocols = screen.intern_atom("WM_PROTOCOLS")
    delete = screen.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=window, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(event, event_mask=X.NoEventMask)
    # The server answers requests in order: once this is answered, the event was delivered.
    screen.sync()
    delivered = time.time()
    screen.close()
    if "--print-time" in sys.argv[2:]:
        print(int(delivered * 1000000))


main()
