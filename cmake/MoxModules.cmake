# The library's modules (src/compat/Module.h): the sources that link a heavy
# outside library are built into lib<name>.so beside the plug-ins instead of
# into libmoxfremd.so, which loads them on first use. Each module is listed
# here with its sources and the outside libraries only it links.
#
# mox_module_sources(<name> <sources...>) before the library is defined (its
# sources leave the library), mox_module(<name> <link items...>) after it.
set(MOX_MODULES "")

function(mox_module_sources name)
  list(TRANSFORM ARGN PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
  set(MOX_MODULE_${name}_SOURCES ${ARGN} PARENT_SCOPE)
  list(APPEND MOX_MODULES ${name})
  set(MOX_MODULES ${MOX_MODULES} PARENT_SCOPE)
endfunction()

function(mox_module name)
  add_library(${name} MODULE ${MOX_MODULE_${name}_SOURCES})
  # The module's entry is its only export; everything else it uses comes
  # from libmoxfremd.so, already loaded when the module is.
  target_link_libraries(${name} PRIVATE moxfremd ${ARGN})
  set_target_properties(${name} PROPERTIES PREFIX lib
    LIBRARY_OUTPUT_DIRECTORY ${MOX_BUILD_PLUGINDIR} INSTALL_RPATH "$ORIGIN/..")
  install(TARGETS ${name} LIBRARY DESTINATION ${MOX_INSTALL_PLUGINDIR})
  # The CLI and the programs that link the library need their modules built.
  add_dependencies(moxfremd_cli ${name})
endfunction()

mox_module_sources(moxpostgres
  src/store/PostgresConnection.cpp src/store/PostgresSession.cpp src/store/PostgresRowWriter.cpp
  src/store/PostgresModuleEntry.cpp)
mox_module_sources(moxhttp src/net/HttpClient.cpp)
mox_module_sources(moxxslt src/xml/XslTransform.cpp)
mox_module_sources(moxcrypto src/host/CryptoModuleEntry.cpp)
mox_module_sources(moxcards src/ebz/EbzKarten.cpp)
