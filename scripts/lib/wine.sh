# A Wine prefix of our own for the Windows builds, made the same way wherever one is needed:
# scripts/test-windows and scripts/bench (through scripts/lib/windows.sh), the runs of the
# Windows program (app/tests/windows_session_test.sh, through testsupport/e2e/e2e.sh) and the
# checks of the Windows packages (packaging/check-windows). Sourced; needs Debian's wine, wine64
# and fonts-wine, and python3.
#
#   wine_prefix_start FOLDER [DESKTOP]   a new prefix in FOLDER (which must not exist yet), in
#                                        place of the Wine started before, if any; DESKTOP (e.g.
#                                        1024x720) puts the windows on a desktop of Wine's own
#   wine_prefix_restart                  ends every program it runs, and starts it again
#   wine_prefix_stop                     ends that Wine and every program it runs, and waits
#
# The prefix holds nothing but Wine: no Mono, no Gecko. It is ready for the first program when
# wine_prefix_start returns: its services run under the one wineserver kept for the whole run
# (a service started by a program instead would hold that program's output open until the
# wineserver went: CTest and a shell's $(...) would wait for it), and the fonts a Chinese
# Windows shows are there. Wine's messages go to FOLDER.log.

wine_prefix_start() {
    local folder=$1 desktop=${2:-} log=$1.log
    wine_prefix_stop
    WINE_PREFIX_STARTED=
    export WINEPREFIX=$folder WINEDEBUG=-all
    # No Mono and no Gecko: nothing here uses .NET or HTML, and there is nothing to download. No
    # menu builder: it would copy the Start menu's shortcuts that installers make into the Linux
    # user's own menus (~/.local/share/applications, ~/.config/menus).
    export WINEDLLOVERRIDES='mscoree=;mshtml=;winemenubuilder.exe=d'
    if [ -e "$folder" ]; then
        echo "wine_prefix_start: $folder exists; a prefix that holds nothing else is made anew" >&2
        return 1
    fi
    mkdir -p "$folder"
    WINE_PREFIX_STARTED=1
    : >"$log"
    wine_prefix_run wineserver -p && wine_prefix_run wineboot -i || {
        echo "Wine did not set up its prefix in $folder:" >&2
        cat "$log" >&2
        return 1
    }
    # Debian's Wine does not find the fonts of fonts-wine (Marlett draws the caption buttons).
    cp /usr/share/wine/fonts/*.ttf "$folder/drive_c/windows/Fonts/"
    # The registry, as a file that regedit reads in UTF-16, so that the Chinese font name
    # arrives whole whatever this shell's locale.
    {
        printf 'Windows Registry Editor Version 5.00\r\n\r\n'
        # The caption font, Tahoma, has no Chinese: bold Noto Sans CJK SC, as a LOGFONTW.
        printf '[HKEY_CURRENT_USER\\Control Panel\\Desktop\\WindowMetrics]\r\n'
        printf '"CaptionFont"=hex:%s\r\n\r\n' "$(python3 -c "import struct
print(','.join('%02x' % b for b in struct.pack('<5i8B', -12, 0, 0, 0, 700, 0, 0, 0, 1, 0, 0, 0, 0)
      + 'Noto Sans CJK SC'.encode('utf-16-le').ljust(64, b'\\0')))")"
        # The dialog font of a Chinese Windows, which installers made for Simplified Chinese
        # ask for by name; none of Wine's fonts has that name.
        printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
        printf '"%s"="Noto Sans CJK SC"\r\n' 宋体 SimSun
        if [ -n "$desktop" ]; then
            printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer]\r\n"Desktop"="Default"\r\n'
            printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\Explorer\\Desktops]\r\n'
            printf '"Default"="%s"\r\n' "$desktop"
        fi
    } | iconv -f UTF-8 -t UTF-16 >"$folder/drive_c/settings.reg"
    wine_prefix_run wine regedit /S 'C:\settings.reg' || return 1
    rm "$folder/drive_c/settings.reg"
    # Wine reads the fonts and makes its desktop when it starts: it starts again.
    wine_prefix_restart
}

# wine_prefix_restart: ends every program of the prefix and starts its wineserver and services
# again, before the next program.
wine_prefix_restart() {
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    wine_prefix_run wineserver -p && wine_prefix_run wineboot || {
        echo "Wine did not start again in $WINEPREFIX:" >&2
        cat "$WINEPREFIX.log" >&2
        return 1
    }
}

# wine_prefix_run COMMAND...: a Wine command, its input none and its output in the log.
wine_prefix_run() {
    "$@" </dev/null >>"$WINEPREFIX.log" 2>&1
}

# Only a Wine that wine_prefix_start started: never the user's own.
wine_prefix_stop() {
    [ -n "${WINE_PREFIX_STARTED:-}" ] || return 0
    wineserver -k 2>/dev/null
    wineserver -w 2>/dev/null
    return 0
}
