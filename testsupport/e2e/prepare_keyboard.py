#!/usr/bin/python3
"""prepare_keyboard.py TEXT...: readies the virtual display's keyboard for typing the texts with
`xdotool key`, one key name per character, on a busy machine. The display must not reset when
its last client goes (Xvfb -noreset), or it forgets all this.

- Every character the keyboard map has no key for gets a key of its own, taken from the
  unused keys and then from the keypad and function keys. xdotool would otherwise bind such
  a character to a spare key just for one key press and unbind it right after, and a program
  that reads the map late, as under load, then sees no character or another one.
- Keys do not repeat: a key held down longer than the repeat delay, as when xdotool is held
  up between a press and its release, would otherwise type its character again."""
import sys

from Xlib import X, display

KEYPAD_AND_FUNCTION_KEYS = range(0xFF80, 0xFFE1)


def keysym_of(character):
    code = ord(character)
    return code if code < 0x100 else 0x1000000 + code


def main():
    screen = display.Display()
    screen.change_keyboard_control(auto_repeat_mode=X.AutoRepeatModeOff)
    first = screen.display.info.min_keycode
    mapping = screen.get_keyboard_mapping(first, screen.display.info.max_keycode - first + 1)
    bound = {keysym for keysyms in mapping for keysym in keysyms if keysym}
    # Keycode 8 is left alone: some programs take it for no key at all.
    spare = [first + i for i, keysyms in enumerate(mapping)
             if first + i > 8 and (not any(keysyms) or keysyms[0] in KEYPAD_AND_FUNCTION_KEYS)]
    wanted = []
    for character in "".join(sys.argv[1:]):
        keysym = keysym_of(character)
        if ord(character) >= 0x20 and keysym not in bound and keysym not in wanted:
            wanted.append(keysym)
    if len(wanted) > len(spare):
        sys.exit(f"{len(wanted)} characters to bind, {len(spare)} spare keys")
    columns = len(mapping[0])
    for keycode, keysym in zip(spare, wanted):
        screen.change_keyboard_mapping(keycode, [(keysym,) + (0,) * (columns - 1)])
    screen.sync()


main()
