# The installer's NSIS script template, made at configure time from CMake's own
# (${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in, the one CPack takes when a project has
# none) and patched only where this installer must differ from it. What the installer adds to
# it (pages' texts, the finish page's choices, version resource, upgrade in place) is in
# packaging/nsis/installer.nsh.in, which CPACK_NSIS_DEFINES includes.
#
# Each patch names the text it replaces and how often that text must occur. A CMake whose
# template has changed there stops the configure with the patch's name, so that the patch is
# looked at again rather than silently left out.
#
# Writes the patched NSIS.template.in into ACCOUNTS_NSIS_TEMPLATE_DIR (packaging/nsis in the
# build tree unless set), for CPack's module path. ACCOUNTS_NSIS_TEMPLATE_SOURCE names another
# template to patch (packaging/tests/nsis_template_test.cmake runs this file on changed ones).

if(NOT ACCOUNTS_NSIS_TEMPLATE_DIR)
    set(ACCOUNTS_NSIS_TEMPLATE_DIR ${CMAKE_BINARY_DIR}/packaging/nsis)
endif()
if(NOT ACCOUNTS_NSIS_TEMPLATE_SOURCE)
    set(ACCOUNTS_NSIS_TEMPLATE_SOURCE ${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in)
endif()
set(nsis_template_source ${ACCOUNTS_NSIS_TEMPLATE_SOURCE})
file(READ ${nsis_template_source} nsis_template)

# nsis_patch(NAME COUNT TEXT REPLACEMENT): TEXT, which must occur COUNT times, becomes REPLACEMENT
# everywhere. Bracket arguments keep NSIS's $, \ and ; as they are.
function(nsis_patch name count text replacement)
    string(LENGTH "${nsis_template}" before)
    string(REPLACE "${text}" "" without "${nsis_template}")
    string(LENGTH "${without}" after)
    string(LENGTH "${text}" length)
    math(EXPR found "(${before} - ${after}) / ${length}")
    if(NOT found EQUAL count)
        message(FATAL_ERROR "The NSIS template patch \"${name}\" expects ${count} of\n${text}\n"
                            "in ${nsis_template_source}, which holds ${found}: CMake's template "
                            "has changed; see cmake/nsis_template.cmake.")
    endif()
    string(REPLACE "${text}" "${replacement}" patched "${nsis_template}")
    set(nsis_template "${patched}" PARENT_SCOPE)
endfunction()

# nsis_patch_span(NAME FIRST LAST REPLACEMENT): the text from the line FIRST to the line LAST,
# both included and each occurring once, becomes REPLACEMENT.
function(nsis_patch_span name first last replacement)
    string(FIND "${nsis_template}" "${first}" begin)
    string(FIND "${nsis_template}" "${first}" begin_again REVERSE)
    string(FIND "${nsis_template}" "${last}" end)
    string(FIND "${nsis_template}" "${last}" end_again REVERSE)
    if(begin EQUAL -1 OR NOT begin EQUAL begin_again OR NOT end EQUAL end_again OR end LESS begin)
        message(FATAL_ERROR "The NSIS template patch \"${name}\" expects one span from\n${first}\n"
                            "to\n${last}\nin ${nsis_template_source}: CMake's template has "
                            "changed; see cmake/nsis_template.cmake.")
    endif()
    string(LENGTH "${last}" length)
    math(EXPR end "${end} + ${length}")
    string(SUBSTRING "${nsis_template}" 0 ${begin} head)
    string(SUBSTRING "${nsis_template}" ${end} -1 tail)
    set(nsis_template "${head}${replacement}${tail}" PARENT_SCOPE)
endfunction()

# A 64-bit Unicode installer: Windows (and Wine) run it as they run the 64-bit program, and the
# Chinese texts read right whatever the system's code page.
nsis_patch("64-bit Unicode" 1 [=[; CPack install script designed for a nmake build]=]
[=[; The installer of the Windows program: CMake's NSIS template, patched by
; cmake/nsis_template.cmake.
Target amd64-unicode

; CPack install script designed for a nmake build]=])
nsis_patch("Unicode module name" 1 [=[kernel32::GetModuleFileNameA]=]
                                   [=[kernel32::GetModuleFileNameW]=])

# Simplified Chinese only: the program speaks nothing else, and with more languages NSIS would
# pick English on an English Windows.
nsis_patch_span("one language" [=[  !insertmacro MUI_LANGUAGE "English"]=]
                               [=[  !insertmacro MUI_LANGUAGE "Welsh"]=]
                               [=[  !insertmacro MUI_LANGUAGE "SimpChinese"]=])

# CPack's own English texts that a user can meet, in Chinese: the uninstaller's shortcut, the
# registry entries listed in the details, the options page (which shows only when the installer
# offers to change PATH; this one does not) and its warning.
nsis_patch("uninstaller's shortcut" 3 [=[\Uninstall.lnk"]=] [=[\卸载.lnk"]=])
nsis_patch("registry entries in the details" 1
           [=[DetailPrint "Set install registry entry: '$1' to '$0'"]=]
           [=[DetailPrint "写入注册表：$1 = $0"]=])
nsis_patch("options page" 1
           [=[MUI_HEADER_TEXT "Install Options" "Choose options for installing @CPACK_NSIS_PACKAGE_NAME@"]=]
           [=[MUI_HEADER_TEXT "安装选项" "选择 @CPACK_NSIS_PACKAGE_NAME@ 的安装选项"]=])
nsis_patch("PATH too long" 1
           [=["Warning! PATH too long installer unable to modify PATH!"]=]
           [=["PATH 太长，安装程序无法修改它。"]=])

# Installing over an installed copy upgrades it in place, without a question: the old copy is
# uninstalled only once the user has gone through the pages and the files are about to be
# written (AccountsUpgradeInPlace), so that cancelling on any page leaves it as it was. CPack's
# own way asks in English at the start and uninstalls right away.
nsis_patch("no question at the start" 1
[=[  MessageBox MB_YESNOCANCEL|MB_ICONEXCLAMATION \
  "@CPACK_NSIS_PACKAGE_NAME@ is already installed. $\n$\nDo you want to uninstall the old version before installing the new one?" \
  /SD IDYES IDYES uninst IDNO inst
  Abort
]=] "")
nsis_patch("uninstall later" 1
[=[  ExecWait '"$0" /S _?=$3' ;Do not copy the uninstaller to a temp file

  IfErrors uninst_failed inst
uninst_failed:
  MessageBox MB_OK|MB_ICONSTOP "Uninstall failed."
  Abort
]=]
[=[  Call AccountsFoundInstalledCopy
  Goto inst
]=])
nsis_patch("old copy out before the files" 1 [=[  @CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS@]=]
[=[  Call AccountsUpgradeInPlace
  @CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS@]=])

# No empty vendor key left behind: CPack removes only the product's key below it.
nsis_patch("vendor key" 1
[=[  DeleteRegKey /ifempty SHCTX "Software\@CPACK_PACKAGE_VENDOR@\@CPACK_PACKAGE_INSTALL_REGISTRY_KEY@"]=]
[=[  DeleteRegKey /ifempty SHCTX "Software\@CPACK_PACKAGE_VENDOR@\@CPACK_PACKAGE_INSTALL_REGISTRY_KEY@"
  DeleteRegKey /ifempty SHCTX "Software\@CPACK_PACKAGE_VENDOR@"]=])

file(WRITE ${ACCOUNTS_NSIS_TEMPLATE_DIR}/NSIS.template.in "${nsis_template}")
