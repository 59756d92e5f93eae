/* What a window of a Windows program shows, read as a screen reader reads it: for the packages'
 * check (packaging/check-windows), which runs it under Wine, where Linux's accessibility tools
 * cannot see Windows programs. Built there with mingw-w64:
 *
 *     x86_64-w64-mingw32-gcc-posix -municode -o read_windows.exe read_windows.c
 *
 *     read_windows.exe TITLE
 *
 * For the shown top-level window whose caption begins with TITLE (an installer adds the page's
 * name to its caption), prints a line for the window and one
 * for each shown control inside it, in UTF-8, fields separated by tabs:
 *
 *     CLASS  CHECK  LEFT TOP RIGHT BOTTOM  TEXT
 *
 * CLASS is the window class (the window itself: "window"); CHECK is 1 or 0 for a check box or
 * radio button, "-" for any other control; the rectangle is in screen coordinates (Wine's
 * desktop); in TEXT a line break reads \n and a tab \t. Exits with 1 when no such window shows.
 * Works for the programs whose controls are Windows' own (an NSIS installer's pages, message
 * boxes made by Windows); a Qt program draws its controls itself and shows none.
 */
#include <windows.h>
#include <stdio.h>
#include <wchar.h>

static HANDLE out;

static void Write(const wchar_t* text) {
    char bytes[8192];
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, bytes, sizeof bytes, NULL, NULL);
    DWORD written;
    if (length > 1) {
        WriteFile(out, bytes, (DWORD)(length - 1), &written, NULL);
    }
}

static void WriteEscaped(const wchar_t* text) {
    wchar_t escaped[4096];
    size_t at = 0;
    for (; *text != L'\0' && at + 2 < sizeof escaped / sizeof *escaped; ++text) {
        if (*text == L'\r') {
            continue;
        }
        if (*text == L'\n' || *text == L'\t' || *text == L'\\') {
            escaped[at++] = L'\\';
            escaped[at++] = *text == L'\n' ? L'n' : *text == L'\t' ? L't' : L'\\';
        } else {
            escaped[at++] = *text;
        }
    }
    escaped[at] = L'\0';
    Write(escaped);
}

static void WriteControl(HWND window, const wchar_t* kind) {
    wchar_t class_name[256], text[4096], line[512];
    const wchar_t* check = L"-";
    if (kind == NULL) {
        GetClassNameW(window, class_name, 256);
        kind = class_name;
        const LONG type = GetWindowLongW(window, GWL_STYLE) & BS_TYPEMASK;
        if (wcscmp(class_name, L"Button") == 0 &&
            (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
             type == BS_AUTO3STATE || type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON)) {
            check = SendMessageW(window, BM_GETCHECK, 0, 0) == BST_CHECKED ? L"1" : L"0";
        }
    }
    /* WM_GETTEXT, not GetWindowText, which does not ask another program's controls. */
    DWORD_PTR copied = 0;
    text[0] = L'\0';
    if (!SendMessageTimeoutW(window, WM_GETTEXT, 4096, (LPARAM)text, SMTO_ABORTIFHUNG, 2000,
                             &copied)) {
        text[0] = L'\0';
    }
    text[4095] = L'\0';
    RECT place;
    GetWindowRect(window, &place);
    swprintf(line, 512, L"%ls\t%ls\t%ld %ld %ld %ld\t", kind, check, place.left, place.top,
             place.right, place.bottom);
    Write(line);
    WriteEscaped(text);
    Write(L"\n");
}

static BOOL CALLBACK WriteShownControl(HWND control, LPARAM unused) {
    (void)unused;
    if (IsWindowVisible(control)) {
        WriteControl(control, NULL);
    }
    return TRUE;
}

static const wchar_t* title;
static HWND found;

static BOOL CALLBACK FindShownWindow(HWND window, LPARAM unused) {
    (void)unused;
    wchar_t caption[512];
    if (IsWindowVisible(window) && GetWindowTextW(window, caption, 512) > 0 &&
        wcsncmp(caption, title, wcslen(title)) == 0) {
        found = window;
        return FALSE;
    }
    return TRUE;
}

int wmain(int argc, wchar_t** argv) {
    out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (argc != 2) {
        Write(L"usage: read_windows.exe TITLE\n");
        return 2;
    }
    title = argv[1];
    EnumWindows(FindShownWindow, 0);
    if (found == NULL) {
        return 1;
    }
    WriteControl(found, L"window");
    EnumChildWindows(found, WriteShownControl, 0);
    return 0;
}
