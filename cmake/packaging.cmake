# Installing (cmake --install, make install) and the Debian package (cpack -G DEB).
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

set(CPACK_PACKAGE_NAME korvel)
set(CPACK_PACKAGE_VERSION ${KORVEL_RELEASE})
set(CPACK_PACKAGE_CONTACT "KORVEL maintainers <maintainers@korvel.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "hard-disk preparation utility for PC/AT disk images")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "KORVEL shows and changes a fixed disk's geometry and control settings, keeps the maker's\n bad-track list, low-level formats with a chosen interleave and runs surface tests, on an\n emulated PC/AT whose drives are raw disk-image files.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)
