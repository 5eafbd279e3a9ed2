# `cpack -G DEB` (see scripts/package): a Debian package of what
# `cmake --install` puts under the prefix, installed under /usr. Its
# dependencies are worked out by dpkg-shlibdeps from the libraries the
# programs, the library and the plug-ins link.
set(CPACK_PACKAGE_NAME moxfremd)
set(CPACK_PACKAGE_VENDOR "moxfremd developers")
set(CPACK_PACKAGE_CONTACT "moxfremd developers <moxfremd@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION
  "The library libmoxfremd with its public headers and CMake and pkg-config files, the\n\
CLI moxfremd, the simulators of the outside programs and devices, the demo practice and\n\
the published standard files it uses.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Programs and libraries go in stripped; their debug symbols go into the
# moxfremd-dbgsym .ddeb beside the package (the tree is built with them).
# cpack 3.25 counts Installed-Size before it strips, so the field still
# names the unstripped size.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
# The CLI links libmoxfremd from the package itself.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR})
include(CPack)
