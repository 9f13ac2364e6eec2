# The Debian package: what `cmake --install` puts under /usr, and the CPack settings that turn it
# into build/kovra_<version>_<arch>.deb (`make package`). The data files live in packaging/linux/;
# the icons are rendered from the product mark at build time, so they never drift from it.
include(GNUInstallDirs)

set(KOVRA_APP_ID com.kovra.panel)
set(KOVRA_PACKAGING_SOURCE ${CMAKE_SOURCE_DIR}/packaging/linux)
set(KOVRA_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
set(KOVRA_ICON_SIZES 16 24 32 48 64 128 256 512)
set(KOVRA_MAINTAINER "KOVRA developers <packaging@kovra.com>")

find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(GZIP gzip REQUIRED)

# Directories the install creates get 0755 whatever the umask of whoever builds the package.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(kovra_package_data)
foreach(size IN LISTS KOVRA_ICON_SIZES)
  set(icon ${KOVRA_PACKAGING_OUT}/icons/${size}x${size}/${KOVRA_APP_ID}.png)
  add_custom_command(
    OUTPUT ${icon}
    COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${icon} ${CMAKE_SOURCE_DIR}/assets/public/logo.svg
    DEPENDS ${CMAKE_SOURCE_DIR}/assets/public/logo.svg
    COMMENT "Rendering the ${size}x${size} application icon"
    VERBATIM)
  list(APPEND kovra_package_data ${icon})
  install(FILES ${icon} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# Debian wants the changelog and manual page compressed with gzip -9n (no name, no time stamp).
foreach(file changelog kovra.1)
  set(compressed ${KOVRA_PACKAGING_OUT}/${file}.gz)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND sh -c "\"$0\" -9nc \"$1\" > \"$2\"" ${GZIP} ${KOVRA_PACKAGING_SOURCE}/${file} ${compressed}
    DEPENDS ${KOVRA_PACKAGING_SOURCE}/${file}
    COMMENT "Compressing ${file}"
    VERBATIM)
  list(APPEND kovra_package_data ${compressed})
endforeach()
add_custom_target(kovra_package_data ALL DEPENDS ${kovra_package_data})

install(TARGETS kovra RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${KOVRA_PACKAGING_SOURCE}/${KOVRA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${KOVRA_PACKAGING_SOURCE}/${KOVRA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/assets/public/logo.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${KOVRA_APP_ID}.svg)
install(FILES ${KOVRA_PACKAGING_OUT}/kovra.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${KOVRA_PACKAGING_SOURCE}/copyright ${KOVRA_PACKAGING_OUT}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kovra)
set(CPACK_PACKAGE_VENDOR "KOVRA developers")
set(CPACK_PACKAGE_CONTACT "${KOVRA_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "control panel for a kovra publishing server")
set(CPACK_PACKAGE_DESCRIPTION "KOVRA is the desktop control panel for a kovra publishing server. From one
window an operator watches the server's publishing robot and task queue,
creates publishing tasks from local materials, processes media on the server,
manages seller accounts and edits server settings.")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/cpack)
set(CPACK_OUTPUT_FILE_PREFIX ${KOVRA_OUTPUT_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://kovra.com/)
# Runtime dependencies come from the libraries the program links, through dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
