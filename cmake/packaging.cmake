# Installation and the release packages: the Debian package on Linux (CPack),
# the zip with the .exe on Windows. Every version number comes from the
# project's own.

include(GNUInstallDirs)

configure_file(docs/quarnel.1.in ${CMAKE_BINARY_DIR}/quarnel.1 @ONLY)

if(WIN32)
  enable_language(RC)
  configure_file(packaging/version.rc.in ${CMAKE_BINARY_DIR}/version.rc @ONLY)
  target_sources(quarnel PRIVATE ${CMAKE_BINARY_DIR}/version.rc)
  target_link_options(quarnel PRIVATE LINKER:--no-insert-timestamp)

  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(zip_name quarnel-${PROJECT_VERSION}-win32.zip)
  else()
    set(zip_name quarnel-${PROJECT_VERSION}-win64.zip)
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${zip_name}
    # The symbols stay: with them `nm` names the addresses of a report.
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/packaging/make_zip.py
            ${CMAKE_BINARY_DIR}/${zip_name} $<TARGET_FILE:quarnel>
            ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE
    DEPENDS quarnel packaging/make_zip.py README.md LICENSE
    COMMENT "Packing ${zip_name}")
  add_custom_target(zip DEPENDS ${CMAKE_BINARY_DIR}/${zip_name})
  install(TARGETS quarnel RUNTIME DESTINATION .)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
  return()
endif()

# gzip without a name or time in its header, as Debian wants it.
foreach(page quarnel.1 changelog)
  if(page STREQUAL quarnel.1)
    set(source ${CMAKE_BINARY_DIR}/quarnel.1)
  else()
    set(source ${CMAKE_SOURCE_DIR}/packaging/changelog)
  endif()
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${page}.gz
    COMMAND gzip -9nc ${source} > ${CMAKE_BINARY_DIR}/${page}.gz
    DEPENDS ${source} VERBATIM)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS
  ${CMAKE_BINARY_DIR}/quarnel.1.gz ${CMAKE_BINARY_DIR}/changelog.gz)

set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/quarnel)
install(TARGETS quarnel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/quarnel.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES packaging/copyright ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${doc_dir})
install(FILES examples/firmware.hex DESTINATION ${doc_dir}/examples)
install(FILES packaging/quarnel.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
        RENAME quarnel)

# Hardened as Debian builds its own packages.
target_compile_options(quarnel_core PRIVATE
  "$<$<CONFIG:Release>:-D_FORTIFY_SOURCE=2>")
target_link_options(quarnel PRIVATE "$<$<CONFIG:Release>:LINKER:-z,relro,-z,now>")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarnel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The quarnel authors <quarnel@users.noreply.github.com>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "convert Intel HEX files into raw bytes, hex, text, bits or CSV")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"quarnel reads the whole Intel HEX file into one byte image and writes it
in the chosen form: the raw bytes into a file, or hex numbers, printable
text, bit strings or comma-separated decimal values, on the console or into
a file. It is meant for firmware build scripts and for the bench: it is
exact to the byte, fast, and reports every failure with one error line.")
include(CPack)
