# What a user installs, made by CPack: on Linux the Debian package; on Windows the portable zip
# and the installer (NSIS). scripts/package makes them and checks each as its user meets it.

set(ACCOUNTS_MAINTAINER "account-manager developers <maintainers@users.noreply.c-seed-4c6286c5.example>")
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(generated ${CMAKE_BINARY_DIR}/packaging)

set(CPACK_PACKAGE_NAME account-manager)
set(CPACK_PACKAGE_VENDOR ${ACCOUNTS_VENDOR})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ACCOUNTS_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "manager of account records in a local MySQL/MariaDB database")
set(CPACK_STRIP_FILES ON)

if(WIN32)
    include(${CMAKE_CURRENT_LIST_DIR}/packaging_windows.cmake)
else()
    include(GNUInstallDirs)
    install(TARGETS account-manager account-db-setup RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

    foreach(entry account-manager account-db-setup)
        configure_file(${packaging}/${entry}.desktop.in ${generated}/${entry}.desktop @ONLY)
        install(FILES ${generated}/${entry}.desktop
                DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    endforeach()
    foreach(size ${ACCOUNTS_ICON_SIZES})
        install(FILES ${ACCOUNTS_ICON_DIR}/account-manager-${size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                RENAME account-manager.png)
    endforeach()
    install(FILES ${ACCOUNTS_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

    install(FILES ${PROJECT_SOURCE_DIR}/db/schema.sql
            DESTINATION ${CMAKE_INSTALL_DATADIR}/account-manager)
    install(FILES ${packaging}/provisioning.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/account-manager
            RENAME README)

    # The changelog and the manual page, compressed as Debian keeps them (-n: no time stamp, so
    # the package's files do not change from one build to the next).
    configure_file(${packaging}/changelog.in ${generated}/changelog @ONLY)
    configure_file(${packaging}/account-manager.1.in ${generated}/account-manager.1 @ONLY)
    configure_file(${packaging}/account-db-setup.1.in ${generated}/account-db-setup.1 @ONLY)
    foreach(file changelog account-manager.1 account-db-setup.1)
        add_custom_command(OUTPUT ${generated}/${file}.gz
                           COMMAND gzip -9nkf ${generated}/${file}
                           DEPENDS ${generated}/${file} VERBATIM)
        list(APPEND compressed ${generated}/${file}.gz)
    endforeach()
    add_custom_target(package_documents ALL DEPENDS ${compressed})
    install(FILES ${packaging}/copyright ${generated}/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/account-manager)
    install(FILES ${generated}/account-manager.1.gz ${generated}/account-db-setup.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

    set(CPACK_GENERATOR DEB)
    set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
    set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
    set(CPACK_DEBIAN_PACKAGE_SECTION misc)
    set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
    # Below the summary line (CPACK_PACKAGE_DESCRIPTION_SUMMARY); lines of at most 80 columns.
    set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
        "A single-user desktop program with a Chinese user interface that keeps
account records (company, server, account name, password, registration info,
registration date and remark) in a MySQL or MariaDB database on this machine.
Passwords and registration info are stored enciphered.
.
Installed with the MariaDB server it recommends, or with that server installed
later, the package sets up the database the program uses. Elsewhere the tool
account-db-setup does it as the server's administrator (see
/usr/share/account-manager/README).")
    # The libraries the binary links come from dpkg-shlibdeps; the windows need Qt's platform
    # plugins too, which no library names.
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, debconf (>= 0.5) | debconf-2.0")
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "mariadb-server")
    # The maintainer scripts (packaging/debian): the database set up at the end of the dpkg run
    # that installs the package or the server, a debconf question whether a purge drops it.
    set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
        ${packaging}/debian/config ${packaging}/debian/postinst ${packaging}/debian/postrm
        ${packaging}/debian/templates ${packaging}/debian/triggers)
    set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()

include(CPack)
