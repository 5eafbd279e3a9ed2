# The install layout, and the build tree laid out the same way:
#   bin/moxfremd                   the CLI
#   lib/libmoxfremd.so             the library
#   lib/moxfremd/                  plug-ins and simulators
#   share/moxfremd/                data (demo practice, stylesheets, published standards)
#   include/moxfremd/              public headers (installed only)
# The library finds its data and plug-ins relative to its own file through the
# relative paths computed here (MOX_DATA_RELDIR, MOX_PLUGIN_RELDIR).
include(GNUInstallDirs)

set(MOX_INSTALL_PLUGINDIR ${CMAKE_INSTALL_LIBDIR}/moxfremd)
set(MOX_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/moxfremd)
set(MOX_BUILD_BINDIR ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_BINDIR})
set(MOX_BUILD_LIBDIR ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR})
set(MOX_BUILD_PLUGINDIR ${CMAKE_BINARY_DIR}/${MOX_INSTALL_PLUGINDIR})
set(MOX_BUILD_DATADIR ${CMAKE_BINARY_DIR}/${MOX_INSTALL_DATADIR})

file(RELATIVE_PATH MOX_DATA_RELDIR /p/${CMAKE_INSTALL_LIBDIR} /p/${MOX_INSTALL_DATADIR})
set(MOX_PLUGIN_RELDIR moxfremd)
file(RELATIVE_PATH MOX_BIN_TO_LIB /p/${CMAKE_INSTALL_BINDIR} /p/${CMAKE_INSTALL_LIBDIR})

# In the build tree the data folder is the source's data/ itself (a link), so
# an edit there is seen at once.
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/${CMAKE_INSTALL_DATADIR})
file(REMOVE ${MOX_BUILD_DATADIR})
file(CREATE_LINK ${CMAKE_SOURCE_DIR}/data ${MOX_BUILD_DATADIR} SYMBOLIC)

# mox_simulator(<target>): a simulator or plug-in that ships with the library:
# built into lib/moxfremd/ of the build tree and installed there.
function(mox_simulator target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${MOX_BUILD_PLUGINDIR}
    LIBRARY_OUTPUT_DIRECTORY ${MOX_BUILD_PLUGINDIR})
  install(TARGETS ${target}
    RUNTIME DESTINATION ${MOX_INSTALL_PLUGINDIR}
    LIBRARY DESTINATION ${MOX_INSTALL_PLUGINDIR})
endfunction()
