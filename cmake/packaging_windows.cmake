# Windows: the folder a user runs the program from, both as the portable zip and as the installer
# puts it under Program Files: account-manager.exe, account-db-setup.exe, the DLLs they load (Qt's,
# and the runtime of the compiler that built them), Qt's windows platform plugin and its native
# style, the schema and 使用说明.txt. Nothing else: OpenSSL, MariaDB Connector/C and zlib are
# linked in statically.

install(TARGETS account-manager RUNTIME DESTINATION .)
# The database set-up tool, beside the program: it runs the schema built into it. Its name in
# the Start menu, the installer's pages and 使用说明.txt is its window's caption.
set(ACCOUNTS_DB_SETUP_TARGET account-db-setup)
set(ACCOUNTS_DB_SETUP_FILE ${ACCOUNTS_DB_SETUP_TARGET}.exe)
set(ACCOUNTS_DB_SETUP_NAME 设置数据库)
install(TARGETS ${ACCOUNTS_DB_SETUP_TARGET} RUNTIME DESTINATION .)
install(FILES $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>
        DESTINATION .)
install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
# The compiler's own runtime, where the compiler itself finds it, without the debugging
# information its copies carry (libstdc++ shrinks from 23 MB to 2 MB).
foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
        message(FATAL_ERROR "the compiler does not know where ${dll} is")
    endif()
    add_custom_command(OUTPUT ${generated}/runtime/${dll}
                       COMMAND ${CMAKE_COMMAND} -E make_directory ${generated}/runtime
                       COMMAND ${CMAKE_STRIP} --strip-unneeded -o ${generated}/runtime/${dll} ${found}
                       DEPENDS ${found} VERBATIM)
    list(APPEND runtime ${generated}/runtime/${dll})
endforeach()
add_custom_target(windows_runtime ALL DEPENDS ${runtime})
install(FILES ${runtime} DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/db/schema.sql DESTINATION .)
# UTF-8 with a byte order mark and CR LF line ends, as Notepad reads it.
configure_file(${packaging}/使用说明.txt.in ${generated}/使用说明.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${generated}/使用说明.txt DESTINATION .)

set(CPACK_GENERATOR "ZIP;NSIS")
# The file names differ by generator (packaging/cpack_file_names.cmake); the zip holds one folder
# of the zip's own name.
set(CPACK_PROJECT_CONFIG_FILE ${packaging}/cpack_file_names.cmake)
set(CPACK_PACKAGE_INSTALL_DIRECTORY account-manager)
# Its registration with Windows, the same key for every version.
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY account-manager)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME "${ACCOUNTS_DISPLAY_NAME}")
set(CPACK_NSIS_DISPLAY_NAME "${ACCOUNTS_DISPLAY_NAME}")
# The Start menu's folder (账号管理系统, the installer's name): the program and the set-up tool,
# which show their .exe's icons, the instructions, and the uninstaller (卸载, named in the
# template).
set(CPACK_PACKAGE_EXECUTABLES "account-manager;${ACCOUNTS_DISPLAY_NAME}"
                              "${ACCOUNTS_DB_SETUP_TARGET};${ACCOUNTS_DB_SETUP_NAME}")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_MENU_LINKS "使用说明.txt" "使用说明")
set(CPACK_NSIS_INSTALLED_ICON_NAME account-manager.exe)
set(CPACK_NSIS_MUI_ICON ${ACCOUNTS_ICON_ICO})
set(CPACK_NSIS_MUI_UNIICON ${ACCOUNTS_ICON_ICO})
# The project has no licence text of its own to show, and CPack's placeholder is no licence.
set(CPACK_NSIS_IGNORE_LICENSE_PAGE ON)
# An installed copy is upgraded in place (packaging/nsis/installer.nsh.in).
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# A 64-bit Unicode installer in Simplified Chinese, from CMake's own template (patched by
# cmake/nsis_template.cmake) and what packaging/nsis/installer.nsh.in adds to it.
include(${CMAKE_CURRENT_LIST_DIR}/nsis_template.cmake)
configure_file(${packaging}/nsis/installer.nsh.in ${ACCOUNTS_NSIS_TEMPLATE_DIR}/installer.nsh @ONLY)
# (NSIS's single quotes: CPack writes double ones into CPackConfig.cmake unescaped.)
set(CPACK_NSIS_DEFINES "!include '${ACCOUNTS_NSIS_TEMPLATE_DIR}/installer.nsh'")
list(APPEND CMAKE_MODULE_PATH ${ACCOUNTS_NSIS_TEMPLATE_DIR})
