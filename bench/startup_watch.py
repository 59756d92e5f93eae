#!/usr/bin/python3
"""startup_watch.py WIDTH HEIGHT --text|--blank X,Y,W,H PROGRAM: starts PROGRAM on the X
display and prints, once its window of WIDTH x HEIGHT pixels is first drawn whole, one line:

    MILLISECONDS VmRSS VmHWM RssAnon RssFile CPU WALLCLOCK

the time from the start of the program to that drawing, its memory then (kB, from
/proc/PID/status), the processor time its threads had used by then (ms, from
/proc/PID/task/*/schedstat: what the load of the machine changes least) and the moment of the
drawing as seconds since 1970. The program is then
ended. "Drawn whole" is the first damage (X DAMAGE extension) that covers the whole window: the
contents of the window as it first appears. The watch is set on every window the moment the
server tells of its creation, before the window can be mapped and drawn. A window can be
reported damaged whole before its program has drawn anything into it, showing what the screen
showed there, so the screen is cleared before the start, and the drawing counts only once the
window shows, in the rectangle, text on a light background (--text: mostly light pixels, some
dark) or a plain light background (--blank: light pixels only). Exit status 1 when no such
drawing comes within 20 s."""
import os
import select
import signal
import subprocess
import sys
import time

from Xlib import X, display
from Xlib.ext import damage

MEMORY_FIELDS = ("VmRSS", "VmHWM", "RssAnon", "RssFile")


def memory_of(pid):
    values = {}
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            name, _, rest = line.partition(":")
            if name in MEMORY_FIELDS:
                values[name] = rest.split()[0]
    return [values.get(name, "0") for name in MEMORY_FIELDS]


def cpu_of(pid):
    total = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as schedstat:
                total += int(schedstat.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return "%.2f" % (total / 1e6)


def shows(window, what, rectangle):
    x, y, width, height = rectangle
    pixels = window.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF).data
    # 32 bits a pixel: blue, green, red, unused.
    brightness = [max(pixels[i], pixels[i + 1], pixels[i + 2]) for i in range(0, len(pixels), 4)]
    light = sum(1 for value in brightness if value > 160) / len(brightness)
    dark = sum(1 for value in brightness if value < 96) / len(brightness)
    if what == "--text":
        return light > 0.5 and dark > 0.01
    return light == 1


def clear_screen(screen):
    """Covers the whole screen with a window of its own for a moment: whatever an earlier
    program left on the screen is then gone, the screen's own background in its place."""
    info = screen.screen()
    cover = info.root.create_window(0, 0, info.width_in_pixels, info.height_in_pixels, 0,
                                    info.root_depth, X.InputOutput, X.CopyFromParent,
                                    background_pixel=info.black_pixel, override_redirect=True)
    cover.map()
    screen.sync()
    cover.destroy()
    screen.sync()


def main():
    width, height, program = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3:]
    what, rectangle = program[0], [int(value) for value in program[1].split(",")]
    program = program[2:]
    if what not in ("--text", "--blank"):
        print(__doc__, file=sys.stderr)
        return 2
    screen = display.Display()
    screen.damage_query_version()
    root = screen.screen().root
    clear_screen(screen)
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    screen.sync()
    sizes = {}

    start = time.monotonic()
    child = subprocess.Popen(program, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    result = None
    try:
        while result is None and time.monotonic() < start + 20:
            if screen.pending_events() == 0:
                select.select([screen.fileno()], [], [], 0.05)
                continue
            event = screen.next_event()
            if event.type == X.CreateNotify:
                sizes[event.window.id] = (event.width, event.height)
                event.window.damage_create(damage.DamageReportRawRectangles)
                screen.flush()
            elif event.__class__.__name__ == "DamageNotify":
                area = event.area
                if (sizes.get(event.drawable.id) == (width, height) and area.x == 0 and
                        area.y == 0 and (area.width, area.height) == (width, height)):
                    elapsed = (time.monotonic() - start) * 1000
                    if not shows(event.drawable, what, rectangle):
                        continue
                    result = (["%.2f" % elapsed] + memory_of(child.pid) + [cpu_of(child.pid)] +
                              ["%.6f" % time.time()])
    finally:
        child.send_signal(signal.SIGTERM)
        try:
            child.wait(timeout=5)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()
    if result is None:
        print("no drawing of a %dx%d window within 20 s" % (width, height), file=sys.stderr)
        return 1
    print(" ".join(result))
    return 0


if __name__ == "__main__":
    sys.exit(main())
