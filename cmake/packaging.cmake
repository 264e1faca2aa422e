# Installation and the Windows release zip (the Debian packages are built
# from debian/). Every version number comes from the project's own.

include(GNUInstallDirs)

configure_file(docs/quarnel.1.in ${CMAKE_BINARY_DIR}/quarnel.1 @ONLY)
configure_file(docs/quarnel-map.1.in ${CMAKE_BINARY_DIR}/quarnel-map.1 @ONLY)

if(WIN32)
  enable_language(RC)
  foreach(command quarnel quarnel-map)
    set(QUARNEL_RC_NAME ${command})
    if(command STREQUAL "quarnel")
      set(QUARNEL_RC_DESCRIPTION "${PROJECT_DESCRIPTION}")
    else()
      set(QUARNEL_RC_DESCRIPTION "Whether an Intel HEX file's image is the one placed by address, and its map")
    endif()
    configure_file(packaging/version.rc.in ${CMAKE_BINARY_DIR}/${command}-version.rc @ONLY)
    target_sources(${command} PRIVATE ${CMAKE_BINARY_DIR}/${command}-version.rc)
  endforeach()
  foreach(command quarnel quarnel-map)
    target_link_options(${command} PRIVATE LINKER:--no-insert-timestamp)
  endforeach()

  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(zip_name quarnel-${PROJECT_VERSION}-win32.zip)
    set(msi_name quarnel-${PROJECT_VERSION}-win32.msi)
    set(msi_arch x86)
  else()
    set(zip_name quarnel-${PROJECT_VERSION}-win64.zip)
    set(msi_name quarnel-${PROJECT_VERSION}-win64.msi)
    set(msi_arch x64)
  endif()
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${zip_name}
    # The symbols stay: with them `nm` names the addresses of a report.
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/packaging/make_zip.py
            ${CMAKE_BINARY_DIR}/${zip_name} $<TARGET_FILE:quarnel>
            $<TARGET_FILE:quarnel-map>
            ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE
    DEPENDS quarnel quarnel-map packaging/make_zip.py README.md LICENSE
    COMMENT "Packing ${zip_name}")
  add_custom_target(zip DEPENDS ${CMAKE_BINARY_DIR}/${zip_name})
  # The installer, from the zip's files (msitools: wixl and msibuild).
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${msi_name}
    COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/packaging/make_msi.py
            ${CMAKE_BINARY_DIR}/${msi_name} ${CMAKE_BINARY_DIR}/${zip_name}
            ${PROJECT_VERSION} ${msi_arch}
    DEPENDS ${CMAKE_BINARY_DIR}/${zip_name} packaging/make_msi.py
    COMMENT "Packing ${msi_name}")
  add_custom_target(msi DEPENDS ${CMAKE_BINARY_DIR}/${msi_name})
  install(TARGETS quarnel quarnel-map RUNTIME DESTINATION .)
  install(FILES LICENSE DESTINATION . RENAME LICENSE.txt)
  return()
endif()

# The copyright and the changelog under share/doc; a Debian build installs
# them its own way.
option(QUARNEL_PACKAGE_DOCS "Install the copyright and changelog" ON)

# gzip without a name or time in its header, as Debian wants it.
configure_file(debian/changelog ${CMAKE_BINARY_DIR}/changelog COPYONLY)
foreach(page quarnel.1 quarnel-map.1 changelog)
  add_custom_command(
    OUTPUT ${CMAKE_BINARY_DIR}/${page}.gz
    COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/${page} > ${CMAKE_BINARY_DIR}/${page}.gz
    DEPENDS ${CMAKE_BINARY_DIR}/${page} VERBATIM)
endforeach()
add_custom_target(compressed_docs ALL DEPENDS
  ${CMAKE_BINARY_DIR}/quarnel.1.gz ${CMAKE_BINARY_DIR}/quarnel-map.1.gz
  ${CMAKE_BINARY_DIR}/changelog.gz)

set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/quarnel)
install(TARGETS quarnel quarnel-map RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_BINARY_DIR}/quarnel.1.gz ${CMAKE_BINARY_DIR}/quarnel-map.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
if(QUARNEL_PACKAGE_DOCS)
  install(FILES debian/copyright ${CMAKE_BINARY_DIR}/changelog.gz
          DESTINATION ${doc_dir})
endif()
install(FILES examples/firmware.hex DESTINATION ${doc_dir}/examples)
foreach(command quarnel quarnel-map)
  install(FILES packaging/${command}.bash-completion
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
          RENAME ${command})
endforeach()
# zsh looks in share/zsh/site-functions of its own prefix; Debian's zsh in
# /usr/share/zsh/vendor-completions, where its packages put theirs.
set(QUARNEL_ZSH_COMPLETIONS ${CMAKE_INSTALL_DATAROOTDIR}/zsh/site-functions
    CACHE STRING "Where the zsh completion is installed")
foreach(command quarnel quarnel-map)
  install(FILES packaging/${command}.zsh-completion
          DESTINATION ${QUARNEL_ZSH_COMPLETIONS} RENAME _${command})
  install(FILES packaging/${command}.fish-completion
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/fish/vendor_completions.d
          RENAME ${command}.fish)
endforeach()

# Hardened as Debian builds its own packages.
target_compile_options(quarnel_core PRIVATE
  "$<$<CONFIG:Release>:-D_FORTIFY_SOURCE=2>")
foreach(command quarnel quarnel-map)
  target_link_options(${command} PRIVATE "$<$<CONFIG:Release>:LINKER:-z,relro,-z,now>")
endforeach()
