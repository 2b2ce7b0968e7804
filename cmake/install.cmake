# Installing (cmake --install, make install, and debian/rules through debhelper).
include(GNUInstallDirs)

# The program finds its installed data beside its bin directory, so an installation can be moved
# (--prefix at install time, DESTDIR, the package's /usr).
file(RELATIVE_PATH KORVEL_DATA_FROM_BIN ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/korvel)
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/platform/host/host_places.cpp APPEND PROPERTY
             COMPILE_DEFINITIONS KORVEL_DATA_FROM_BIN="${KORVEL_DATA_FROM_BIN}")

install(TARGETS korvel korvel-machine RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES share/hlpa.txt share/config.txt share/verify.cmd share/prepare.cmd
        DESTINATION ${CMAKE_INSTALL_DATADIR}/korvel)
install(FILES share/man/korvel.1 share/man/korvel-machine.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
