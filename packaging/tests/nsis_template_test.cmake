# The patches of CMake's NSIS template (cmake/nsis_template.cmake), on the template of the CMake
# that runs this:
#   - with the text that one patch replaces changed, the patching stops and names that patch:
#     a newer CMake whose template has changed there is noticed at configure time, rather than
#     giving an installer that is silently English again or asks its old question;
#   - on the template as it is, every patch applies: a 64-bit Unicode installer in Simplified
#     Chinese alone, none of CPack's English texts left, the installed copy uninstalled only in
#     the install section.
#
#   cmake -DSOURCE_DIR=PROJECT_SOURCE_DIR -DWORK_DIR=SCRATCH_FOLDER -P nsis_template_test.cmake

set(template ${CMAKE_ROOT}/Modules/Internal/CPack/NSIS.template.in)
file(READ ${template} original)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
# One line a fault found.
set(failures "")

# patch SOURCE: runs cmake/nsis_template.cmake on the template SOURCE; sets `result`, `said`
# (its messages) and `patched` (what it wrote).
function(patch source)
    file(REMOVE ${WORK_DIR}/NSIS.template.in)
    execute_process(COMMAND ${CMAKE_COMMAND} -DACCOUNTS_NSIS_TEMPLATE_SOURCE=${source}
                            -DACCOUNTS_NSIS_TEMPLATE_DIR=${WORK_DIR}
                            -P ${SOURCE_DIR}/cmake/nsis_template.cmake
                    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
    set(patched "")
    if(EXISTS ${WORK_DIR}/NSIS.template.in)
        file(READ ${WORK_DIR}/NSIS.template.in patched)
    endif()
    set(result "${result}" PARENT_SCOPE)
    set(said "${out}${err}" PARENT_SCOPE)
    set(patched "${patched}" PARENT_SCOPE)
endfunction()

# expect_stop(PATCH TEXT): with the first TEXT of the template changed, the patching fails and
# names PATCH, and writes no template.
function(expect_stop name text)
    string(FIND "${original}" "${text}" at)
    if(at EQUAL -1)
        string(APPEND failures "\ncase \"${name}\": CMake's template has no ${text}")
        set(failures "${failures}" PARENT_SCOPE)
        return()
    endif()
    string(LENGTH "${text}" length)
    string(SUBSTRING "${original}" 0 ${at} head)
    math(EXPR after "${at} + ${length}")
    string(SUBSTRING "${original}" ${after} -1 tail)
    file(WRITE ${WORK_DIR}/changed.in "${head}changed by a newer CMake${tail}")
    patch(${WORK_DIR}/changed.in)
    if(result EQUAL 0 OR NOT said MATCHES "patch \"${name}\"" OR NOT patched STREQUAL "")
        string(APPEND failures "\nwith \"${text}\" changed, the patching ended with ${result} "
                               "and said: ${said}")
    endif()
    set(failures "${failures}" PARENT_SCOPE)
endfunction()

expect_stop("64-bit Unicode" [=[; CPack install script designed for a nmake build]=])
expect_stop("Unicode module name" [=[GetModuleFileNameA]=])
expect_stop("one language" [=[!insertmacro MUI_LANGUAGE "Welsh"]=])
expect_stop("uninstaller's shortcut" [=[\Uninstall.lnk"]=])
expect_stop("registry entries in the details" [=[Set install registry entry]=])
expect_stop("options page" [=["Install Options"]=])
expect_stop("PATH too long" [=[PATH too long installer]=])
expect_stop("no question at the start" [=[is already installed]=])
expect_stop("uninstall later" [=["Uninstall failed."]=])
expect_stop("old copy out before the files" [=[@CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS@]=])
expect_stop("vendor key"
            [=[DeleteRegKey /ifempty SHCTX "Software\@CPACK_PACKAGE_VENDOR@\@CPACK_PACKAGE_INSTALL_REGISTRY_KEY@"]=])

patch(${template})
if(NOT result EQUAL 0)
    string(APPEND failures "\nCMake's own template did not take the patches: ${said}")
else()
    if(NOT patched MATCHES "\nTarget amd64-unicode\n")
        string(APPEND failures "\nthe installer is not 64-bit Unicode")
    endif()
    string(REGEX MATCHALL "MUI_LANGUAGE \"[A-Za-z]+\"" languages "${patched}")
    if(NOT languages STREQUAL "MUI_LANGUAGE \"SimpChinese\"")
        string(APPEND failures "\nthe installer's languages are ${languages}")
    endif()
    foreach(english "Uninstall.lnk" "is already installed" "Uninstall failed." "Install Options"
                    "Set install registry entry" "Warning! PATH" "GetModuleFileNameA")
        string(FIND "${patched}" "${english}" at)
        if(NOT at EQUAL -1)
            string(APPEND failures "\nCPack's \"${english}\" is still in the template")
        endif()
    endforeach()
    # The old copy goes in the install section, right before the files come, never in .onInit.
    if(NOT patched MATCHES "Call AccountsUpgradeInPlace\n  @CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS@"
       OR patched MATCHES "ExecWait '\"\\$0\"")
        string(APPEND failures "\nthe installed copy is uninstalled elsewhere than right before "
                               "the install section writes the files")
    endif()
endif()

if(failures)
    message(FATAL_ERROR "${failures}")
endif()
