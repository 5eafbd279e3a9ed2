# `cmake --install`: the library with its public headers, the CLI, the
# simulators (mox_simulator), the data, a CMake package (find_package(moxfremd)
# gives moxfremd::moxfremd) and a pkg-config file. Everything is relocatable:
# the CLI finds the library through $ORIGIN, the library its data and plug-ins
# relative to its own file.
include(CMakePackageConfigHelpers)

install(TARGETS moxfremd EXPORT moxfremdTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_COMPONENT Development)

set_target_properties(moxfremd_cli PROPERTIES INSTALL_RPATH "$ORIGIN/${MOX_BIN_TO_LIB}")
install(TARGETS moxfremd_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Public headers, and the few headers of the layers below that they include
# (kept at their paths below include/moxfremd/, which is on the include path).
install(DIRECTORY include/moxfremd DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
set(MOX_HEADERS_BEHIND_PUBLIC
  compat/HResult.h compat/Window.h host/quilon/QuilonParams.h host/xml/CKtXMLWriter.h host/xml/SAXHandlers.h
  support/Result.h support/Bitmap.h host/dialog/WPFControls.h xml/SaxParser.h xml/XmlSchema.h xml/XmlSecurity.h xml/XmlWriter.h
  xml/XmlDom.h host/dialog/WPFMoxDialog.h compat/Automation.h compat/AutomationWire.h compat/Variant.h)
foreach(h ${MOX_HEADERS_BEHIND_PUBLIC})
  get_filename_component(d ${h} DIRECTORY)
  install(FILES src/${h} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/moxfremd/${d})
endforeach()

install(DIRECTORY data/ DESTINATION ${MOX_INSTALL_DATADIR})
install(FILES cmake/copyright DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/moxfremd)

set(MOX_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/moxfremd)
install(EXPORT moxfremdTargets NAMESPACE moxfremd:: DESTINATION ${MOX_CMAKE_DIR})
configure_package_config_file(cmake/moxfremdConfig.cmake.in
  ${CMAKE_BINARY_DIR}/moxfremdConfig.cmake INSTALL_DESTINATION ${MOX_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/moxfremdConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/moxfremdConfig.cmake ${CMAKE_BINARY_DIR}/moxfremdConfigVersion.cmake
  DESTINATION ${MOX_CMAKE_DIR})

file(RELATIVE_PATH MOX_PC_TO_PREFIX /p/${CMAKE_INSTALL_LIBDIR}/pkgconfig /p)
configure_file(cmake/moxfremd.pc.in ${CMAKE_BINARY_DIR}/moxfremd.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/moxfremd.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
