# Run by "cmake --install" (and CPack): the read-out service names quillon-cli where this install
# puts it, which is only known once the prefix is (cmake --install --prefix, the package's /usr).
# Expects QUILLON_SOURCE_DIR, QUILLON_BINARY_DIR and QUILLON_BINDIR.
if(IS_ABSOLUTE "${QUILLON_BINDIR}")
  set(cli "${QUILLON_BINDIR}/quillon-cli")
else()
  set(cli "${CMAKE_INSTALL_PREFIX}/${QUILLON_BINDIR}/quillon-cli")
endif()
file(READ "${QUILLON_SOURCE_DIR}/res/systemd/quillon-readout@.service.in" unit)
string(REPLACE "@QUILLON_CLI@" "${cli}" unit "${unit}")
# A folder of its own per destination: installs into different roots may run at the same time.
string(MD5 dest "$ENV{DESTDIR}|${CMAKE_INSTALL_PREFIX}")
set(out "${QUILLON_BINARY_DIR}/systemd/${dest}/quillon-readout@.service")
file(WRITE "${out}" "${unit}")
foreach(kind user system)
  file(INSTALL "${out}" "${QUILLON_SOURCE_DIR}/res/systemd/quillon-readout@.timer"
       DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/${kind}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endforeach()
