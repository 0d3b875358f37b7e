# The Debian package (scripts/package-deb.sh): everything "cmake --install" puts under /usr, plus
# the changelog and copyright file Debian asks for. Its version is the project's, the one the
# programs print with --version.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillon)
set(CPACK_PACKAGE_VENDOR "${QUILLON_COMPANY}")
set(CPACK_PACKAGE_CONTACT "Quillon developers <quillon@korvanex.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "read-out and configuration of M-Bus archiving PLCs")
set(CPACK_PACKAGE_DESCRIPTION "Quillon composes the archive settings of a PLC's M-Bus archiving library
from a meter configuration file, uploads them into the PLC, and reads the new
archive records out of the PLC into CSV files that grow with every read-out.
.
The package holds the Qt GUI (quillon), the command-line program
(quillon-cli), a simulated PLC (quillon-plcsim), the udev rule for the PLC on
USB and systemd units for scheduled read-outs (quillon-readout@NAME.timer).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The install scripts see the real prefix (/usr) and write below DESTDIR: the read-out unit names
# /usr/bin/quillon-cli.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Everything "cmake --install" installs, except that the udev rule goes to /usr/lib/udev/rules.d
# whatever QUILLON_UDEV_RULES_DIR says.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified systemd man doc deb-udev)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# /usr/share/doc/quillon: the copyright file as it is, the changelog compressed the Debian way
# (gzip -9n: no name or time stamp inside).
configure_file(${PROJECT_SOURCE_DIR}/res/debian/changelog.in ${PROJECT_BINARY_DIR}/debian/changelog @ONLY)
install(CODE "execute_process(COMMAND gzip -9nf \"${PROJECT_BINARY_DIR}/debian/changelog\" -c
                              OUTPUT_FILE \"${PROJECT_BINARY_DIR}/debian/changelog.gz\" COMMAND_ERROR_IS_FATAL ANY)"
        COMPONENT doc)
install(FILES ${PROJECT_BINARY_DIR}/debian/changelog.gz ${PROJECT_SOURCE_DIR}/res/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quillon COMPONENT doc)

include(CPack)
